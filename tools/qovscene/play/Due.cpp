// What a play is due to give, step by step, from the scenario's own description of the
// product, its sets and its steps. Nothing here looks at a host object or at what the module
// produced. The product structure is followed as the edits leave it (Structure); the display
// status of every object and the codes each scene recorded are kept here.
#include <algorithm>

#include "Due.h"
#include "scenario/Structure.h"

namespace qovscene {

namespace {

// The failure reports of a representation lookup that cannot give the one representation
// instance of an instance-way representation placed more (or less) than once: the lookup's
// own, and discovery's after it.
constexpr std::size_t kLookupReports = 2;
// Then the one of whoever asked: the enumeration's, or the guarded discovery's and the
// grabber's or updater's two.
constexpr std::size_t kEnumerationLookupReports = kLookupReports + 1;
constexpr std::size_t kCallLookupReports = kLookupReports + 3;
// An apply that finds no set loads one; the host has none to load: the loading's report, the
// guarded loading's, the apply's and the updater's.
constexpr std::size_t kLoadingReports = 4;

enum : uint8_t { kLive = 1, kShown = 2, kEnable = 4, kVisu = 8 };

struct SceneDue {
  std::vector<uint32_t> reps;     // captured, in the enumeration's order
  std::vector<bool> hasOverload;  // by representation
  std::vector<uint8_t> codes;     // by play object: 0 none, 1 to 3
};

class DuePlay {
 public:
  explicit DuePlay(const Scenario& iScenario)
      : m_Scenario(iScenario),
        m_Structure(iScenario),
        m_State(iScenario.playObjects.size(), 0),
        m_SetObject(SetObjects(iScenario)),
        m_ByRep(iScenario.representations.size()),
        m_Scenes(iScenario.scenes.size()) {
    for (uint32_t i = 0; i < iScenario.treeObjects; ++i) Add(i);
  }

  std::vector<StepResult> Run() {
    std::vector<StepResult> steps(m_Scenario.play.size() + 1);
    Enumerate(steps[0]);
    for (std::size_t s = 0; s < m_Scenario.play.size(); ++s) {
      StepResult& result = steps[s + 1];
      const PlayStep& step = m_Scenario.play[s];
      result.kind = step.kind;
      result.step = s;
      switch (step.kind) {
        case StepKind::Enumerate:
          Enumerate(result);
          break;
        case StepKind::Capture:
          Capture(result, m_Scenes[step.scene]);
          break;
        case StepKind::Apply:
          Apply(result, m_Scenes[step.scene]);
          Display(result, m_Scenes[step.scene]);
          break;
        case StepKind::Display:
          Display(result, m_Scenes[step.scene]);
          break;
        case StepKind::Hide:
        case StepKind::Show:
          m_State[step.object] =
              static_cast<uint8_t>(step.kind == StepKind::Show ? m_State[step.object] | kShown
                                                               : m_State[step.object] & ~kShown);
          break;
        case StepKind::ShowOnly:
          ShowOnly(step.listed);
          break;
        case StepKind::Enable:
        case StepKind::Disable:
          m_State[step.object] = static_cast<uint8_t>(
              step.kind == StepKind::Enable ? m_State[step.object] | kEnable | kVisu
                                            : m_State[step.object] & ~(kEnable | kVisu));
          break;
        case StepKind::AddAnnotation:
        case StepKind::AddSet:
          for (uint32_t i = step.object; i < step.object + step.added; ++i) Add(i);
          break;
        case StepKind::AddInstance:
          m_Structure.Apply(step);
          break;
        case StepKind::Remove:
        case StepKind::RemoveInstance:
          for (uint32_t object : step.removed) m_State[object] &= static_cast<uint8_t>(~kLive);
          m_Structure.Apply(step);
          break;
      }
    }
    return steps;
  }

 private:
  void Add(uint32_t iObject) {
    const ObjectId& id = m_Scenario.playObjects[iObject];
    const Set& set = SetOf(m_Scenario, id);
    const bool shown = id.IsSet() ? set.shown : set.members[id.list][id.member].shown;
    m_State[iObject] = static_cast<uint8_t>(kLive | (shown ? kShown : 0) |
                                            (set.enable ? kEnable : 0) | (set.visu ? kVisu : 0));
    m_ByRep[id.rep].push_back(iObject);
  }
  bool Live(uint32_t iObject) const { return (m_State[iObject] & kLive) != 0; }

  // Every annotation in the product shown when listed, hidden when not; sets as they are.
  void ShowOnly(const std::vector<uint32_t>& iListed) {
    std::vector<bool> listed(m_State.size(), false);
    for (uint32_t object : iListed) listed[object] = true;
    for (uint32_t i = 0; i < m_State.size(); ++i)
      if (Live(i) && !m_Scenario.playObjects[i].IsSet())
        m_State[i] = static_cast<uint8_t>(listed[i] ? m_State[i] | kShown : m_State[i] & ~kShown);
  }

  // An instance-way representation is looked up through its one representation instance.
  bool LookupFails(uint32_t iRep) const {
    return m_Scenario.representations[iRep].way == SetWay::Instance &&
           m_Structure.Aggregations(iRep) != 1;
  }
  bool HasLiveSet(uint32_t iRep) const {
    for (uint32_t object : m_ByRep[iRep])
      if (Live(object) && m_Scenario.playObjects[object].IsSet()) return true;
    return false;
  }

  // The visibility code of an object: 1 when its set is not enabled (both flags needed), else
  // 2 when it is shown and 3 when it is hidden.
  int CodeOf(uint32_t iObject) const {
    const uint8_t set = m_State[m_SetObject[iObject]];
    if ((set & kEnable) == 0 || (set & kVisu) == 0) return 1;
    return (m_State[iObject] & kShown) != 0 ? 2 : 3;
  }

