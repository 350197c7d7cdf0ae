/*
 * Works out, from the compared results of a play, which rows each step has to show, and answers
 * for their values on demand. The constructor makes one pass over the steps, linking each to its
 * result and play step and gathering object indexes, owners and report counts. Object values are
 * not gathered: Show, Flags and the two enumeration lookups read them from the step's result when
 * a row is written. The view therefore points into the PlayResults it was built from, which must
 * outlive it with its steps left in place.
 */
#include "RunView.h"

#include "Lines.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qovscene {

namespace {

int CountIn(const std::map<std::string, int>& iCounts, const std::string& iOwner) {
  // Looked up with find because the map is const, and because an owner named by the other side
  // alone must count as 0 here.
  auto found = iCounts.find(iOwner);
  return found != iCounts.end() ? found->second : 0;
}

// The owners named by either side of a step's notifications, in order.
std::vector<OwnerCount> Owners(const StepResult& iStep) {
  // The set merges both sides, so an owner found in both gets one row, and rows come out sorted by
  // name. Due {A: 1} and got {A: 1, B: 2} give A 1/1 and B 0/2.
  std::set<std::string> owners;
  for (const auto& entry : iStep.notificationsDue) owners.insert(entry.first);
  for (const auto& entry : iStep.notificationsGot) owners.insert(entry.first);
  std::vector<OwnerCount> counts;
  for (const std::string& owner : owners)
    counts.push_back(
        {owner, CountIn(iStep.notificationsDue, owner), CountIn(iStep.notificationsGot, owner)});
  return counts;
}

// The objects a step lists: those in the product at that step on either side.
template <class T, class Present>
std::vector<uint32_t> Listed(const std::vector<T>& iDue, const std::vector<T>& iGot,
                             Present iPresent) {
  std::vector<uint32_t> objects;
  // The due side sets the range, and the got side may be shorter, hence the bound check before it
  // is read. Either side is enough: with due present at 0 and got present at 2, the result is {0,
  // 2}.
  for (uint32_t i = 0; i < iDue.size(); ++i)
    if (iPresent(iDue[i]) || (i < iGot.size() && iPresent(iGot[i]))) objects.push_back(i);
  return objects;
}

// Zero counts as a code; a negative value means none.
bool HasCode(int8_t iCode) { return iCode >= 0; }
bool Asked(PackedShown iShown) { return iShown != kNotAsked; }

}  // namespace

bool StepView::ReportsDiffer() const {
  return reportsCompared && result->reportsDue != result->reportsGot;
}

RunView::RunView(const PlayResults& iResults)
    : results(iResults),
      scenario(iResults.scenario),
      scenes(ScenesOf(iResults)),
      summaryLine(SummaryLine(iResults.summary)),
      referencesLine(ReferencesLine(iResults.seen.balanced)),
      contractLine(ContractLine(iResults.seen.violations.size())) {
  steps.reserve(iResults.steps.size());
  for (std::size_t e = 0; e < iResults.steps.size(); ++e) {
    const StepResult& result = iResults.steps[e];
    StepView step;
    step.entry = e;
    step.result = &result;
    step.kind = result.kind;
    step.title = iResults.StepTitle(e);
    step.reportsCompared = iResults.reportsCompared;
    // Entry 0 is the enumeration that comes before the play's own steps, so its play pointer stays
    // null and users must test it. For the others, result.step is the index into the scenario's
    // play, not e.
    if (e > 0) {
      step.play = &scenario.play[result.step];
      // The steps a file without a play stands for have no place in the file.
      if (!step.play->where.empty()) step.path = &step.play->where;
    }
    switch (result.kind) {
      case StepKind::Enumerate:
        // Taking the longer side keeps a missing or an extra row visible: 3 due and 2 given make 3
        // rows, the last with a null given name.
        step.enumerationRows = std::max(result.enumerationDue.size(), result.enumerationGot.size());
        break;
      case StepKind::Capture:
        step.objects = Listed(result.codeDue, result.codeGot, HasCode);
        break;
      case StepKind::Apply:
        step.owners = Owners(result);
        step.objects = Listed(result.shownDue, result.shownGot, Asked);
        break;
      case StepKind::Display:
        step.objects = Listed(result.shownDue, result.shownGot, Asked);
        break;
      default:
        break;
    }
    // Entries are indexes into steps, which holds because one StepView is pushed for each e, in
    // order.
    if (result.reportsDue != 0 || result.reportsGot != 0) stepsWithReports.push_back(e);
    steps.push_back(std::move(step));
  }
  reportSteps.reserve(iResults.reportSteps.size());
  // Kept parallel to the run's reports, as the tables look a title up by the index of its report.
  for (const std::size_t step : iResults.reportSteps)
    reportSteps.push_back(iResults.StepTitle(step));
}

ObjectView RunView::Object(uint32_t iObject) const {
  // The returned view holds references into the scenario, so it must not be kept longer than the
  // scenario lives.
  const ObjectId& id = scenario.playObjects[iObject];
  return {id, scenario.representations[id.rep].name, SetOf(scenario, id), NamedOf(scenario, id)};
}

const std::string* RunView::EnumeratedDue(const StepView& iStep, std::size_t iRow) const {
  const StepResult& step = *iStep.result;
  return iRow < step.enumerationDue.size() ? &RepresentationName(step.enumerationDue[iRow])
                                           : nullptr;
}

const std::string* RunView::EnumeratedGot(const StepView& iStep, std::size_t iRow) const {
  const StepResult& step = *iStep.result;
  if (iRow >= step.enumerationGot.size()) return nullptr;
  const long rep = step.enumerationGot[iRow];
  // A representation that is not one of the scenario's is named by its label.
  return rep >= 0 ? &RepresentationName(static_cast<std::size_t>(rep))
                  : &step.enumerationLabels[iRow];
}

SetFlags RunView::Flags(const StepView& iStep, std::size_t iSet) const {
  const StepResult& step = *iStep.result;
  // Bit 0 is the enable flag and bit 1 the visu flag. Due 3 and got 1 give enable 1/1 and visu
  // 1/0.
  const int due = step.flagsDue[iSet];
  // Where the play gave no flags for a set, those due stand for them.
  const int got = iSet < step.flagsGot.size() ? step.flagsGot[iSet] : due;
  return {step.sets[iSet], due & 1, got & 1, (due >> 1) & 1, (got >> 1) & 1};
}

ShowPair RunView::Show(const StepView& iStep, uint32_t iObject) const {
  const StepResult& step = *iStep.result;
  ShowPair pair;
  // An index past the end of either side leaves that side at kNotAsked, so it reads as an object
  // not in the product.
  if (iObject < step.shownDue.size()) pair.duePacked = step.shownDue[iObject];
  if (iObject < step.shownGot.size()) pair.gotPacked = step.shownGot[iObject];
  if (pair.DueAsked()) pair.due = Unpack(pair.duePacked);
  // The given value comes from GotShown rather than from Unpack, since the packed byte cannot hold
  // an odd value.
  if (pair.GotAsked()) pair.got = step.GotShown(iObject);
  return pair;
}

const std::string& RunView::InstanceOf(const PlayStep& iStep) const {
  // The target indexes one of two lists, chosen by ofRepresentation, so this is meant for instance
  // steps alone.
  return iStep.ofRepresentation ? scenario.representations[iStep.target].name
                                : scenario.products[iStep.target].name;
}

}  // namespace qovscene
