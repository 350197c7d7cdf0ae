// Playing a play in the stand-in host: one loop runs the steps, each through the host's scene
// framework and display, and the edits change the product in the host between them. What each step
// gives is copied into the step's "got" fields before the next one runs.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "QOVSimWorld.h"
#include "Steps.h"
#include "World.h"

namespace qovscene {

namespace {

// Holds the host's world for one play and maps the scenario's indices to host nodes. Build must
// come first, then Run, then Teardown. An object keeps its index and its node pointer after
// removal; m_Live alone tells whether it is in the product, and Kept needs the old entries to find
// what scenes still record.
class Player {
 public:
  Player(const Scenario& iScenario, const Filters& iFilters, Probe* iProbe, PlaySeen& oSeen)
      : m_Scenario(iScenario),
        m_Display(iFilters.get, iFilters.set),
        m_Probe(iProbe),
        m_Seen(oSeen),
        m_Live(iScenario.playObjects.size(), 0),
        m_Objects(iScenario.playObjects.size(), nullptr),
        m_Sites(iScenario.playObjects.size(), nullptr),
        m_SetObject(SetObjects(iScenario)),
        m_Scenes(iScenario.scenes.size()) {}

  void Build() {
    const HostStep step(m_Probe, "build");
    m_World = std::make_unique<qovsim::World>();
    // The play objects of the starting product come first in playObjects; those that later steps
    // add follow from index treeObjects on, and keep a null node until Add makes one.
    const std::vector<ObjectId> tree(
        m_Scenario.playObjects.begin(),
        m_Scenario.playObjects.begin() + static_cast<std::ptrdiff_t>(m_Scenario.treeObjects));
    m_Built.objects.reserve(tree.size());
    // The qualified name is needed, since inside the class plain Build means this method.
    qovscene::Build(*m_World, m_Scenario, tree, m_Built);
    m_Occurrences = m_Built.occurrences;
    for (uint32_t i = 0; i < m_Scenario.treeObjects; ++i) {
      m_Objects[i] = m_Built.objects[i];
      m_Live[i] = 1;
      const ObjectId& id = m_Scenario.playObjects[i];
      // A set's site is the node that stores it: the representation's instance or an occurrence,
      // depending on the set way. Remove detaches the set through this pointer. Annotations have
      // no site here.
      if (id.IsSet())
        m_Sites[i] = m_Scenario.representations[id.rep].way == SetWay::Instance
                         ? static_cast<qovsim::Node*>(m_Built.repInstances[id.rep])
                         : m_Built.occurrences[SetOf(m_Scenario, id).site];
    }
    // Representation instances and product instances share one map, keyed by the parent product's
    // index and the child's name, so a name must be unique across both kinds under one parent.
    for (std::size_t p = 0; p < m_Scenario.products.size(); ++p) {
      const Product& product = m_Scenario.products[p];
      for (std::size_t c = 0; c < product.representations.size(); ++c)
        m_Children[{p, product.representations[c].name}] = m_Built.products[p]->repInstances[c];
      for (std::size_t c = 0; c < product.instances.size(); ++c)
        m_Children[{p, product.instances[c].name}] = m_Built.products[p]->instances[c];
    }
    for (std::size_t r = 0; r < m_Built.reps.size(); ++r)
      m_RepIndex[m_Built.reps[r]] = static_cast<long>(r);
  }

