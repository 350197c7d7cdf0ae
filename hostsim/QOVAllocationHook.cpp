// The allocation hook of the programs that play the module (the test programs, the scene runner,
// the fuzz target over random structures): the global operators new and delete of the process,
// replaced for every library the program loads. Each non-throwing new is counted by the
// stand-in's fault plan, which can make one of them give null (FaultPlan::FailNothrowNew); each
// delete is shown to the stand-in first, which follows the buffers that pass between the host
// and its caller (qovsim::Buffers) and can leave one to the object that keeps it. All memory
// comes from malloc and goes back to free, so that every form pairs with every other, under the
// sanitizers too: a delete of the wrong form is the stand-in's to catch, not a crash.
#include <cstdlib>
#include <new>

#include "QOVSim.h"

namespace {

void* Allocate(std::size_t iSize) {
  void* memory = std::malloc(iSize != 0 ? iSize : 1);
  if (memory == nullptr) throw std::bad_alloc();
  qovsim::Buffers::Allocated(memory);
  return memory;
}

void* AllocateOrNull(std::size_t iSize) noexcept {
  if (qovsim::FaultPlan::NothrowNewFails()) return nullptr;
  void* memory = std::malloc(iSize != 0 ? iSize : 1);
  if (memory != nullptr) qovsim::Buffers::Allocated(memory);
  return memory;
}

void Free(void* iMemory, qovsim::FreeForm iForm) noexcept {
  if (iMemory == nullptr) return;
  if (qovsim::Buffers::Freeing(iMemory, iForm)) std::free(iMemory);
}

// The stand-in sees the frees from the program's start.
const bool g_watching = (qovsim::Buffers::WatchFrees(), true);

}  // namespace

void* operator new(std::size_t iSize) { return Allocate(iSize); }
void* operator new[](std::size_t iSize) { return Allocate(iSize); }
void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  return AllocateOrNull(iSize);
}
void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept {
  return AllocateOrNull(iSize);
}

void operator delete(void* iMemory) noexcept { Free(iMemory, qovsim::FreeForm::Scalar); }
void operator delete(void* iMemory, std::size_t) noexcept {
  Free(iMemory, qovsim::FreeForm::Scalar);
}
void operator delete(void* iMemory, const std::nothrow_t&) noexcept {
  Free(iMemory, qovsim::FreeForm::Scalar);
}
void operator delete[](void* iMemory) noexcept { Free(iMemory, qovsim::FreeForm::Array); }
void operator delete[](void* iMemory, std::size_t) noexcept {
  Free(iMemory, qovsim::FreeForm::Array);
}
void operator delete[](void* iMemory, const std::nothrow_t&) noexcept {
  Free(iMemory, qovsim::FreeForm::Array);
}
