// The stand-in host's own controls: the reference ledger, the call journal, the fault plan,
// the captured log-sink reports and output streams, and the switches a test may set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QOVObjectModel.h"

namespace qovsim {

// ---------------------------------------------------------------------------------------------
// Reference ledger
// ---------------------------------------------------------------------------------------------
// Every object the module makes through the host is entered at construction and taken out at
// destruction: the root-class objects, and the others (an iterator, a class description the
// module makes again while one of the same class lives). A checkpoint marks the objects that
// exist before a test; the test ends balanced when no object made since is still alive and no
// release went below zero.
class QOVHostExport Ledger {
 public:
  typedef uint64_t Checkpoint;
  static Checkpoint Mark();
  static std::size_t LiveSince(Checkpoint iMark);
  static std::size_t OverReleasesSince(Checkpoint iMark);
  // A per-class table of the objects still alive since the mark, with their references, and
  // the over-releases: what a failed balance prints.
  static std::string TableSince(Checkpoint iMark);
  static bool BalancedSince(Checkpoint iMark) {
    return LiveSince(iMark) == 0 && OverReleasesSince(iMark) == 0;
  }
  // References currently held on the object behind a pointer (its root's count).
  static uint32_t RefCountOf(QOVBaseUnknown* iObject);

  // An owner inside the stand-in (the world, a set, a scene state, an overload) takes one
  // reference with Hold and gives it back with GiveBack. A release by anybody else that would
  // take an owner's reference is an over-release: it is recorded, and the object stays alive
  // until its owners give their references back, so the fault is a test failure rather than
  // a use of freed memory.
  static void Hold(QOVBaseUnknown* iObject);
  static void GiveBack(QOVBaseUnknown* iObject);
  // The references owners hold on the object (its root).
  static uint32_t HeldByOwners(QOVBaseUnknown* iObject);
  // For a test that provokes over-releases on purpose: takes those recorded since the mark
  // out of the ledger and gives their texts.
  static std::vector<std::string> TakeOverReleasesSince(Checkpoint iMark);

  // Entry points of the runtime.
  static void Enter(QOVBaseUnknown* iObject);
  static void Leave(QOVBaseUnknown* iObject);
  static void OverRelease(QOVBaseUnknown* iObject);
  // The same for an object outside the root class; iDescribe gives its class for the table,
  // called while the object is alive.
  static void EnterOther(const void* iObject, std::string (*iDescribe)(const void*));
  static void LeaveOther(const void* iObject);
};

// ---------------------------------------------------------------------------------------------
// Call journal
// ---------------------------------------------------------------------------------------------
struct QOVHostExport Call {
  std::string op;            // "Interface::Operation", "QueryInterface", or a host function's name
  std::string target;        // the label of the object called, empty for a free function
  std::string args;          // the arguments of interest
  std::string Text() const;  // "op [target] args"
};

class QOVHostExport Journal {
 public:
  static void Clear();
  static const std::vector<Call>& Calls();
  static std::size_t Size();
  // The calls whose operation is one of iOps (all calls when empty), as "op [target] args".
  static std::vector<std::string> Lines(const std::vector<std::string>& iOps = {});
  static std::size_t Count(const std::string& iOp);
  static void SetEnabled(bool iEnabled);
};

// ---------------------------------------------------------------------------------------------
// Contract violations
// ---------------------------------------------------------------------------------------------
// A value that a caller passed where the contract fixes another, or a use of an object that the
// contract forbids (a call on a dead interface pointer, a release through the wrong pointer or
// below zero). Recorded at the call, like an over-release in the ledger; a test fails on any.
struct QOVHostExport Violation {
  std::string op;        // the operation called, as the journal names it
  std::string argument;  // the argument (or the use) at fault
  std::string received;  // what the caller passed
  std::string due;       // what the contract expects there
  std::size_t position;  // the journal's position when it was recorded (0: before any call)
  // "call 12, QOVIUSMState::GetOverload: iMode is 0; the contract expects 1 (...)"
  std::string Text() const;
};

class QOVHostExport Violations {
 public:
  typedef std::size_t Checkpoint;
  // The number recorded so far: the violations after a mark are those a test caused.
  static Checkpoint Mark();
  static std::vector<Violation> Since(Checkpoint iMark);
  static bool NoneSince(Checkpoint iMark) { return Since(iMark).empty(); }
  // One line per violation since the mark, for a failure message.
  static std::string TextSince(Checkpoint iMark);
  // For a test that provokes violations on purpose: takes those since the mark out, and gives
  // their texts.
  static std::vector<std::string> TakeSince(Checkpoint iMark);
  // The texts of those recorded before the program's first mark: the module's load, where its
  // registration objects enter the dictionary. A take after a later mark leaves them.
  static std::vector<std::string> AtTheStart();

