// Comparing a play's steps: what each was due to give beside what the module gave.
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "Compare.h"

namespace qovscene {

namespace {

// Name at a position of the due or the given enumeration; iPosition must lie within the list
// chosen. A negative given index matches no representation of the scenario, so the label kept
// beside it is used instead.
std::string RepName(const Scenario& iScenario, const StepResult& iStep, std::size_t iPosition,
                    bool iDue) {
  if (iDue) return iScenario.representations[iStep.enumerationDue[iPosition]].name;
  const long rep = iStep.enumerationGot[iPosition];
  return rep >= 0 ? iScenario.representations[static_cast<std::size_t>(rep)].name
                  : iStep.enumerationLabels[iPosition];
}

// The displays of the play held to a model's truth: each difference a mismatch, about the
// annotation it names (else the step that displayed the scene).
void HoldToTheTruth(const ModelTruth& iTruth, PlayResults& ioResults) {
  // The displays are built in the order of scenes, one for one, so that a mismatch's display index
  // also finds its scene here.
  const std::vector<SceneShown> scenes = ScenesOf(ioResults);
  std::vector<SceneDisplay> displays;
  for (const SceneShown& scene : scenes) {
    SceneDisplay display{scene.name, {}, {}};
    for (const std::string* uuid : scene.shown) display.shown.push_back(*uuid);
    for (const std::string* uuid : scene.hidden) display.hidden.push_back(*uuid);
    displays.push_back(std::move(display));
  }
  const Scenario& scenario = ioResults.scenario;
  // Play objects by uuid, to turn the uuid of a mismatch into an object index. Should a uuid occur
  // twice, emplace keeps the first object.
  std::unordered_map<std::string, uint32_t> objects;
  for (uint32_t i = 0; i < scenario.playObjects.size(); ++i)
    objects.emplace(UuidOf(scenario, scenario.playObjects[i]), i);
  for (TruthMismatch& line : TruthMismatchesAbout(iTruth, displays)) {
    MismatchAbout about;
    // A display index past the end belongs to no scene and leaves the step at kRun.
    if (line.display < scenes.size()) about.step = scenes[line.display].step;
    auto found = objects.find(line.uuid);
    if (found != objects.end()) about.object = found->second;
    // mismatches and mismatchAbout are parallel: whatever adds to one must add to the other, or
    // later texts are paired with the wrong place.
    ioResults.mismatches.push_back(std::move(line.text));
    ioResults.mismatchAbout.push_back(about);
  }
}

// What the document's "model" gives of the file.
ModelFacts FactsOf(const ModelTruth& iTruth) {
  ModelFacts facts;
  facts.cameras = iTruth.cameras;
  facts.camerasWithoutView = iTruth.camerasWithoutView;
  for (const ViewTruth& view : iTruth.views)
    facts.views.push_back({view.name, view.entity, view.counted});
  facts.annotationsCounted = iTruth.annotationsCounted;
  return facts;
}

}  // namespace

// Collects the annotations that were asked about in each display, leaving out sets. Uuids are kept
// by address, so the scenario must outlive the list. SceneShown::step is the index into the
// results' steps, not into the play.
std::vector<SceneShown> ScenesOf(const PlayResults& iResults) {
  const Scenario& scenario = iResults.scenario;
  std::vector<SceneShown> scenes;
  for (std::size_t e = 0; e < iResults.steps.size(); ++e) {
    const StepResult& step = iResults.steps[e];
    if (step.kind != StepKind::Apply && step.kind != StepKind::Display) continue;
    scenes.push_back({scenario.play[step.step].name, e, {}, {}});
    for (uint32_t i = 0; i < step.shownGot.size(); ++i)
      if (step.shownGot[i] != kNotAsked && !scenario.playObjects[i].IsSet())
        scenes.back().Add(step.GotShown(i), &UuidOf(scenario, scenario.playObjects[i]));
  }
  return scenes;
}

std::string PlayResults::StepTitle(std::size_t iEntry) const {
  // SIZE_MAX is what reportSteps holds for a report outside every step's range.
  // MismatchAbout::kRun has the same value but means the run as a whole, so a caller has to tell
  // the two apart before asking for a title.
  if (iEntry == SIZE_MAX) return "load";
  // Entry 0 is the opening enumeration and has no play step behind it, so it must be handled
  // before steps[iEntry].step is used as an index.
  if (iEntry == 0) return "step 1 (enumerate)";
  const PlayStep& step = scenario.play[steps[iEntry].step];
  std::string title = "step " + std::to_string(iEntry + 1) + " (" + StepKey(step.kind);
  switch (step.kind) {
    case StepKind::Capture:
    case StepKind::Apply:
    case StepKind::Display:
      title += " \"" + step.name + "\"";
      break;
    case StepKind::Hide:
    case StepKind::Show:
    case StepKind::Enable:
    case StepKind::Disable:
    case StepKind::Remove:
    case StepKind::AddAnnotation:
    case StepKind::AddSet:
      title += " " + step.uuid;
      break;
    case StepKind::AddInstance:
    case StepKind::RemoveInstance:
      title += " " + step.product + "/" + step.name;
      break;
    case StepKind::ShowOnly:
      title += " " + std::to_string(step.listed.size()) +
               (step.listed.size() == 1 ? " annotation" : " annotations");
      break;
    case StepKind::Enumerate:
      break;
  }
  return title + ")";
}

std::string PlayResults::Subject(uint32_t iObject) const {
  const ObjectId& id = scenario.playObjects[iObject];
  const Named& named = NamedOf(scenario, id);
  return scenario.representations[id.rep].name + " / " + named.Alias() + " (" + named.uuid + ")";
}

// Walks the steps and records each difference between the Due and Got halves of a StepResult, then
// adds the mismatches of the whole run and those against the model's truth. Reports are assigned
// to steps and the summary is filled last. The result keeps references to iRun, iScenario, iSteps
// and iSeen, which must outlive it.
PlayResults ComparePlay(const RunInfo& iRun, const Scenario& iScenario,
                        const std::vector<StepResult>& iSteps, const PlaySeen& iSeen,
                        const ModelTruth* iTruth) {
  PlayResults results{iRun, iScenario, iSteps, iSeen, !iRun.trace && iScenario.reportsDue,
                      {},   {},        {},     {},    {}};
  std::vector<std::string>& out = results.mismatches;
  // Each mismatch is kept with its step and the object it names, if any.
  auto push = [&](std::string iText, MismatchAbout iAbout) {
    out.push_back(std::move(iText));
    results.mismatchAbout.push_back(iAbout);
  };
  for (std::size_t e = 0; e < iSteps.size(); ++e) {
    const StepResult& step = iSteps[e];
    const std::string title = results.StepTitle(e);
    auto add = [&](const std::string& iText, uint32_t iObject = MismatchAbout::kNoObject) {
      push(title + ": " + iText, {e, iObject});
    };
    // Adds a mismatch only when the two numbers differ, so callers can pass every pair.
    auto number = [&](const std::string& iWhat, long iDue, long iGot,
                      uint32_t iObject = MismatchAbout::kNoObject) {
      if (iDue != iGot)
        add(iWhat + ": expected " + std::to_string(iDue) + ", got " + std::to_string(iGot),
            iObject);
    };

    // The longer list sets the row count, so missing and surplus entries both show. Order counts:
    // due A, B, C and given A, C yields position 2 (expected B, got C) and position 3 (expected C,
    // got nothing).
    const std::size_t rows = std::max(step.enumerationDue.size(), step.enumerationGot.size());
    for (std::size_t i = 0; i < rows; ++i) {
      const bool due = i < step.enumerationDue.size();
      const bool got = i < step.enumerationGot.size();
      const std::string dueName = due ? RepName(iScenario, step, i, true) : std::string();
      const std::string gotName = got ? RepName(iScenario, step, i, false) : std::string();
      if (due != got || dueName != gotName)
        add("position " + std::to_string(i + 1) + ": expected " +
            (due ? Quote(dueName) : "nothing") + ", got " + (got ? Quote(gotName) : "nothing"));
    }

    const char* call = step.kind == StepKind::Capture ? "Grab" : "Update";
    for (const CallResult& made : step.calls) {
      // Three cases are reported: a due call with another result, a due call that was not made,
      // and a call that was not due. A due call with the right result adds nothing.
      if (made.isDue && made.made && made.due != made.got)
        add(std::string(call) + " of " + made.object + ": expected " + Quote(ResultName(made.due)) +
            ", got " + Quote(ResultName(made.got)));
      else if (made.isDue && !made.made)
        add(std::string(call) + " of " + made.object + ": expected " + Quote(ResultName(made.due)) +
            ", got no call");
      else if (!made.isDue)
        add(std::string(call) + " of " + made.object + ": expected no call, got " +
            Quote(ResultName(made.got)));
    }

    // An object out of the product is due -1, so a code given for it shows up as a mismatch.
    // Comparing before the call to number avoids building Subject's text for objects that match.
    for (uint32_t i = 0; i < step.codeDue.size() && i < step.codeGot.size(); ++i)
      if (step.codeDue[i] != step.codeGot[i])
        number("code of " + results.Subject(i), step.codeDue[i], step.codeGot[i], i);
    for (const Stray& stray : step.strays)
      add(iScenario.representations[stray.rep].name + ": property " + stray.property +
          " recorded for no object of the representation");

    // Bit 0 is enable and bit 1 is visu, each reported by itself: due 3 and got 1 gives only the
    // visu line, expected 1, got 0. sets[s] is the play object that both flag lists describe at s.
    for (std::size_t s = 0; s < step.sets.size() && s < step.flagsGot.size(); ++s) {
      if (step.flagsDue[s] == step.flagsGot[s]) continue;
      const std::string subject = "set flags of " + results.Subject(step.sets[s]);
      number(subject + " enable", step.flagsDue[s] & 1, step.flagsGot[s] & 1, step.sets[s]);
      number(subject + " visu", (step.flagsDue[s] >> 1) & 1, (step.flagsGot[s] >> 1) & 1,
             step.sets[s]);
    }
    // The owners of both maps are joined, so that one found on a single side is still compared,
    // its absence counting as 0. Due A: 2 and got B: 1 gives two mismatches, one for A and one for
    // B.
    std::set<std::string> owners;
    for (const auto& entry : step.notificationsDue) owners.insert(entry.first);
    for (const auto& entry : step.notificationsGot) owners.insert(entry.first);
    for (const std::string& owner : owners) {
      auto want = step.notificationsDue.find(owner);
      auto got = step.notificationsGot.find(owner);
      number("notifications of " + owner, want != step.notificationsDue.end() ? want->second : 0,
             got != step.notificationsGot.end() ? got->second : 0);
    }

    // Packed values are compared first and unpacked only for the message. kNotAsked is no
    // attribute value and must not reach Unpack; it is what a removed object is due, so a query
    // for one is a mismatch.
    for (uint32_t i = 0; i < step.shownDue.size() && i < step.shownGot.size(); ++i) {
      if (step.shownDue[i] == step.shownGot[i]) continue;
      const bool dueAsked = step.shownDue[i] != kNotAsked;
      const bool gotAsked = step.shownGot[i] != kNotAsked;
      add("attribute of " + results.Subject(i) + ": expected " +
              (dueAsked ? ShownText(Unpack(step.shownDue[i])) : "no query") + ", got " +
              (gotAsked ? ShownText(step.GotShown(i)) : "no query"),
          i);
    }
    // Objects since removed keep the code their scene recorded; kept.due is that code.
    for (const StepResult::Kept& kept : step.kept)
      number("record of removed " + results.Subject(kept.object), kept.due, kept.got, kept.object);

    if (results.reportsCompared)
      number("failure reports", static_cast<long>(step.reportsDue),
             static_cast<long>(step.reportsGot));
  }

  // The mismatches from here to the faults concern no step or object, hence the empty
  // MismatchAbout, which stays at kRun and kNoObject.
  if (!iSeen.balanced)
    push("references: objects of the scenario still referenced or over-released", {});
  for (const std::string& violation : iSeen.violations)
    push("contract violation: " + violation, {});
  for (std::size_t f = 0; f < iRun.faults.size(); ++f)
    if (f < iSeen.faultFired.size() && !iSeen.faultFired[f])
      push("fault " + iRun.faults[f] + ": never fired (no such call was made)", {});

  // Must come before the summary, as it appends to the mismatches counted there.
  if (iTruth != nullptr) {
    HoldToTheTruth(*iTruth, results);
    results.model = FactsOf(*iTruth);
  }

  // Each report belongs to the step whose range holds it; none before the first: the load.
  results.reportSteps.assign(iRun.reports.size(), SIZE_MAX);
  // With firstReport 2 and reportsGot 3, reports 2, 3 and 4 go to step e. Reports in no range keep
  // SIZE_MAX.
  for (std::size_t e = 0; e < iSteps.size(); ++e)
    for (std::size_t r = iSteps[e].firstReport;
         r < iSteps[e].firstReport + iSteps[e].reportsGot && r < iRun.reports.size(); ++r)
      results.reportSteps[r] = e;

  // The summary counts the representations the module gave in the last enumeration, which is entry
  // 0 unless the play enumerates again. iSteps must therefore not be empty; ComputeDue gives one
  // entry more than the play has steps.
  std::size_t last = 0;
  for (std::size_t e = 0; e < iSteps.size(); ++e)
    if (iSteps[e].kind == StepKind::Enumerate) last = e;
  results.summary.representations = iSteps[last].enumerationGot.size();
  results.summary.sets = CountSets(iScenario);
  results.summary.annotations = CountAnnotations(iScenario);
  results.summary.properties = iSeen.properties;
  results.summary.mismatches = out.size();
  results.summary.failureReports = iRun.reports.size();
  return results;
}

}  // namespace qovscene