  // ioSteps needs one entry more than the play: entry 0 is the first enumeration, and play step s
  // writes to entry s + 1.
  void Run(std::vector<StepResult>& ioSteps) {
    Enumerate(ioSteps[0]);
    for (std::size_t s = 0; s < m_Scenario.play.size(); ++s) {
      StepResult& result = ioSteps[s + 1];
      const PlayStep& step = m_Scenario.play[s];
      result.firstReport = qovsim::Reports::Size();
      switch (step.kind) {
        case StepKind::Enumerate:
          Enumerate(result);
          break;
        case StepKind::Capture:
          Capture(result, step);
          break;
        case StepKind::Apply:
          Apply(result, m_Scenes[step.scene]);
          // DisplayFrom may take several steps at once, so s moves to the last of them. If steps 4
          // to 6 are displayed together, it returns 6 and the loop goes on with 7.
          s = DisplayFrom(s, ioSteps);
          break;
        case StepKind::Display:
          s = DisplayFrom(s, ioSteps);
          break;
        case StepKind::Hide:
        case StepKind::Show:
          m_Objects[step.object]->show =
              step.kind == StepKind::Show ? QOVShowAttributShow : QOVShowAttributNoShow;
          break;
        case StepKind::ShowOnly:
          ShowOnly(step.listed);
          break;
        case StepKind::Enable:
        case StepKind::Disable: {
          // Both flags get the same value, so the step's object must be a set.
          const unsigned char on = step.kind == StepKind::Enable ? 1 : 0;
          m_Objects[step.object]->SetOf()->enable = on;
          m_Objects[step.object]->SetOf()->visu = on;
          break;
        }
        case StepKind::AddAnnotation:
        case StepKind::AddSet:
          Add(step);
          break;
        case StepKind::AddInstance:
          AddInstance(step);
          break;
        case StepKind::Remove:
          Remove(step);
          break;
        case StepKind::RemoveInstance:
          // The instance is unlinked first, then its objects are marked as gone. Remove still
          // writes to the sites of those sets, which works because RemoveInstance unlinks nodes
          // without deleting them.
          RemoveInstance(step);
          Remove(step);
          break;
      }
      // Read again through s, which a joint display may have moved: the closing count goes to the
      // last step of the group, not to the one the switch started with.
      StepResult& last = ioSteps[s + 1];
      last.reportsGot = qovsim::Reports::Size() - last.firstReport;
    }
  }

  void Teardown() {
    // The current scene is let go while the world still exists, before the reset destroys it.
    m_World->SetCurrentState(nullptr);
    const HostStep step(m_Probe, "teardown");
    m_World.reset();
  }

 private:
  void Enumerate(StepResult& oResult) {
    oResult.firstReport = qovsim::Reports::Size();
    std::vector<QOVBaseUnknown_var> handles;
    {
      const HostStep step(m_Probe, "enumerate");
      handles = qovsim::SceneFramework::Enumerate(*m_Built.root);
    }
    // Kept for the next Capture, which works on the representations of the latest enumeration. A
    // handle without a node is left out here but still gets its -1 and label in the results.
    m_Enumerated.clear();
    for (const QOVBaseUnknown_var& handle : handles) {
      qovsim::Node* node = qovsim::NodeOf(static_cast<QOVBaseUnknown*>(handle));
      auto found = node != nullptr ? m_RepIndex.find(node) : m_RepIndex.end();
      oResult.enumerationGot.push_back(found != m_RepIndex.end() ? found->second : -1);
      oResult.enumerationLabels.push_back(
          found != m_RepIndex.end() ? std::string()
                                    : qovsim::LabelOf(static_cast<QOVBaseUnknown*>(handle)));
      if (node != nullptr) m_Enumerated.push_back(node);
    }
    oResult.reportsGot = qovsim::Reports::Size() - oResult.firstReport;
  }

  // The calls the framework made, beside the ones due, position by position.
  static void Calls(const std::vector<qovsim::SceneFramework::Step>& iSteps, StepResult& oResult) {
    // After round i, entry i describes the call made at position i. Due A, B and made X, A, B: X
    // does not match A and is inserted before it, then A and B match at positions 1 and 2. A due
    // call that finds no partner keeps made false.
    for (std::size_t i = 0; i < iSteps.size(); ++i) {
      if (i < oResult.calls.size() && oResult.calls[i].isDue &&
          oResult.calls[i].object == iSteps[i].object) {
        oResult.calls[i].got = iSteps[i].result;
        oResult.calls[i].made = true;
        continue;
      }
      const CallResult made{iSteps[i].object, S_OK, iSteps[i].result, false, true};
      oResult.calls.insert(
          oResult.calls.begin() + static_cast<std::ptrdiff_t>(std::min(i, oResult.calls.size())),
          made);
    }
  }

