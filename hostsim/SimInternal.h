// Inside the stand-in host only: the shortcuts that keep its bookkeeping cheap when nothing
// reads it, shared between its sources.
#pragma once

#include <cstdint>
#include <string>

#include "QOVSim.h"

// Reads the fields the root class keeps: the count, and the places of the TIE's binding.
struct QOVLedgerAccess {
  static uint32_t Count(QOVBaseUnknown* iObject) { return iObject->m_RefCount; }
  static QOVBaseUnknown** ImplPlace(QOVBaseUnknown* iObject) { return &iObject->m_Impl; }
  static QOVBaseUnknown** ExtendedPlace(QOVBaseUnknown* iObject) { return &iObject->m_Extended; }
  static uint32_t* CountPlace(QOVBaseUnknown* iObject) { return &iObject->m_RefCount; }
  // The object's life ends for the ledger, its memory staying (a shell).
  static void EndCount(QOVBaseUnknown* iObject) {
    if (!iObject->m_Counted) return;
    qovsim::Ledger::Leave(iObject);
    iObject->m_Counted = false;
  }
};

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

// Records a violation of the call about to be journaled (found before its entry).
void RecordBeforeCall(const std::string& iOp, const std::string& iArgument,
                      const std::string& iReceived, const std::string& iDue);

// A type's name as the source writes it.
std::string Demangled(const char* iName);

// The notifications (QOVModify) built and not yet destroyed.
std::size_t& LiveNotifications();

// A fault that makes the operation fail, handing back or not.
inline bool Fails(Fault iFault) { return iFault == Fault::Fail || iFault == Fault::FailHandBack; }

// ---------------------------------------------------------------------------------------------
// Contract checks
// ---------------------------------------------------------------------------------------------
// Each records a violation when the caller's value is not the one the contract fixes; iWhy says
// what the value means, for the message.
inline void ExpectValue(const char* iOp, const char* iArgument, long long iReceived, long long iDue,
                        const char* iWhy) {
  if (iReceived != iDue)
    Violations::Record(iOp, iArgument, std::to_string(iReceived),
                       std::to_string(iDue) + " (" + iWhy + ")");
}
// A flag byte the contract fixes to 0 or 1.
inline void ExpectFlag(const char* iOp, const char* iArgument, unsigned char iFlag) {
  if (iFlag > 1) Violations::Record(iOp, iArgument, std::to_string(iFlag), "0 or 1, a flag");
}
inline void ExpectText(const char* iOp, const char* iArgument, const char* iReceived,
                       const char* iDue) {
  const std::string received = iReceived != nullptr ? iReceived : "";
  if (iReceived == nullptr || received != iDue)
    Violations::Record(iOp, iArgument,
                       iReceived != nullptr ? "\"" + received + "\"" : std::string("null"),
                       "\"" + std::string(iDue) + "\"");
}
// A condition on the caller's values; the texts are only made when it does not hold, so that
// a check costs a test and nothing more.
#define QOVSIM_EXPECT(iOp, iArgument, iHolds, iReceived, iDue)                    \
  do {                                                                            \
    if (!(iHolds)) ::qovsim::Violations::Record(iOp, iArgument, iReceived, iDue); \
  } while (0)
// An out-pointer the caller sets to null before the call.
inline void ExpectNullOnEntry(const char* iOp, const char* iArgument, const void* iReceived) {
  if (iReceived != nullptr)
    Violations::Record(iOp, iArgument, "not null on entry",
                       "null: the caller sets an out-pointer to null before the call");
}
// A host list that the caller creates empty and the host fills.
inline void ExpectEmptyOnEntry(const char* iOp, const char* iArgument, int iSize) {
  if (iSize != 0)
    Violations::Record(iOp, iArgument, "a list of " + std::to_string(iSize) + " entries",
                       "an empty list, which the host fills");
}

}  // namespace qovsim
