// Comparing what the module produced with what the scenario makes due.
#include "Results.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace qovscene {

namespace {

// The numbered sections of the tables, less one: where each check's mismatches are shown.
enum Section : std::size_t {
  // The report uses these values as indices into its own list of section titles, so renumbering
  // one side means changing the other. Value 2, the changes, is left out because no check is
  // placed there.
  kEnumerationSection = 0,
  kCaptureASection = 1,
  kCaptureBSection = 3,  // the codes of both scenes are tabled there
  kApplySection = 4,
  kDisplaySection = 5
};

// Collects the mismatches: a difference is described by its step and its subject, and kept
// with what it is about (set by At before the checks of a place).
class Checks {
 public:
  explicit Checks(Results& oResults) : m_Results(oResults) {}
  // The place stays in force for each mismatch added until the next call. Leaving out iObject
  // clears the object of the call before.
  void At(std::size_t iSection, uint32_t iObject = MismatchAbout::kNoObject) {
    m_About = {iSection, iObject};
  }
  template <class T>
  void Int(const char* iStep, const std::string& iSubject, T iExpected, T iGot) {
    // Values are compared in their own type and turned into long only for the text.
    if (iExpected != iGot)
      Add(std::string(iStep) + ": " + iSubject + ": expected " +
          std::to_string(static_cast<long>(iExpected)) + ", got " +
          std::to_string(static_cast<long>(iGot)));
  }
  void Text(const std::string& iStep, const std::string& iSubject, const std::string* iExpected,
            const std::string* iGot) {
    // Two nulls agree, while a null and a text differ even if the text is empty: one prints as
    // nothing, the other as a pair of quotes.
    const bool same =
        iExpected != nullptr && iGot != nullptr ? *iExpected == *iGot : iExpected == iGot;
    if (!same)
      Add(iStep + ": " + iSubject + ": expected " +
          (iExpected != nullptr ? Quote(*iExpected) : "nothing") + ", got " +
          (iGot != nullptr ? Quote(*iGot) : "nothing"));
  }
  void ShownPair(const char* iStep, const std::string& iSubject, const Shown& iExpected,
                 const Shown& iGot) {
    if (iExpected != iGot)
      Add(std::string(iStep) + ": " + iSubject + ": expected " + ShownText(iExpected) + ", got " +
          ShownText(iGot));
  }
  void Steps(const char* iStep, const std::vector<Observed::Step>& iSteps, const char* iCall) {
    // Anything but S_OK is reported, so a success code such as S_FALSE counts as a mismatch too.
    for (const Observed::Step& step : iSteps)
      if (step.result != S_OK)
        Add(std::string(iStep) + ": " + iCall + " of " + step.object + ": expected \"S_OK\", got " +
            Quote(ResultName(step.result)));
  }
  void Add(std::string iText) {
    // Both lists grow together here, which keeps entry m of one about entry m of the other. The
    // report pairs them by index, so mismatches should be added only through this method.
    m_Results.mismatches.push_back(std::move(iText));
    m_Results.mismatchAbout.push_back(m_About);
  }

 private:
  Results& m_Results;
  MismatchAbout m_About;
};

}  // namespace

std::string Quote(const std::string& iText) { return "\"" + iText + "\""; }

// Gives a small JSON object. A failed call without an attribute reads
// {"result":"E_FAIL","show":null}.
std::string ShownText(const Shown& iShown) {
  return "{\"result\":\"" + ResultName(iShown.result) +
         "\",\"show\":" + (iShown.hasShow ? std::to_string(iShown.show) : "null") + "}";
}

// Codes without a name here come out as eight hex digits, so S_FALSE gives 0x00000001.
std::string ResultName(HRESULT iResult) {
  switch (iResult) {
    case S_OK:
      return "S_OK";
    case E_FAIL:
      return "E_FAIL";
    case E_UNEXPECTED:
      return "E_UNEXPECTED";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    default:
      break;
  }
  // The text takes 10 characters and a terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(iResult));
  return text;
}