  // The state is null until Capture fills it, so a scene must be captured before a step applies or
  // displays it.
  struct Scene {
    qovsim::SceneState* state = nullptr;
    std::vector<qovsim::Node*> reps;
  };

  void Capture(StepResult& oResult, const PlayStep& iStep) {
    Scene& scene = m_Scenes[iStep.scene];
    scene.state = &m_World->AddState(iStep.name);
    // A copy, so that a later Apply goes through the representations known at capture, even if the
    // product was enumerated again since.
    scene.reps = m_Enumerated;
    m_World->SetCurrentState(scene.state);
    {
      const HostStep step(m_Probe, "capture");
      Calls(qovsim::SceneFramework::Capture(*scene.state, scene.reps), oResult);
    }
    // The code of every object in the product, and the properties that name none of them.
    oResult.codeGot.assign(m_Scenario.playObjects.size(), -1);
    // Only objects in the product are grouped, so a property recorded for a removed object matches
    // nothing below and ends up among the strays.
    std::vector<std::vector<uint32_t>> byRep(m_Built.reps.size());
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i)
      if (m_Live[i] != 0) byRep[m_Scenario.playObjects[i].rep].push_back(i);
    for (uint32_t r = 0; r < m_Built.reps.size(); ++r) {
      const qovsim::Overload* overload = scene.state->Find(m_Built.reps[r]);
      std::size_t named = 0;
      for (uint32_t i : byRep[r]) {
        const qovsim::Property* property =
            overload != nullptr ? overload->Find(UuidOf(m_Scenario, m_Scenario.playObjects[i]))
                                : nullptr;
        // 0 stands for no property, which keeps it apart from the -1 of objects outside the
        // product.
        oResult.codeGot[i] = static_cast<int8_t>(property != nullptr ? property->Code() : 0);
        named += property != nullptr ? 1 : 0;
      }
      if (overload == nullptr) continue;
      m_Seen.properties += overload->PropertyCount();
      // When the objects account for every property there can be no stray, and the slower search
      // is skipped. With 5 properties and 4 named, the search finds the fifth.
      if (named == overload->PropertyCount()) continue;
      for (const auto& property : overload->Codes()) {
        bool known = false;
        for (uint32_t i : byRep[r])
          known = known || UuidOf(m_Scenario, m_Scenario.playObjects[i]) == property.first;
        if (!known) oResult.strays.push_back({r, property.first, property.second});
      }
    }
  }

  void Apply(StepResult& oResult, const Scene& iScene) {
    // Notifications gather in the world, so earlier ones are dropped to count this step's alone.
    m_World->ClearNotifications();
    m_World->SetCurrentState(iScene.state);
    {
      const HostStep step(m_Probe, "apply");
      Calls(qovsim::SceneFramework::Apply(*iScene.state, iScene.reps), oResult);
    }
    // Flags are appended in play object order for the sets in the product, with no index of their
    // own. A set with enable on and visu off gives 1, one with both on gives 3.
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
      if (m_Live[i] == 0 || !m_Scenario.playObjects[i].IsSet()) continue;
      const qovsim::LightSet& set = *m_Objects[i]->SetOf();
      oResult.flagsGot.push_back(
          static_cast<uint8_t>((set.enable != 0 ? 1 : 0) | (set.visu != 0 ? 2 : 0)));
    }
    for (const qovsim::Notification& notification : m_World->Notifications())
      ++oResult.notificationsGot[notification.target];
  }

