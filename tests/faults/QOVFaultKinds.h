// The kinds of fault the sweeps make each host call suffer in turn. Adding a kind is adding
// its line here; the pinned tables then gain its runs when they are written anew.
#pragma once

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

}  // namespace qovtest