const char* ChangeName(ChangeKind iKind) {
  switch (iKind) {
    case ChangeKind::Hide:
      return "hide";
    case ChangeKind::Show:
      return "show";
    case ChangeKind::Disable:
      return "disable";
    case ChangeKind::Enable:
      return "enable";
  }
  return "?";
}

// Null past the end tells Checks::Text that nothing was due at this position. The pointer leads
// into these results and is good only while they live unchanged.
const std::string* Results::DueAt(std::size_t iPosition) const {
  if (iPosition >= expected.enumeration.size()) return nullptr;
  return &scenario.representations[expected.enumeration[iPosition]].name;
}

const std::string* Results::GivenAt(std::size_t iPosition) const {
  if (iPosition >= observed.enumerated.size()) return nullptr;
  const long rep = observed.enumerated[iPosition];
  // A negative number means the object given was matched to no representation of the scenario, so
  // its label, kept at the same position, is used instead.
  return rep >= 0 ? &scenario.representations[static_cast<std::size_t>(rep)].name
                  : &observed.enumeratedLabels[iPosition];
}

std::size_t Results::EnumerationRows() const {
  // The longer list decides, so both a missing and a surplus representation get a row of their
  // own.
  return std::max(expected.enumeration.size(), observed.enumerated.size());
}

std::string Results::Subject(std::size_t iObject) const {
  const ObjectId& id = objects[iObject];
  const Named& named = NamedOf(scenario, id);
  return scenario.representations[id.rep].name + " / " + named.Alias() + " (" + named.uuid + ")";
}

