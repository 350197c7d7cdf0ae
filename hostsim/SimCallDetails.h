// Inside the stand-in host only: how a host operation enters the journal and the fault plan
// without building the texts of its target and arguments when nothing will read them.
#pragma once

#include <string>

#include "QOVSim.h"

namespace qovsim {

// True when the journal is off and no fault is planned: a call's target and arguments are then
// neither recorded nor matched, and Enter only counts the call.
bool CallDetailsUnread();

// Enter, with the target and arguments that iDescribe(target, args) writes, made only when
// something reads them. The call is counted, journaled and faulted exactly as by Enter.
template <class Describe>
Fault EnterDescribed(const char* iOp, Describe iDescribe) {
  if (CallDetailsUnread()) return Enter(iOp, std::string());
  std::string target;
  std::string args;
  iDescribe(target, args);
  return Enter(iOp, target, args);
}

}  // namespace qovsim