  void Enumerate(StepResult& oResult) {
    const Structure::Walked walked = m_Structure.Walk(m_Scenario);
    oResult.reportsDue += walked.productChildren;
    m_Enumerated.clear();
    for (uint32_t rep : walked.reps) {
      if (LookupFails(rep)) {
        oResult.reportsDue += kEnumerationLookupReports;
        continue;
      }
      if (HasLiveSet(rep)) m_Enumerated.push_back(rep);
    }
    oResult.enumerationDue = m_Enumerated;
  }

  void Capture(StepResult& oResult, SceneDue& ioScene) {
    ioScene.reps = m_Enumerated;
    ioScene.hasOverload.assign(m_Scenario.representations.size(), false);
    ioScene.codes.assign(m_Scenario.playObjects.size(), 0);
    for (uint32_t rep : ioScene.reps) {
      ioScene.hasOverload[rep] = true;
      CallResult call{m_Scenario.representations[rep].name, S_OK, S_OK, true, false};
      if (LookupFails(rep)) {
        call.due = E_UNEXPECTED;
        oResult.reportsDue += kCallLookupReports;
      } else {
        for (uint32_t object : m_ByRep[rep])
          if (Live(object)) ioScene.codes[object] = static_cast<uint8_t>(CodeOf(object));
      }
      oResult.calls.push_back(call);
    }
    oResult.codeDue.resize(m_Scenario.playObjects.size());
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i)
      oResult.codeDue[i] = Live(i) ? static_cast<int8_t>(ioScene.codes[i]) : int8_t{-1};
  }

  void Apply(StepResult& oResult, const SceneDue& iScene) {
    for (uint32_t rep : iScene.reps) {
      CallResult call{m_Scenario.representations[rep].name, S_OK, S_OK, true, false};
      if (LookupFails(rep)) {
        call.due = E_UNEXPECTED;
        oResult.reportsDue += kCallLookupReports;
      } else if (!HasLiveSet(rep)) {
        // Nothing found: the apply loads the set of the one instance or occurrence, and the
        // host has none to give.
        call.due = E_UNEXPECTED;
        std::size_t places = 1;
        if (m_Scenario.representations[rep].way == SetWay::Occurrence) {
          places = 0;
          for (std::size_t o = 0; o < m_Scenario.occurrences.size(); ++o)
            if (m_Structure.Live(o) && m_Scenario.occurrences[o].isRepresentation &&
                m_Scenario.occurrences[o].target == rep)
              ++places;
        }
        oResult.reportsDue += places == 1 ? kLoadingReports : kLoadingReports + 1;
      } else {
        for (uint32_t object : m_ByRep[rep]) {
          const ObjectId& id = m_Scenario.playObjects[object];
          if (!Live(object) || !id.IsSet()) continue;
          const int code = iScene.codes[object];
          const bool on = code == 2 || code == 3;
          m_State[object] = static_cast<uint8_t>(on ? m_State[object] | kEnable | kVisu
                                                    : m_State[object] & ~(kEnable | kVisu));
          ++oResult.notificationsDue[OwnerLabel(m_Scenario, id.rep, id.set)];
        }
      }
      oResult.calls.push_back(call);
    }
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
      if (!Live(i) || !m_Scenario.playObjects[i].IsSet()) continue;
      oResult.sets.push_back(i);
      oResult.flagsDue.push_back(static_cast<uint8_t>(((m_State[i] & kEnable) != 0 ? 1 : 0) |
                                                      ((m_State[i] & kVisu) != 0 ? 2 : 0)));
    }
  }

  void Display(StepResult& oResult, const SceneDue& iScene) {
    oResult.shownDue.resize(m_Scenario.playObjects.size());
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
      const ObjectId& id = m_Scenario.playObjects[i];
      if (!Live(i)) {
        oResult.shownDue[i] = kNotAsked;
        // A removed object's record stays in the scene.
        if (iScene.codes[i] != 0) oResult.kept.push_back({i, iScene.codes[i], 0});
        continue;
      }
      const int current = (m_State[i] & kShown) != 0 ? 0 : 1;
      oResult.shownDue[i] =
          Pack(ShownUnder(id.IsSet(), iScene.hasOverload[id.rep], iScene.codes[i], current));
    }
  }

  const Scenario& m_Scenario;
  Structure m_Structure;
  std::vector<uint8_t> m_State;       // by play object
  std::vector<uint32_t> m_SetObject;  // by play object: its set's
  std::vector<std::vector<uint32_t>> m_ByRep;
  std::vector<SceneDue> m_Scenes;
  std::vector<uint32_t> m_Enumerated;  // the last enumeration
};

}  // namespace

// The show attribute the display filter gives: the values start from the object's own
// attribute, and the code recorded under the scene overrides it where it applies.
Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent) {
  if (!iHasOverload) return {E_FAIL, true, iCurrent};
  if (iIsSet) return {S_OK, true, iCode == 2 || iCode == 3 ? 0 : iCurrent};
  if (iCode == 1 || iCode == 2) return {S_OK, true, 0};
  if (iCode == 3) return {S_OK, true, 1};
  return {S_OK, true, iCurrent};
}

std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet) {
  const Representation& rep = iScenario.representations[iRep];
  const Set& set = rep.sets[iSet];
  if (set.owner == Owner::Representation) return rep.name;
  if (rep.way == SetWay::Occurrence) return set.at;
  return rep.instanceName;
}

std::vector<StepResult> ComputeDue(const Scenario& iScenario) { return DuePlay(iScenario).Run(); }

}  // namespace qovscene