  static void Record(const std::string& iOp, const std::string& iArgument,
                     const std::string& iReceived, const std::string& iDue);
};

// ---------------------------------------------------------------------------------------------
// Fault plan
// ---------------------------------------------------------------------------------------------
enum class Fault {
  None,
  Fail,     // the operation returns a negative result (an interface query finds nothing) and
            // leaves the caller's out-parameters as they were
  NullOut,  // the operation succeeds but leaves its out-pointer null (or gives an empty result)
  // The operation fails, yet hands back what its out-parameter would carry on success: a
  // referenced object, or a buffer the caller frees. An answer the contract gives unreferenced
  // (a found set, the current state) is never handed back this way: the call just fails.
  FailHandBack,
};

struct FaultRule {
  std::string op;      // the journal's operation name; empty matches any operation
  std::string target;  // an object's label; empty matches any object
  std::string args;    // a substring of the journal's arguments; empty matches any
  int nth = 1;         // fire on the nth matching call; 0 fires on every matching call
  Fault action = Fault::Fail;
};

class QOVHostExport FaultPlan {
 public:
  static void Add(const FaultRule& iRule);
  // Fire on the call at this 1-based position of the journal since the last Clear.
  static void AtCall(std::size_t iPosition, Fault iAction);
  static void Clear();
  static int Fired();
  // Short text of what fired, for a sweep's failure message.
  static std::string FiredText();

