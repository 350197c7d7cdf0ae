// The stand-in host's controls of QOVSim.h: ledger, journal, violations, fault plan, interface
// names, report capture, stream capture. Its buffers are followed in QOVSimBuffers.cpp; the
// switches live with the runtime they set (Runtime.cpp), the dictionary's view with the
// dictionary (Dictionary.cpp).
#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <typeinfo>
#include <unordered_map>

#include "QOVAlias.h"
#include "QOVAnnotationModel.h"
#include "QOVProductNavigation.h"
#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVVisualization.h"
#include "SimInternal.h"

namespace qovsim {

// ---------------------------------------------------------------------------------------------
// Ledger
// ---------------------------------------------------------------------------------------------
namespace {

// One serial numbers marks, live objects and over-releases alike, so a single comparison says what
// came after a mark. If Mark gives 5, the next object entered gets 6 and LiveSince(5) counts it,
// while an object entered at 4 stays out.
struct LedgerState {
  uint64_t serial = 0;
  std::unordered_map<QOVBaseUnknown*, uint64_t> live;
  // The objects outside the root class: their serial, and what names their class.
  std::unordered_map<const void*, std::pair<uint64_t, std::string (*)(const void*)>> others;
  // References that owners inside the stand-in hold, by root object.
  std::unordered_map<QOVBaseUnknown*, uint32_t> held;
  uint32_t mostHeld = 0;  // the largest count that held has ever had
  std::vector<std::pair<uint64_t, std::string>> overReleases;
};

// The state is allocated on first use and not deleted, so calls made while static objects are
// built or destroyed still find it whole.
LedgerState& TheLedger() {
  static LedgerState* state = new LedgerState();  // lives to the very end of the process
  return *state;
}

// The name is read through the pointer, so the object must still be alive here.
std::string ClassOf(QOVBaseUnknown* iObject) {
  if (iObject == nullptr) return "an object without implementation";
  if (Node* node = NodeOf(iObject)) return node->Kind() + " " + node->Label();
  return Demangled(typeid(*iObject).name());
}

}  // namespace

std::string Demangled(const char* iName) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence free as the deleter. On failure the
  // name is returned as it was passed in.
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(iName, nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && text ? std::string(text.get()) : std::string(iName);
}

// The mark uses up a serial of its own: it lies above whatever was entered earlier and below
// whatever comes later, which is why the queries compare with a strict "greater than".
Ledger::Checkpoint Ledger::Mark() { return ++TheLedger().serial; }

// An address used again by a new object gets a fresh serial, so the new object counts as made
// after earlier marks.
void Ledger::Enter(QOVBaseUnknown* iObject) { TheLedger().live[iObject] = ++TheLedger().serial; }

void Ledger::Leave(QOVBaseUnknown* iObject) {
  TheLedger().live.erase(iObject);
  // Without this, a later object at the same address would inherit the owner count of the dead
  // one.
  TheLedger().held.erase(iObject);
}

void Ledger::EnterOther(const void* iObject, std::string (*iDescribe)(const void*)) {
  LedgerState& ledger = TheLedger();
  ledger.others[iObject] = {++ledger.serial, iDescribe};
}

void Ledger::LeaveOther(const void* iObject) { TheLedger().others.erase(iObject); }

void Ledger::OverRelease(QOVBaseUnknown* iObject) {
  LedgerState& ledger = TheLedger();
  // The text is made now, since the object may be gone by the time the table is printed.
  ledger.overReleases.emplace_back(++ledger.serial, "release below zero: " + ClassOf(iObject));
}

std::size_t Ledger::LiveSince(Checkpoint iMark) {
  std::size_t count = 0;
  for (const auto& entry : TheLedger().live)
    if (entry.second > iMark) ++count;
  for (const auto& entry : TheLedger().others)
    if (entry.second.first > iMark) ++count;
  return count;
}

std::size_t Ledger::OverReleasesSince(Checkpoint iMark) {
  std::size_t count = 0;
  for (const auto& entry : TheLedger().overReleases)
    if (entry.first > iMark) ++count;
  return count;
}

// For a node, the count is read at its root, whichever of its pointers is passed in.
uint32_t Ledger::RefCountOf(QOVBaseUnknown* iObject) {
  if (iObject == nullptr) return 0;
  if (Node* node = NodeOf(iObject)) return QOVLedgerAccess::Count(node->RootPointer());
  return QOVLedgerAccess::Count(iObject);
}

namespace {
// Brings a node's pointers down to one, so that Hold and GiveBack find the same key in held. An
// object that is not a node is its own root.
QOVBaseUnknown* RootOf(QOVBaseUnknown* iObject) {
  Node* node = NodeOf(iObject);
  return node != nullptr ? node->RootPointer() : iObject;
}
}  // namespace

// An owner's reference is the object's own, taken through none of its interface pointers: the
// root's life, to the callers it is handed to, counts their references only.
void Ledger::Hold(QOVBaseUnknown* iObject) {
  QOVBaseUnknown* root = RootOf(iObject);
  // A node takes the owner's reference through SharedAddRef, which GiveBack must match with
  // SharedRelease; other objects have only their ordinary count.
  if (Node* node = NodeOf(root))
    node->SharedAddRef();
  else
    root->AddRef();
  LedgerState& ledger = TheLedger();
  const uint32_t count = ++ledger.held[root];
  if (count > ledger.mostHeld) ledger.mostHeld = count;
}

uint32_t MostHeldByOwners() { return TheLedger().mostHeld; }

void Ledger::GiveBack(QOVBaseUnknown* iObject) {
  QOVBaseUnknown* root = RootOf(iObject);
  auto& held = TheLedger().held;
  auto found = held.find(root);
  // The owner count drops before the reference does. The release may destroy the object, and Leave
  // then erases this same entry, which would leave the iterator dangling if it were used
  // afterwards. An entry goes at zero, so held lists only objects that owners still hold.
  if (found != held.end() && --found->second == 0) held.erase(found);
  if (Node* node = NodeOf(root))
    node->SharedRelease();
  else
    root->Release();
}

uint32_t Ledger::HeldByOwners(QOVBaseUnknown* iObject) {
  const auto& held = TheLedger().held;
  if (iObject == nullptr || held.empty()) return 0;
  auto found = held.find(iObject);
  // The pointer is tried as it stands first; the root is looked up only when that finds nothing,
  // as with an interface pointer that is not the root.
  if (found == held.end()) found = held.find(RootOf(iObject));
  return found != held.end() ? found->second : 0;
}

// Copies the texts out before erasing their entries, and leaves those at or below the mark.
// Afterwards OverReleasesSince with the same mark gives 0, so BalancedSince depends on the live
// objects alone.
std::vector<std::string> Ledger::TakeOverReleasesSince(Checkpoint iMark) {
  auto& overReleases = TheLedger().overReleases;
  std::vector<std::string> taken;
  for (const auto& entry : overReleases)
    if (entry.first > iMark) taken.push_back(entry.second);
  overReleases.erase(std::remove_if(overReleases.begin(), overReleases.end(),
                                    [iMark](const auto& iEntry) { return iEntry.first > iMark; }),
                     overReleases.end());
  return taken;
}

std::string Ledger::TableSince(Checkpoint iMark) {
  // Rows are keyed by the text that names the object and come out in its order. Two objects of the
  // same name with 1 and 3 references print as one row, "2, 4".
  std::map<std::string, std::pair<int, uint32_t>> rows;  // class -> objects, references
  for (const auto& entry : TheLedger().live) {
    if (entry.second <= iMark) continue;
    auto& row = rows[ClassOf(entry.first)];
    row.first += 1;
    row.second += QOVLedgerAccess::Count(entry.first);
  }
  for (const auto& entry : TheLedger().others) {
    if (entry.second.first <= iMark) continue;
    auto& row = rows[entry.second.second(entry.first)];
    row.first += 1;  // an object without references: the count stays 0
  }
  std::ostringstream text;
  text << "objects still alive (class: objects, references held):\n";
  for (const auto& row : rows)
    text << "  " << row.first << ": " << row.second.first << ", " << row.second.second << "\n";
  for (const auto& entry : TheLedger().overReleases)
    if (entry.first > iMark) text << "  " << entry.second << "\n";
  return text.str();
}

// ---------------------------------------------------------------------------------------------
// Journal and fault plan
// ---------------------------------------------------------------------------------------------
namespace {

// A rule with the number of calls that have matched it so far, which Enter compares with the
// rule's nth.
struct PlannedRule {
  FaultRule rule;
  int seen = 0;
};

struct JournalState {
  // Decides only whether calls are stored. Positions advance and faults fire with the journal off
  // too.
  bool enabled = true;
  std::size_t position = 0;  // calls since the last Clear
  std::vector<Call> calls;
  std::vector<PlannedRule> rules;
  // The position that AtCall armed; 0 means none, as Enter numbers calls from 1.
  std::size_t atPosition = 0;
  Fault atAction = Fault::None;
  // Counts faulted calls and failed non-throwing news together.
  int fired = 0;
  std::string firedText;
  std::size_t nothrowNews = 0;    // non-throwing news counted since the last Clear
  std::size_t nothrowFailAt = 0;  // the count at which one gives null; 0: none
};

JournalState& TheJournal() {
  static JournalState* state = new JournalState();
  return *state;
}

const char* FaultName(Fault iFault) {
  switch (iFault) {
    case Fault::None:
      return "none";
    case Fault::Fail:
      return "fail";
    case Fault::NullOut:
      return "null out-pointer";
    case Fault::FailHandBack:
      return "fail and hand back";
  }
  return "?";
}

}  // namespace

std::string Call::Text() const {
  std::string text = op;
  if (!target.empty()) text += " [" + target + "]";
  if (!args.empty()) text += " " + args;
  return text;
}

// Restarts the positions but leaves the fault plan alone: rules keep their match counts, and a
// position armed with AtCall is now counted from here.
void Journal::Clear() {
  JournalState& journal = TheJournal();
  journal.calls.clear();
  journal.position = 0;
}
const std::vector<Call>& Journal::Calls() { return TheJournal().calls; }
// The number of calls entered, not of calls stored: with the journal disabled it still grows,
// while Lines and Count see only what was stored.
std::size_t Journal::Size() { return TheJournal().position; }
void Journal::SetEnabled(bool iEnabled) { TheJournal().enabled = iEnabled; }

std::vector<std::string> Journal::Lines(const std::vector<std::string>& iOps) {
  std::vector<std::string> lines;
  for (const Call& call : TheJournal().calls) {
    // Lines come in the order of the calls, not of iOps, and an operation named twice in iOps
    // still gives each call once.
    bool wanted = iOps.empty();
    for (const std::string& op : iOps) wanted = wanted || call.op == op;
    if (wanted) lines.push_back(call.Text());
  }
  return lines;
}

std::size_t Journal::Count(const std::string& iOp) {
  std::size_t count = 0;
  for (const Call& call : TheJournal().calls)
    if (call.op == iOp) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// Contract violations
// ---------------------------------------------------------------------------------------------
namespace {
std::vector<Violation>& TheViolations() {
  static std::vector<Violation>* violations = new std::vector<Violation>();
  return *violations;
}
}  // namespace

std::string Violation::Text() const {
  std::string text =
      position == 0 ? std::string("before any call") : "call " + std::to_string(position);
  return text + ", " + op + ": " + argument + " is " + received + "; the contract expects " + due;
}

namespace {
// How many were recorded before the program's first mark; SIZE_MAX until it is taken.
std::size_t& AtTheFirstMark() {
  static std::size_t count = SIZE_MAX;
  return count;
}
}  // namespace

Violations::Checkpoint Violations::Mark() {
  // Only the first mark of the process sets this; later marks leave it, so AtTheStart keeps
  // meaning the load.
  if (AtTheFirstMark() == SIZE_MAX) AtTheFirstMark() = TheViolations().size();
  return TheViolations().size();
}

std::vector<std::string> Violations::AtTheStart() {
  const std::vector<Violation>& all = TheViolations();
  const std::size_t first = AtTheFirstMark() == SIZE_MAX ? all.size() : AtTheFirstMark();
  // TakeSince can shorten the list below the first mark. With a first mark of 3 and a
  // TakeSince(1), one violation is left and min(3, 1) keeps the loop inside the list.
  const std::size_t count = std::min(first, all.size());
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) texts.push_back(all[i].Text());
  return texts;
}

std::vector<Violation> Violations::Since(Checkpoint iMark) {
  const std::vector<Violation>& all = TheViolations();
  // A mark may lie past the end once a take has shortened the list; the iterator below would then
  // be out of range.
  if (iMark >= all.size()) return {};
  return std::vector<Violation>(all.begin() + static_cast<std::ptrdiff_t>(iMark), all.end());
}

std::string Violations::TextSince(Checkpoint iMark) {
  std::string text = "contract violations:\n";
  for (const Violation& violation : Since(iMark)) text += "  " + violation.Text() + "\n";
  return text;
}

std::vector<std::string> Violations::TakeSince(Checkpoint iMark) {
  std::vector<std::string> texts;
  for (const Violation& violation : Since(iMark)) texts.push_back(violation.Text());
  std::vector<Violation>& all = TheViolations();
  // Marks are indexes into the list, so cutting it at the mark removes exactly what Since
  // returned. Without the test, a mark past the end would make resize add empty violations.
  if (iMark < all.size()) all.resize(iMark);
  return texts;
}

void Violations::Record(const std::string& iOp, const std::string& iArgument,
                        const std::string& iReceived, const std::string& iDue) {
  // The position is that of the call entered last, so an operation must have gone through Enter
  // before it records here.
  TheViolations().push_back({iOp, iArgument, iReceived, iDue, TheJournal().position});
}

// For a violation found before the operation has gone through Enter: the position is the one that
// call will get. With 11 calls entered, it reads "call 12".
void RecordBeforeCall(const std::string& iOp, const std::string& iArgument,
                      const std::string& iReceived, const std::string& iDue) {
  TheViolations().push_back({iOp, iArgument, iReceived, iDue, TheJournal().position + 1});
}

void FaultPlan::Add(const FaultRule& iRule) { TheJournal().rules.push_back({iRule, 0}); }
void FaultPlan::AtCall(std::size_t iPosition, Fault iAction) {
  TheJournal().atPosition = iPosition;
  TheJournal().atAction = iAction;
}
// Resets the plan and the count of non-throwing news, but not the journal's position: an AtCall
// that follows still counts from the last Journal::Clear.
void FaultPlan::Clear() {
  JournalState& journal = TheJournal();
  journal.rules.clear();
  journal.atPosition = 0;
  journal.atAction = Fault::None;
  journal.fired = 0;
  journal.firedText.clear();
  journal.nothrowFailAt = 0;
  journal.nothrowNews = 0;
}
int FaultPlan::Fired() { return TheJournal().fired; }

void FaultPlan::FailNothrowNew(std::size_t iNth) {
  JournalState& journal = TheJournal();
  // Turns a count from now into an absolute one: with 10 news counted, an iNth of 3 arms the 13th.
  journal.nothrowFailAt = iNth == 0 ? 0 : journal.nothrowNews + iNth;
}
std::size_t FaultPlan::NothrowNews() { return TheJournal().nothrowNews; }
bool FaultPlan::NothrowNewFails() {
  JournalState& journal = TheJournal();
  ++journal.nothrowNews;
  if (journal.nothrowFailAt == 0 || journal.nothrowNews != journal.nothrowFailAt) return false;
  // Disarmed as it fires, so one arming makes one new fail.
  journal.nothrowFailAt = 0;
  ++journal.fired;
  if (!journal.firedText.empty()) journal.firedText += "; ";
  // Building this text may allocate, but through the throwing new, which the allocation hook does
  // not count, so the count is not entered again from here.
  journal.firedText += "non-throwing new " + std::to_string(journal.nothrowNews) + " made to fail";
  return true;
}
std::string FaultPlan::FiredText() { return TheJournal().firedText; }

// True when Enter would use neither the target nor the arguments, so a caller may spare itself
// building them. The call to Enter itself is still needed, as it advances the position.
bool CallDetailsUnread() {
  const JournalState& journal = TheJournal();
  return !journal.enabled && journal.rules.empty() && journal.atPosition == 0;
}

Fault Enter(const char* iOp, const std::string& iTarget, const std::string& iArgs) {
  JournalState& journal = TheJournal();
  // Advanced before anything else, so the first call after a Clear is number 1, and violations
  // recorded during the call carry its number.
  ++journal.position;
  if (journal.enabled) journal.calls.push_back({iOp, iTarget, iArgs});

  Fault action = Fault::None;
  if (journal.atPosition != 0 && journal.position == journal.atPosition) action = journal.atAction;
  // The loop does not stop at a match, so each rule keeps its own count right. When several fire
  // on one call the last one added decides, and it also overrides the action set by AtCall.
  for (PlannedRule& planned : journal.rules) {
    const FaultRule& rule = planned.rule;
    if (!rule.op.empty() && rule.op != iOp) continue;
    if (!rule.target.empty() && rule.target != iTarget) continue;
    if (!rule.args.empty() && iArgs.find(rule.args) == std::string::npos) continue;
    // Only calls that pass all three filters count. With nth 2, the first match leaves seen at 1,
    // the second fires, and the third (seen 3) passes again.
    ++planned.seen;
    if (rule.nth == 0 || planned.seen == rule.nth) action = rule.action;
  }
  // A call is counted once here, however many rules fired on it.
  if (action != Fault::None) {
    ++journal.fired;
    if (!journal.firedText.empty()) journal.firedText += "; ";
    journal.firedText += "call " + std::to_string(journal.position) + " " + iOp;
    if (!iTarget.empty()) journal.firedText += " [" + iTarget + "]";
    if (!iArgs.empty()) journal.firedText += " " + iArgs;
    journal.firedText += std::string(" made to ") + FaultName(action);
  }
  return action;
}

std::string LabelOf(QOVBaseUnknown* iObject) {
  if (iObject == nullptr) return "null";
  if (Node* node = NodeOf(iObject)) return node->Label();
  return iObject->IsA();
}

// ---------------------------------------------------------------------------------------------
// Interface names
// ---------------------------------------------------------------------------------------------
namespace {

std::string Hex(const IID& iIID) {
  // The text takes 38 characters (32 digits, 4 hyphens, 2 braces) and its terminator, so 40 is
  // enough.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", iIID.Data1,
                iIID.Data2, iIID.Data3, iIID.Data4[0], iIID.Data4[1], iIID.Data4[2], iIID.Data4[3],
                iIID.Data4[4], iIID.Data4[5], iIID.Data4[6], iIID.Data4[7]);
  return text;
}

// The table is keyed by the id's text, so ids need no ordering of their own; lookups and
// registrations must go through Hex to match. It is filled on first use.
std::map<std::string, std::string>& Names() {
  static std::map<std::string, std::string>* names = [] {
    auto* table = new std::map<std::string, std::string>();
    const std::pair<const IID*, const char*> known[] = {
        {&IID_IUnknown, "IUnknown"},
        {&CLSID_QOVBaseUnknown, "QOVBaseUnknown"},
        {&CLSID_QOVMetaClass, "QOVMetaClass"},
        {&IID_QOVIUSMState, "QOVIUSMState"},
        {&IID_QOVIUSMEnumerator, "QOVIUSMEnumerator"},
        {&IID_QOVIUSMGrabber, "QOVIUSMGrabber"},
        {&IID_QOVIUSMUpdater, "QOVIUSMUpdater"},
        {&IID_QOVUSMOverload, "QOVUSMOverload"},
        {&IID_QOVUSMProperty, "QOVUSMProperty"},
        {&IID_QOVIPLMNavEntity, "QOVIPLMNavEntity"},
        {&IID_QOVIPLMNavReference, "QOVIPLMNavReference"},
        {&IID_QOVIPLMNavRepReference, "QOVIPLMNavRepReference"},
        {&IID_QOVIPLMNavInstance, "QOVIPLMNavInstance"},
        {&IID_QOVIPLMNavRepInstance, "QOVIPLMNavRepInstance"},
        {&IID_QOVIPLMNavOccurrence, "QOVIPLMNavOccurrence"},
        {&IID_QOVITPSLightSet, "QOVITPSLightSet"},
        {&IID_QOVIKORSetVisuForDisplay, "QOVIKORSetVisuForDisplay"},
        {&IID_QOVITPSLightObj, "QOVITPSLightObj"},
        {&IID_QOVITPSSetEnable, "QOVITPSSetEnable"},
        {&IID_QOVITPSSetMembers, "QOVITPSSetMembers"},
        {&IID_QOVITPSStreamUnstreamServices, "QOVITPSStreamUnstreamServices"},
        {&IID_QOVIVisProperties, "QOVIVisProperties"},
        {&IID_QOVIModelEvents, "QOVIModelEvents"},
        {&IID_QOVIAlias, "QOVIAlias"},
    };
    for (const auto& entry : known) (*table)[Hex(*entry.first)] = entry.second;
    return table;
  }();
  return *names;
}

}  // namespace