  // The display of step iFirst and of the display steps asked together with it, object by
  // object: each object under every one of their scenes in turn. The first step keeps the
  // reports written before the display; the display's own belong to the last one. Returns the
  // last one's index.
  std::size_t DisplayFrom(std::size_t iFirst, std::vector<StepResult>& ioSteps) {
    // The last step of the play must not ask to be displayed with a next one, as nothing else
    // bounds this search.
    std::size_t last = iFirst;
    while (m_Scenario.play[last].displayWithNext) ++last;
    // For a group, the first step's count is closed here and the others start at the present size.
    // Run later closes the last one, so steps in between keep a count of 0. A single step needs
    // none of this, as Run closes it.
    if (last != iFirst) {
      StepResult& first = ioSteps[iFirst + 1];
      first.reportsGot = qovsim::Reports::Size() - first.firstReport;
      for (std::size_t s = iFirst + 1; s <= last; ++s)
        ioSteps[s + 1].firstReport = qovsim::Reports::Size();
    }
    for (std::size_t s = iFirst; s <= last; ++s)
      ioSteps[s + 1].shownGot.assign(m_Scenario.playObjects.size(), kNotAsked);
    {
      const HostStep step(m_Probe, "display");
      for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
        if (m_Live[i] == 0) continue;
        for (std::size_t s = iFirst; s <= last; ++s) {
          StepResult& result = ioSteps[s + 1];
          const Shown shown =
              m_Display.ShowOf(*m_Objects[i], *m_Scenes[m_Scenario.play[s].scene].state);
          result.shownGot[i] = Pack(shown);
          // GotShown looks up the full value whenever the byte is kOdd, so it has to be stored
          // along with it.
          if (result.shownGot[i] == kOdd) result.oddGot[i] = shown;
        }
      }
    }
    for (std::size_t s = iFirst; s <= last; ++s)
      Kept(ioSteps[s + 1], m_Scenes[m_Scenario.play[s].scene]);
    return last;
  }

  // The records the scene keeps for removed objects, merged with the ones due.
  void Kept(StepResult& ioResult, const Scene& iScene) const {
    // The due entries must be in ascending object order: one cursor walks them beside the object
    // loop, and an entry out of order would hold up those behind it.
    std::vector<StepResult::Kept> kept;
    std::size_t due = 0;
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
      const bool isDue = due < ioResult.kept.size() && ioResult.kept[due].object == i;
      int got = 0;
      // Not live but with a node means removed; an object still to be added has no node yet.
      if (m_Live[i] == 0 && m_Objects[i] != nullptr) {
        const ObjectId& id = m_Scenario.playObjects[i];
        const qovsim::Overload* overload = iScene.state->Find(m_Built.reps[id.rep]);
        const qovsim::Property* property =
            overload != nullptr ? overload->Find(UuidOf(m_Scenario, id)) : nullptr;
        got = property != nullptr ? property->Code() : 0;
      }
      // Either side is enough for an entry. Code 2 due for object 7 and nothing found gives {7, 2,
      // 0}; code 1 found for object 9 and nothing due gives {9, 0, 1}.
      if (isDue || got != 0) kept.push_back({i, isDue ? ioResult.kept[due].due : 0, got});
      if (isDue) ++due;
    }
    ioResult.kept = std::move(kept);
  }

  // Every annotation in the product shown when listed, hidden when not; sets as they are.
  void ShowOnly(const std::vector<uint32_t>& iListed) {
    std::vector<bool> listed(m_Objects.size(), false);
    for (uint32_t object : iListed) listed[object] = true;
    for (uint32_t i = 0; i < m_Objects.size(); ++i)
      if (m_Live[i] != 0 && !m_Scenario.playObjects[i].IsSet())
        m_Objects[i]->show = listed[i] ? QOVShowAttributShow : QOVShowAttributNoShow;
  }

  void Add(const PlayStep& iStep) {
    const HostStep step(m_Probe, "edit");
    // When a set arrives together with its annotations, it must have the lower index: an
    // annotation is added to its set's node, which has to exist by then.
    for (uint32_t i = iStep.object; i < iStep.object + iStep.added; ++i) {
      const ObjectId& id = m_Scenario.playObjects[i];
      const Set& set = SetOf(m_Scenario, id);
      m_Live[i] = 1;
      if (id.IsSet()) {
        qovsim::LightSet& node = m_World->AddSet(set.HasAlias() ? set.Alias() : set.uuid, set.uuid);
        if (!set.HasAlias()) node.SetAlias("");
        node.enable = set.enable ? 1 : 0;
        node.visu = set.visu ? 1 : 0;
        node.show = set.shown ? QOVShowAttributShow : QOVShowAttributNoShow;
        // With the Instance way the child must already be in m_Children, from Build or an earlier
        // AddInstance; at() throws otherwise.
        qovsim::Node* site = m_Scenario.representations[id.rep].way == SetWay::Instance
                                 ? m_Children.at({iStep.parent, iStep.name})
                                 : m_Occurrences[set.site];
        m_World->StoreSet(node, *site);
        node.owner = set.owner == Owner::Representation ? m_Built.reps[id.rep] : site;
        m_Objects[i] = &node;
        m_Sites[i] = site;
        continue;
      }
      const Annotation& annotation = set.members[id.list][id.member];
      qovsim::LightSet& owner = *m_Objects[m_SetObject[i]]->SetOf();
      qovsim::Annotation& node = m_World->AddAnnotation(
          owner, ListName(id.list), annotation.HasAlias() ? annotation.Alias() : annotation.uuid,
          annotation.uuid, annotation.shown ? QOVShowAttributShow : QOVShowAttributNoShow);
      if (!annotation.HasAlias()) node.SetAlias("");
      m_Objects[i] = &node;
    }
  }

  void AddInstance(const PlayStep& iStep) {
    const HostStep step(m_Probe, "edit");
    qovsim::Product& parent = *m_Built.products[iStep.parent];
    qovsim::Node& child =
        iStep.ofRepresentation
            ? static_cast<qovsim::Node&>(
                  m_World->Aggregate(parent, *m_Built.reps[iStep.target], iStep.name))
            : m_World->Instantiate(parent, *m_Built.products[iStep.target], iStep.name);
    m_Children[{iStep.parent, iStep.name}] = &child;
    // Occurrences have fixed indices over the whole scenario, so the table grows to its full size
    // and slots of later additions stay null.
    m_Occurrences.resize(m_Scenario.occurrences.size(), nullptr);
    // Parents must be listed before their children, because each new occurrence hangs under
    // m_Occurrences[above].
    for (const auto& [index, above] : iStep.occurrences) {
      const Occurrence& occurrence = m_Scenario.occurrences[index];
      qovsim::Node& standsFor =
          occurrence.isRepresentation
              ? static_cast<qovsim::Node&>(*m_Built.reps[occurrence.target])
              : static_cast<qovsim::Node&>(*m_Built.products[occurrence.target]);
      qovsim::Occurrence& node =
          m_World->AddOccurrence(m_Occurrences[above], standsFor, occurrence.label);
      if (!occurrence.isRepresentation && !m_Scenario.products[occurrence.target].hasAlias)
        node.SetAlias("");
      m_Occurrences[index] = &node;
    }
  }

  void RemoveInstance(const PlayStep& iStep) {
    const HostStep step(m_Probe, "edit");
    qovsim::Product& parent = *m_Built.products[iStep.parent];
    qovsim::Node* child = m_Children.at({iStep.parent, iStep.name});
    // Frees the name, so that a later step can add another child under it.
    m_Children.erase({iStep.parent, iStep.name});
    if (iStep.ofRepresentation) {
      auto* instance = static_cast<qovsim::RepInstance*>(child);
      parent.repInstances.erase(
          std::find(parent.repInstances.begin(), parent.repInstances.end(), instance));
      // A representation instance is listed twice, under its parent and under the representation
      // it refers to, and must leave both. The iterator form of erase needs the instance to be
      // present.
      auto& ofRep = instance->reference->instances;
      ofRep.erase(std::find(ofRep.begin(), ofRep.end(), instance));
    } else {
      auto* instance = static_cast<qovsim::Instance*>(child);
      parent.instances.erase(std::find(parent.instances.begin(), parent.instances.end(), instance));
    }
    // The occurrences taken off stand for nothing any more, so that no listing finds them.
    for (const auto& [index, above] : iStep.occurrences) {
      std::vector<qovsim::Occurrence*>& siblings = m_Occurrences[above]->children;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), m_Occurrences[index]),
                     siblings.end());
      m_Occurrences[index]->standsFor = nullptr;
    }
  }

  void Remove(const PlayStep& iStep) {
    const HostStep step(m_Probe, "edit");
    // All objects are marked before any is detached. Otherwise an annotation listed ahead of its
    // set would find the set still live and be taken off its list one by one.
    for (uint32_t i : iStep.removed) m_Live[i] = 0;
    for (uint32_t i : iStep.removed) {
      const ObjectId& id = m_Scenario.playObjects[i];
      if (id.IsSet()) {
        m_Sites[i]->storedSet = nullptr;
        continue;
      }
      if (m_Live[m_SetObject[i]] == 0) continue;  // its set goes with it
      std::vector<qovsim::Node*>& items = m_Objects[m_SetObject[i]]->SetOf()->lists[id.list]->items;
      // Takes the pointer out of the set's list; the node itself stays reachable through
      // m_Objects.
      items.erase(std::remove(items.begin(), items.end(), m_Objects[i]), items.end());
    }
  }

  const Scenario& m_Scenario;
  const qovsim::Display m_Display;
  Probe* m_Probe;
  PlaySeen& m_Seen;
  std::unique_ptr<qovsim::World> m_World;
  Built m_Built;
  std::vector<uint8_t> m_Live;                      // by play object
  std::vector<qovsim::LightObjectNode*> m_Objects;  // by play object
  std::vector<qovsim::Node*> m_Sites;               // by play object: where a set is kept
  std::vector<uint32_t> m_SetObject;                // by play object: its set's
  std::vector<qovsim::Occurrence*> m_Occurrences;   // by scenario occurrence
  std::map<std::pair<std::size_t, std::string>, qovsim::Node*> m_Children;
  std::unordered_map<qovsim::Node*, long> m_RepIndex;
  std::vector<qovsim::Node*> m_Enumerated;  // the last enumeration
  std::vector<Scene> m_Scenes;
};

