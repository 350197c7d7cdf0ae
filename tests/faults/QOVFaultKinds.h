// What the fault sweeps share: the kinds of fault they make each host call suffer in turn, and
// how their pinned tables write a result. Adding a kind is adding its line here; the pinned
// tables then gain its runs when they are written anew.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>

#include "QOVSim.h"

namespace qovtest {

struct FaultKind {
  const char* name;  // as the tables write it
  qovsim::Fault action;
};

inline constexpr FaultKind kFaultKinds[] = {
    {"fail", qovsim::Fault::Fail},     // a negative result; an interface query finds nothing
    {"null", qovsim::Fault::NullOut},  // success with a null out-pointer or an empty answer
    // a negative result that still hands back what success would carry, for the caller to free
    {"handback", qovsim::Fault::FailHandBack},
};

// A result as the tables write it: the codes an entry point gives by name, "none" for an
// interface that is not there, any other value in hexadecimal.
inline std::string ResultText(long long iResult) {
  switch (static_cast<HRESULT>(iResult)) {
    case S_OK:
      return "0";
    case E_FAIL:
      return "E_FAIL";
    case E_UNEXPECTED:
      return "E_UNEXPECTED";
    case E_NOINTERFACE:
      return "none";
    default:
      break;
  }
  std::ostringstream text;
  text << "0x" << std::hex << static_cast<uint32_t>(iResult);
  return text.str();
}

}  // namespace qovtest
