// The allocation hook of the programs that play the module (the test programs, the scene runner,
// the fuzz target over random structures): the global operators new and delete of the process,
// replaced for every library the program loads. Each non-throwing new is counted by the
// stand-in's fault plan, which can make one of them give null (FaultPlan::FailNothrowNew); each
// delete is shown to the stand-in first, which follows the buffers that pass between the host
// and its caller (qovsim::Buffers) and can leave one to the object that keeps it. All memory
// comes from malloc and goes back to free, so that every form pairs with every other, under the
// sanitizers too: a delete of the wrong form is the stand-in's to catch, not a crash.
//
// Each allocation carries its size in a header before the memory it gives, so that the
// stand-in can hold a buffer the module hands it against what the call needs (a value of 4
// bytes in a buffer of 2 is a violation at the call, not a read past its end).
#include <cstdint>
#include <cstdlib>
#include <new>

#include "QOVSim.h"

namespace {

// The header: the size asked for, and the same mixed with a mark, which memory that did not
// come from here does not carry; another mark says the stand-in follows the buffer. Its 16
// bytes keep the memory after it as aligned as malloc's.
struct Header {
  std::uint64_t size;
  std::uint64_t check;
};
static_assert(sizeof(Header) == 16, "the header keeps malloc's alignment");
constexpr std::uint64_t kMark = 0x51F0A11C0CA7E5EDULL;
constexpr std::uint64_t kFollowedMark = 0x51F0A11C0CA7F011ULL;

void* Mark(void* iBlock, std::size_t iSize) {
  Header* header = static_cast<Header*>(iBlock);
  header->size = iSize;
  header->check = iSize ^ kMark;
  void* memory = header + 1;
  qovsim::Buffers::Allocated(memory);
  return memory;
}

void* Allocate(std::size_t iSize) {
  void* block = std::malloc(sizeof(Header) + iSize);
  if (block == nullptr) throw std::bad_alloc();
  return Mark(block, iSize);
}

void* AllocateOrNull(std::size_t iSize) noexcept {
  if (qovsim::FaultPlan::NothrowNewFails()) return nullptr;
  void* block = std::malloc(sizeof(Header) + iSize);
  return block != nullptr ? Mark(block, iSize) : nullptr;
}

void Free(void* iMemory, qovsim::FreeForm iForm) noexcept {
  if (iMemory == nullptr) return;
  if (qovsim::Buffers::Freeing(iMemory, iForm)) std::free(static_cast<Header*>(iMemory) - 1);
}

const Header* HeaderOf(const void* iMemory) { return static_cast<const Header*>(iMemory) - 1; }
bool Ours(const Header* iHeader) {
  return (iHeader->size ^ kMark) == iHeader->check ||
         (iHeader->size ^ kFollowedMark) == iHeader->check;
}

std::size_t SizeOf(const void* iMemory) {
  const Header* header = HeaderOf(iMemory);
  return Ours(header) ? header->size : SIZE_MAX;
}

void MarkFollowed(void* iMemory, bool iFollowed) {
  Header* header = static_cast<Header*>(iMemory) - 1;
  if (Ours(header)) header->check = header->size ^ (iFollowed ? kFollowedMark : kMark);
}

// Memory that did not come from here may be anything: it is taken as followed.
bool Followed(const void* iMemory) {
  const Header* header = HeaderOf(iMemory);
  return !Ours(header) || (header->size ^ kFollowedMark) == header->check;
}

// The stand-in sees the frees from the program's start.
const bool g_watching = (qovsim::Buffers::WatchFrees({&SizeOf, &MarkFollowed, &Followed}), true);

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