// Whether each fault rule fired, from what the fault plan recorded.
std::vector<bool> FaultsFired(const std::vector<qovsim::FaultRule>& iFaults) {
  const std::string firedText = qovsim::FaultPlan::FiredText();
  std::vector<bool> fired;
  for (const qovsim::FaultRule& rule : iFaults) {
    // FiredText lists each firing as "call <n> <operation> ...".
    const std::string needle = " " + rule.op;
    bool found = false;
    // The operation must be a whole word: the leading space is part of the needle, and a space or
    // the end of the text must follow. A rule for "Set" is thus not met by " SetAll".
    for (std::size_t at = firedText.find(needle); at != std::string::npos && !found;
         at = firedText.find(needle, at + 1)) {
      const std::size_t after = at + needle.size();
      found = after == firedText.size() || firedText[after] == ' ';
    }
    fired.push_back(found);
  }
  return fired;
}

}  // namespace

PlaySeen PlaySteps(const Scenario& iScenario, const Filters& iFilters,
                   const std::vector<qovsim::FaultRule>& iFaults, std::vector<StepResult>& ioSteps,
                   Probe* iProbe) {
  PlaySeen seen;
  qovsim::Journal::SetEnabled(false);  // nobody reads it here; keep memory flat
  // Marked before the player exists and checked after its block has ended, so that the balance
  // covers everything the play created and let go.
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  {
    Player player(iScenario, iFilters, iProbe, seen);
    player.Build();
    // Added after Build, so that building the product cannot use up or trip a rule.
    for (const qovsim::FaultRule& rule : iFaults) qovsim::FaultPlan::Add(rule);
    // The scene framework offers the module's enumerator only with the feature switch on.
    setenv("QOV_KOR_DMU_SLIDE", "1", 1);
    player.Run(ioSteps);
    // Read before Clear, while the plan still holds its record of what fired; the plan is then
    // emptied so that the teardown runs without faults.
    seen.faultFired = FaultsFired(iFaults);
    qovsim::FaultPlan::Clear();
    player.Teardown();
  }
  seen.balanced = qovsim::Ledger::BalancedSince(mark);
  if (!seen.balanced) seen.ledgerTable = qovsim::Ledger::TableSince(mark);
  for (const qovsim::Violation& violation : qovsim::Violations::Since(0))
    seen.violations.push_back(violation.Text());
  return seen;
}

}  // namespace qovscene
