// Inside the stand-in host only: the shortcuts that keep its bookkeeping cheap when nothing
// reads it, shared between its sources.
#pragma once

#include <cstdint>
#include <string>

#include "QOVSim.h"

namespace qovsim {

// ---------------------------------------------------------------------------------------------
// Call details
// ---------------------------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------------------------
// Ledger
// ---------------------------------------------------------------------------------------------
// The most references that owners have ever held on one object. A release that leaves more
// references than this cannot take an owner's, so it needs no look at the owners.
uint32_t MostHeldByOwners();

}  // namespace qovsim