// Mismatches are listed in the order the checks run, from the enumeration to the contract. The
// code, shown and flag lists of iExpected and iObserved are indexed by object without a check, so
// they must cover iObjects.
Results Compare(const RunInfo& iRun, const Scenario& iScenario,
                const std::vector<ObjectId>& iObjects, const std::vector<uint32_t>& iChangeTargets,
                const Expected& iExpected, const Observed& iObserved) {
  Results results{iRun, iScenario, iObjects, iChangeTargets, iExpected, iObserved, {}, {}, {}, {}};
  Checks checks(results);

  checks.At(kEnumerationSection);
  for (std::size_t i = 0; i < results.EnumerationRows(); ++i)
    checks.Text("enumeration", "position " + std::to_string(i + 1), results.DueAt(i),
                results.GivenAt(i));
  checks.At(kCaptureASection);
  checks.Steps("capture A", iObserved.captureA, "Grab");
  checks.At(kCaptureBSection);
  checks.Steps("capture B", iObserved.captureB, "Grab");

  for (std::size_t i = 0; i < iObjects.size(); ++i) {
    // Tested first so that the subject text is built only for objects that differ. A comparison
    // added below must be added here as well, or its mismatches would be skipped.
    const bool differs =
        iExpected.codeA[i] != iObserved.codeA[i] || iExpected.codeB[i] != iObserved.codeB[i] ||
        iExpected.shownA[i] != iObserved.shownA[i] || iExpected.shownB[i] != iObserved.shownB[i];
    if (!differs) continue;
    const std::string subject = results.Subject(i);
    const uint32_t object = static_cast<uint32_t>(i);
    checks.At(kCaptureBSection, object);
    checks.Int("code in A", subject, iExpected.codeA[i], iObserved.codeA[i]);
    checks.Int("code in B", subject, iExpected.codeB[i], iObserved.codeB[i]);
    checks.At(kDisplaySection, object);
    checks.ShownPair("attribute under A", subject, iExpected.shownA[i], iObserved.shownA[i]);
    checks.ShownPair("attribute under B", subject, iExpected.shownB[i], iObserved.shownB[i]);
  }
  // Clears the object left by the loop; a stray belongs to none, and would otherwise link to the
  // last object that differed.
  checks.At(kCaptureBSection);
  for (const Observed::Stray& stray : iObserved.strays)
    checks.Add(std::string("code in ") + stray.scene + ": " +
               iScenario.representations[stray.rep].name + ": property " + stray.property +
               " recorded for no object of the representation");

  checks.At(kApplySection);
  checks.Steps("apply A", iObserved.apply, "Update");
  for (std::size_t i = 0; i < iObjects.size(); ++i) {
    // Only sets have their flags compared; the entries of annotations in these lists are not read.
    if (!iObjects[i].IsSet()) continue;
    if (iExpected.enableAfter[i] == iObserved.enableAfter[i] &&
        iExpected.visuAfter[i] == iObserved.visuAfter[i])
      continue;
    const ObjectId& id = iObjects[i];
    const Set& set = SetOf(iScenario, id);
    const std::string subject =
        iScenario.representations[id.rep].name + " / " + set.Alias() + " (" + set.uuid + ")";
    checks.At(kApplySection, static_cast<uint32_t>(i));
    checks.Int("set flags after apply A", subject + " enable", iExpected.enableAfter[i],
               iObserved.enableAfter[i]);
    checks.Int("set flags after apply A", subject + " visu", iExpected.visuAfter[i],
               iObserved.visuAfter[i]);
  }
  // Clears the set left by the loop above, as notifications are counted by owner and not by
  // object.
  checks.At(kApplySection);
  // The union of both sides, sorted and without duplicates, so an owner known to one side only is
  // still checked, with 0 for the other: two due and none received gives expected 2, got 0.
  std::set<std::string> owners;
  for (const auto& entry : iExpected.notifications) owners.insert(entry.first);
  for (const auto& entry : iObserved.notifications) owners.insert(entry.first);
  for (const std::string& owner : owners) {
    auto want = iExpected.notifications.find(owner);
    auto got = iObserved.notifications.find(owner);
    checks.Int("notifications after apply A", owner,
               want != iExpected.notifications.end() ? want->second : 0,
               got != iObserved.notifications.end() ? got->second : 0);
  }

  // With neither a section nor an object, the report links these to its contract section.
  checks.At(MismatchAbout::kRun);
  if (!iObserved.balanced)
    checks.Add("references: objects of the scenario still referenced or over-released");
  for (const std::string& violation : iObserved.violations)
    checks.Add("contract violation: " + violation);
  // A fault without an entry in faultFired is passed over, not reported as unfired.
  for (std::size_t f = 0; f < iRun.faults.size(); ++f)
    if (f < iObserved.faultFired.size() && !iObserved.faultFired[f])
      checks.Add("fault " + iRun.faults[f] + ": never fired (no such call was made)");

  results.reportSteps.reserve(iRun.reports.size());
  // Moves forward only, so the marks must be in rising order of firstReport. A report belongs to
  // the last mark at or before it: with marks at 0, 2 and 2, reports 0 and 1 go to the first,
  // report 2 to the third, and the second gets none.
  std::size_t mark = 0;
  for (std::size_t i = 0; i < iRun.reports.size(); ++i) {
    while (mark < iObserved.marks.size() && iObserved.marks[mark].firstReport <= i) ++mark;
    // mark is one past the step that applies, so 0 means the report came before the first mark.
    results.reportSteps.push_back(mark == 0 ? "load" : iObserved.marks[mark - 1].step.c_str());
  }

  // Counts what the module enumerated, while sets and annotations are counted from the scenario.
  results.summary.representations = iObserved.enumerated.size();
  results.summary.sets = CountSets(iScenario);
  results.summary.annotations = CountAnnotations(iScenario);
  results.summary.properties = iObserved.properties;
  // Has to follow the last check, or later mismatches would be missing from the count.
  results.summary.mismatches = results.mismatches.size();
  results.summary.failureReports = iRun.reports.size();
  return results;
}

}  // namespace qovscene
