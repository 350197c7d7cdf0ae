// QOVSim.h's Buffers: the buffers that pass between the host and its caller, each with its
// owner: the ones the host hands over for the caller to free (a UUID text), and the ones an
// object keeps (a property's value). The test programs' allocation hook shows the stand-in every
// free of the process, so that a free by the wrong party, or with the wrong form of delete, is
// caught at that free, and a handed buffer left unfreed at the end of the call.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "SimInternal.h"

namespace qovsim {

namespace {

struct Followed {
  bool given = false;  // handed to the caller, else kept by its owner
  FreeForm form = FreeForm::Array;
  std::string op;      // the operation that handed it over, or took it
  std::string target;  // the object called
  // Kept buffers: where the object keeps it, and whether somebody else freed it meanwhile (the
  // memory is then left alone, and the free judged once it is known whether the object still
  // keeps the buffer).
  void* const* place = nullptr;
  bool freedByCaller = false;
  std::string What() const {
    return (given ? "the buffer " + op + " gave (" : "the buffer the object keeps (") + target +
           ")";
  }
};

struct BufferState {
  bool watched = false;
  Buffers::Allocations allocations;
  // Set while the registry itself allocates or frees: those frees are its own.
  bool busy = false;
  std::unordered_map<void*, Followed>* followed = nullptr;
  // Of the followed: the given buffers not freed yet, and the kept ones a caller freed. The end
  // of a call looks at these alone, not at every buffer an object keeps, so that it costs what
  // the call handed over.
  std::unordered_set<void*>* given = nullptr;
  std::unordered_set<void*>* freedWhileKept = nullptr;
  // Given buffers freed, until their memory is allocated again: a second free is the caller's
  // double free.
  std::unordered_map<void*, Followed>* freed = nullptr;
};

BufferState g_buffers;

std::unordered_map<void*, Followed>& TheFollowed() {
  if (g_buffers.followed == nullptr) {  // kept to the very end
    g_buffers.followed = new std::unordered_map<void*, Followed>();
    g_buffers.given = new std::unordered_set<void*>();
    g_buffers.freedWhileKept = new std::unordered_set<void*>();
  }
  return *g_buffers.followed;
}

// Marks the registry busy for a scope.
class Busy {
 public:
  Busy() : m_Was(g_buffers.busy) { g_buffers.busy = true; }
  ~Busy() { g_buffers.busy = m_Was; }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  bool m_Was;
};

const char* FormName(FreeForm iForm) {
  return iForm == FreeForm::Array ? "array delete" : "scalar delete";
}

std::size_t g_liveNotifications = 0;

}  // namespace

std::size_t& LiveNotifications() { return g_liveNotifications; }

void Buffers::WatchFrees(const Allocations& iAllocations) {
  g_buffers.watched = true;
  g_buffers.allocations = iAllocations;
}
bool Buffers::Watched() { return g_buffers.watched; }

std::size_t Buffers::SizeOf(const void* iBuffer) {
  return g_buffers.allocations.sizeOf != nullptr && iBuffer != nullptr
             ? g_buffers.allocations.sizeOf(iBuffer)
             : SIZE_MAX;
}

namespace {
void Mark(void* iBuffer, bool iFollowed) {
  if (g_buffers.allocations.mark != nullptr) g_buffers.allocations.mark(iBuffer, iFollowed);
}
// Whether the buffer may be followed: without the hook's mark, every one may.
bool MayBeFollowed(const void* iBuffer) {
  return g_buffers.allocations.marked == nullptr || g_buffers.allocations.marked(iBuffer);
}
}  // namespace

void Buffers::Give(void* iBuffer, FreeForm iForm, const std::string& iOp,
                   const std::string& iTarget) {
  if (!g_buffers.watched || iBuffer == nullptr) return;
  const Busy busy;
  TheFollowed()[iBuffer] = {true, iForm, iOp, iTarget};
  g_buffers.given->insert(iBuffer);
  g_buffers.freedWhileKept->erase(iBuffer);
  Mark(iBuffer, true);
}

void Buffers::Keep(void* iBuffer, void* const* iPlace, const std::string& iOp,
                   const std::string& iTarget) {
  if (!g_buffers.watched || iBuffer == nullptr) return;
  const Busy busy;
  TheFollowed()[iBuffer] = {false, FreeForm::Scalar, iOp, iTarget, iPlace, false};
  g_buffers.given->erase(iBuffer);
  g_buffers.freedWhileKept->erase(iBuffer);
  Mark(iBuffer, true);
}

namespace {
void RecordFreedWhileKept(const Followed& iFollowed) {
  Violations::Record("operator delete", iFollowed.What() + ", taken by " + iFollowed.op,
                     "freed by a caller while the object keeps it",
                     "left to the object that keeps it, which frees it");
}
}  // namespace

void Buffers::Drop(void* iBuffer) {
  if (!g_buffers.watched || iBuffer == nullptr || g_buffers.followed == nullptr) return;
  const Busy busy;
  auto found = g_buffers.followed->find(iBuffer);
  if (found == g_buffers.followed->end()) return;
  // The object frees what it kept: a caller freed it before, while it was the object's.
  if (found->second.freedByCaller) RecordFreedWhileKept(found->second);
  g_buffers.followed->erase(found);
  g_buffers.given->erase(iBuffer);
  g_buffers.freedWhileKept->erase(iBuffer);
  Mark(iBuffer, false);
}

std::size_t Buffers::Outstanding() {
  return g_buffers.given == nullptr ? 0 : g_buffers.given->size();
}

void Buffers::Allocated(void* iMemory) {
  if (g_buffers.busy || g_buffers.freed == nullptr || g_buffers.freed->empty()) return;
  const Busy busy;
  g_buffers.freed->erase(iMemory);
}

bool Buffers::Freeing(void* iBuffer, FreeForm iForm) {
  if (g_buffers.busy || g_buffers.followed == nullptr) return true;
  if (g_buffers.followed->empty() && (g_buffers.freed == nullptr || g_buffers.freed->empty()))
    return true;
  const Busy busy;
  // A given buffer freed before: freed already, the memory is not freed twice, nor read.
  if (g_buffers.freed != nullptr && !g_buffers.freed->empty()) {
    auto again = g_buffers.freed->find(iBuffer);
    if (again != g_buffers.freed->end()) {
      Violations::Record("operator delete", again->second.What(), "freed a second time",
                         "freed once, by the caller");
      return false;
    }
  }
  if (!MayBeFollowed(iBuffer)) return true;
  auto found = g_buffers.followed->find(iBuffer);
  if (found == g_buffers.followed->end()) return true;
  Followed followed = found->second;
  if (!followed.given) {
    // Its owner frees it in its own time: freed now, it would leave the owner a freed buffer.
    found->second.freedByCaller = true;
    g_buffers.freedWhileKept->insert(iBuffer);
    return false;
  }
  g_buffers.followed->erase(found);
  g_buffers.given->erase(iBuffer);
  Mark(iBuffer, false);
  if (g_buffers.freed == nullptr) g_buffers.freed = new std::unordered_map<void*, Followed>();
  (*g_buffers.freed)[iBuffer] = followed;
  if (iForm != followed.form)
    Violations::Record(
        "operator delete", followed.What(), std::string("freed with ") + FormName(iForm),
        std::string(FormName(followed.form)) + ", the form the host allocated it with");
  return true;
}

void Buffers::EndOfCall() {
  Node::EndLoansOfTheCall();
  if (g_buffers.followed != nullptr) {
    std::unordered_map<void*, Followed> left;
    std::vector<void*> letGo;  // freed by the host once its object no longer kept them
    {
      const Busy busy;
      for (void* buffer : *g_buffers.given) {
        auto found = g_buffers.followed->find(buffer);
        left.insert(*found);
        g_buffers.followed->erase(found);
      }
      g_buffers.given->clear();
      for (void* buffer : *g_buffers.freedWhileKept) {
        auto found = g_buffers.followed->find(buffer);
        Followed& followed = found->second;
        if (*followed.place == buffer) {
          RecordFreedWhileKept(followed);
          followed.freedByCaller = false;
        } else {
          letGo.push_back(buffer);
          g_buffers.followed->erase(found);
        }
      }
      g_buffers.freedWhileKept->clear();
    }
    for (void* buffer : letGo) ::operator delete(buffer);
    for (const auto& entry : left) {
      Violations::Record(entry.second.op, "the buffer it gave (" + entry.second.target + ")",
                         "not freed at the end of the call",
                         std::string("freed by the caller with ") + FormName(entry.second.form));
      // Nobody else will: the stand-in frees it, as its caller should have.
      if (entry.second.form == FreeForm::Array)
        delete[] static_cast<unsigned char*>(entry.first);
      else
        ::operator delete(entry.first);
    }
  }
  if (g_liveNotifications != 0) {
    Violations::Record("QOVModify::~QOVModify", "the notifications built",
                       std::to_string(g_liveNotifications) + " not destroyed",
                       "every notification destroyed once dispatched");
    g_liveNotifications = 0;
  }
}

}  // namespace qovsim
