// The test programs' non-throwing operator new: each call is counted by the stand-in's fault
// plan, which can make one of them give null (FaultPlan::FailNothrowNew). A program replaces
// these operators for every library it loads; memory still comes from the throwing form, so
// that it pairs with the usual operator delete, under the sanitizers too.
#include <new>

#include "QOVSim.h"

void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  if (qovsim::FaultPlan::NothrowNewFails()) return nullptr;
  try {
    return ::operator new(iSize);
  } catch (...) {
    return nullptr;
  }
}

void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept {
  if (qovsim::FaultPlan::NothrowNewFails()) return nullptr;
  try {
    return ::operator new[](iSize);
  } catch (...) {
    return nullptr;
  }
}