  // The iNth non-throwing operator new from now on (scalar or array, anywhere in the process)
  // gives null; 0 disarms. Only a program that links the test allocation hook has such news
  // counted (the test programs do).
  static void FailNothrowNew(std::size_t iNth);
  // The non-throwing news counted since the last Clear.
  static std::size_t NothrowNews();
  // Entry point of the allocation hook: counts one non-throwing new and says whether it fails.
  static bool NothrowNewFails();
};

// Every host operation calls this first: it journals the call and answers the fault to act.
QOVHostExport Fault Enter(const char* iOp, const std::string& iTarget,
                          const std::string& iArgs = std::string());

// The label by which the journal names an object (its alias, or its class).
QOVHostExport std::string LabelOf(QOVBaseUnknown* iObject);
// The name of a known interface id, or its hexadecimal text.
QOVHostExport std::string InterfaceName(const IID& iIID);
QOVHostExport void RegisterInterfaceName(const IID& iIID, const char* iName);

// ---------------------------------------------------------------------------------------------
// Buffers with an owner
// ---------------------------------------------------------------------------------------------
// The two forms of delete: a buffer is freed with the form it was allocated with.
enum class FreeForm { Scalar, Array };

// The buffers that pass between the host and its caller. A buffer the host gives (a UUID text)
// is the caller's to free, once, with the form the host allocated it with, before its call ends; a
// buffer an object takes (a property's value) is the object's, and nobody else frees it. A
// departure is a violation at the free, or at the end of the call. The stand-in follows them
// only in a program whose allocation hook shows it every free (the test programs' does).
class QOVHostExport Buffers {
 public:
  // What the allocation hook tells of the memory it gave: its size (SIZE_MAX for memory it did
  // not give), and a mark the stand-in sets on a buffer it follows, so that a free of any other
  // memory is let through without a look at the buffers followed.
  struct Allocations {
    std::size_t (*sizeOf)(const void* iMemory) = nullptr;
    void (*mark)(void* iMemory, bool iFollowed) = nullptr;
    bool (*marked)(const void* iMemory) = nullptr;
  };
  // Called once by the allocation hook, at the program's start.
  static void WatchFrees(const Allocations& iAllocations);
  static bool Watched();
  // The size the program's new gave the buffer, or SIZE_MAX when unknown (no allocation hook, or
  // memory that did not come from it).
  static std::size_t SizeOf(const void* iBuffer);
  // iOp of iTarget hands the buffer to its caller, who frees it with iForm.
  static void Give(void* iBuffer, FreeForm iForm, const std::string& iOp,
                   const std::string& iTarget);
  // iTarget takes the buffer through iOp and keeps it in *iPlace. A free by anybody else while
  // it keeps it there is a violation (the memory is left to it); the host may take the buffer
  // away from its own object (a test aid does), and free it.
  static void Keep(void* iBuffer, void* const* iPlace, const std::string& iOp,
                   const std::string& iTarget);
  // The object that keeps the buffer is about to free it itself.
  static void Drop(void* iBuffer);
  // The buffers given and not freed yet.
  static std::size_t Outstanding();
  // The end of a call into the module: a buffer given and not freed, and a notification built
  // and not destroyed, is a violation (the stand-in then frees the buffer itself).
  static void EndOfCall();
  // Entry point of the allocation hook: new gave that memory (a buffer freed before and given
  // again is no longer the old one).
  static void Allocated(void* iMemory);
  // Entry point of the allocation hook: iBuffer is being freed with iForm. Gives whether the
  // memory is to be freed: a buffer that an object keeps is left to it, and the free judged at
  // the end of the call or when the object frees it itself.
  static bool Freeing(void* iBuffer, FreeForm iForm);
};

// ---------------------------------------------------------------------------------------------
// Log sinks and output streams
// ---------------------------------------------------------------------------------------------
struct QOVHostExport Report {
  bool abend = false;  // QOVSysLogAbend, else QOVSysLogError
  std::string raw;     // the text as the sink received it
  std::string kind;    // parsed fields; empty when the text is not a failure report
  std::string message;
  std::string file;
  int line = 0;
  bool parsed = false;
  std::string Short() const;  // "kind/message@file:line"
};

class QOVHostExport Reports {
 public:
  static const std::vector<Report>& All();
  static std::size_t Size();
  static void Clear();
  static Report Parse(const std::string& iRaw);
};

// Redirects a standard stream (1 or 2) into a temporary file until Stop gives its text.
class QOVHostExport StreamCapture {
 public:
  explicit StreamCapture(int iFd);
  ~StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;
  std::string Stop();

 private:
  int m_Fd;
  int m_Saved;
  std::string m_Path;
  bool m_Active;
};

// ---------------------------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------------------------
QOVHostExport void SetDevelopmentStage(int iStage);

// Sets (or, with null, unsets) an environment variable for a scope.
class QOVHostExport ScopedEnv {
 public:
  ScopedEnv(const char* iName, const char* iValue);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_Name;
  std::string m_Old;
  bool m_HadOld;
};

// The current implementation location that TIE call contexts open and restore.
QOVHostExport QOVBaseUnknown* CurrentTieImplementation();

// ---------------------------------------------------------------------------------------------
// Dictionary, as the host's frameworks see it
// ---------------------------------------------------------------------------------------------
struct DictionaryEntry {
  std::string kind;      // "interface" or "extension"
  std::string name;      // interface name, or implementation class name
  std::string lateType;  // extensions only
  std::string interfaceName;
  std::string framework;
};

class QOVHostExport Dictionary {
 public:
  static std::vector<DictionaryEntry> Entries();
  // The description entered for an interface id, or null.
  static QOVMetaClass* FindInterface(const IID& iIID);
  // Creates the extension that implements iIID for the late type, and queries it for iIID
  // (referenced for the caller). iExtended is the object being extended (may be null).
  static HRESULT CreateExtension(const char* iLateType, const IID& iIID, QOVBaseUnknown* iExtended,
                                 void** oObject);
};

}  // namespace qovsim