std::string InterfaceName(const IID& iIID) {
  auto found = Names().find(Hex(iIID));
  return found != Names().end() ? found->second : Hex(iIID);
}

// Registering an id again replaces its name, those of the built-in table included. The name is
// copied, so iName need only last for the call, but it must not be null.
void RegisterInterfaceName(const IID& iIID, const char* iName) { Names()[Hex(iIID)] = iName; }

// ---------------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------------
namespace {
std::vector<Report>& TheReports() {
  static std::vector<Report>* reports = new std::vector<Report>();
  return *reports;
}

// A null text is kept as an empty report, and a text that Parse does not recognise is still stored
// with its raw form, so no call to a sink goes unrecorded.
void Receive(const char* iText, bool iAbend) {
  Report report = Reports::Parse(iText != nullptr ? iText : "");
  report.abend = iAbend;
  TheReports().push_back(report);
}
}  // namespace

std::string Report::Short() const {
  if (!parsed) return raw;
  return kind + "/" + message + "@" + file + ":" + std::to_string(line);
}

const std::vector<Report>& Reports::All() { return TheReports(); }
std::size_t Reports::Size() { return TheReports().size(); }
void Reports::Clear() { TheReports().clear(); }

Report Reports::Parse(const std::string& iRaw) {
  // The whole text must match, its final newline included. The kind ends at the first colon, while
  // the file runs to the last colon before the number, so a path may hold colons itself. A message
  // that spans lines does not match, since "." stops at a newline.
  static const std::regex form(
      R"(^>> ASSERTION FAILED ([^:]*): (.*) \[File: (.*):( *[0-9]+)\]\.<<\n$)");
  Report report;
  report.raw = iRaw;
  std::smatch match;
  if (std::regex_match(iRaw, match, form)) {
    report.parsed = true;
    report.kind = match[1];
    report.message = match[2];
    report.file = match[3];
    // The number may be padded with spaces, which atoi skips: "  42" gives 42.
    report.line = std::atoi(match[4].str().c_str());
  }
  return report;
}

// ---------------------------------------------------------------------------------------------
// Stream capture
// ---------------------------------------------------------------------------------------------
StreamCapture::StreamCapture(int iFd) : m_Fd(iFd), m_Saved(-1), m_Active(false) {
  // Text still buffered from before the capture must reach the real stream now, or it would end up
  // in the file.
  std::fflush(stdout);
  std::fflush(stderr);
  // A writable array, because mkstemp replaces the X's in place with the name it chose.
  char path[] = "/tmp/qovsim-capture-XXXXXX";
  const int file = mkstemp(path);
  // Without a temporary file the stream stays as it was, and Stop gives an empty text.
  if (file < 0) return;
  m_Path = path;
  // This duplicate keeps the real stream reachable, so that Stop can put it back.
  m_Saved = dup(iFd);
  dup2(file, iFd);
  // The stream's own descriptor still refers to the file after dup2, so this one is no longer
  // needed.
  close(file);
  m_Active = true;
}

// Puts the stream back even when a test leaves its scope early; the captured text is then dropped.
StreamCapture::~StreamCapture() { Stop(); }

std::string StreamCapture::Stop() {
  if (!m_Active) return std::string();
  // Must come before the stream is put back: what is still buffered belongs to the capture and
  // would otherwise go to the real stream.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(m_Saved, m_Fd);
  close(m_Saved);
  // A second Stop, or the destructor after a Stop, then returns at once instead of using the
  // closed descriptor.
  m_Active = false;
  std::string text;
  // Reopened by its path to read from the start, which is why the file is unlinked only
  // afterwards.
  if (FILE* file = std::fopen(m_Path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  unlink(m_Path.c_str());
  return text;
}

}  // namespace qovsim

void QOVSysLogError(const char* iText) { qovsim::Receive(iText, false); }
// Only records the report, marked as an abend, and returns to its caller; the process goes on.
void QOVSysLogAbend(const char* iText) { qovsim::Receive(iText, true); }
