// The scenario in the stand-in host, and the steps of the scene framework and the display.
#include "Play.h"

#include <cstdlib>
#include <memory>
#include <unordered_map>

#include "BuildWorld.h"
#include "QOVSimWorld.h"

namespace qovscene {

namespace {

// iTargets[c] is the index, in iBuilt.objects, of the object that change c acts on. Hide and Show
// write the show attribute of that object, while Enable and Disable write to the set it gives
// through SetOf, which must not be null. Changes are applied in the scenario's order, so the last
// one on an object wins.
void MakeChanges(const Scenario& iScenario, const std::vector<uint32_t>& iTargets,
                 const Built& iBuilt) {
  for (std::size_t c = 0; c < iScenario.changes.size(); ++c) {
    qovsim::LightObjectNode& object = *iBuilt.objects[iTargets[c]];
    switch (iScenario.changes[c].kind) {
      case ChangeKind::Hide:
        object.show = QOVShowAttributNoShow;
        break;
      case ChangeKind::Show:
        object.show = QOVShowAttributShow;
        break;
      case ChangeKind::Disable:
      case ChangeKind::Enable: {
        // One value goes to both flags, so Disable clears enable and visu together and Enable sets
        // both.
        const unsigned char on = iScenario.changes[c].kind == ChangeKind::Enable ? 1 : 0;
        object.SetOf()->enable = on;
        object.SetOf()->visu = on;
        break;
      }
    }
  }
}

std::vector<Observed::Step> StepsOf(const std::vector<qovsim::SceneFramework::Step>& iSteps) {
  std::vector<Observed::Step> steps;
  for (const auto& step : iSteps) steps.push_back({step.object, step.result});
  return steps;
}

// The code each object has in the scene, and the properties that name no object of their
// representation. Objects are grouped by representation, so each overload is looked up once.
void ReadRecords(const qovsim::SceneState& iState, char iScene, const Scenario& iScenario,
                 const std::vector<ObjectId>& iObjects, const Built& iBuilt,
                 std::vector<int8_t>& oCodes, Observed& ioObserved) {
  // Zero means that the scene holds no code for the object. The whole list is filled first, since
  // representations without an overload are passed over below.
  oCodes.assign(iObjects.size(), 0);
  std::size_t begin = 0;
  for (uint32_t r = 0; r < iBuilt.reps.size(); ++r) {
    // Takes the run of objects that belong to representation r, so the objects must come in the
    // order of iBuilt.reps. With representations 0, 0, 2 the ranges are 0 to 2, then an empty one,
    // then 2 to 3.
    std::size_t end = begin;
    while (end < iObjects.size() && iObjects[end].rep == r) ++end;
    const qovsim::Overload* overload = iState.Find(iBuilt.reps[r]);
    if (overload != nullptr) {
      std::size_t named = 0;
      for (std::size_t i = begin; i < end; ++i)
        if (const qovsim::Property* property = overload->Find(UuidOf(iScenario, iObjects[i]))) {
          oCodes[i] = static_cast<int8_t>(property->Code());
          ++named;
        }
      // Adds up over the calls, so the total covers the properties of both scenes.
      ioObserved.properties += overload->PropertyCount();
      // When each property was matched to an object there can be no stray, and the slow search is
      // skipped. With 3 properties and 2 named, the search runs and finds the third. The count
      // relies on uuids being distinct within a representation.
      if (named != overload->PropertyCount())
        for (const auto& property : overload->Codes()) {
          bool known = false;
          for (std::size_t i = begin; i < end && !known; ++i)
            known = UuidOf(iScenario, iObjects[i]) == property.first;
          if (!known) ioObserved.strays.push_back({iScene, r, property.first, property.second});
        }
    }
    begin = end;
  }
}

// Notes how many reports exist as the step begins. With marks at 0 and 2, reports 0 and 1 came
// from the first step.
void MarkStep(Observed& ioObserved, const char* iStep) {
  ioObserved.marks.push_back({iStep, qovsim::Reports::Size()});
}

}  // namespace

std::vector<bool> FaultsFired(const std::vector<qovsim::FaultRule>& iFaults) {
  const std::string firedText = qovsim::FaultPlan::FiredText();
  std::vector<bool> fired;
  for (const qovsim::FaultRule& rule : iFaults) {
    // FiredText lists each firing as "call <n> <operation> ...".
    const std::string needle = " " + rule.op;
    bool found = false;
    // The operation must end where the match ends. For "Grab" and the text "call 1 GrabAll", the
    // match at 6 is followed by "A", so it is rejected and the search goes on from 7.
    for (std::size_t at = firedText.find(needle); at != std::string::npos && !found;
         at = firedText.find(needle, at + 1)) {
      const std::size_t after = at + needle.size();
      found = after == firedText.size() || firedText[after] == ' ';
    }
    fired.push_back(found);
  }
  return fired;
}

Observed Play(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
              const std::vector<uint32_t>& iChangeTargets, const Filters& iFilters,
              const std::vector<qovsim::FaultRule>& iFaults, Probe* iProbe) {
  Observed observed;
  qovsim::Journal::SetEnabled(false);  // nobody reads it here; keep memory flat
  // Taken before the world exists, so that what the world creates is counted in the balance
  // checked at the end.
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  const std::size_t count = iObjects.size();
  {
    std::unique_ptr<qovsim::World> world;
    Built built;
    built.objects.reserve(count);
    {
      const HostStep step(iProbe, "build");
      world = std::make_unique<qovsim::World>();
      Build(*world, iScenario, iObjects, built);
    }
    std::unordered_map<qovsim::Node*, long> repIndex;
    for (std::size_t r = 0; r < built.reps.size(); ++r)
      repIndex[built.reps[r]] = static_cast<long>(r);
    // Added only after the build, so that no fault of the plan can fire while the world is being
    // made.
    for (const qovsim::FaultRule& rule : iFaults) qovsim::FaultPlan::Add(rule);

    // The scene framework offers the module's enumerator only with the feature switch on.
    setenv("QOV_KOR_DMU_SLIDE", "1", 1);
    MarkStep(observed, "enumerate");
    std::vector<qovsim::Node*> enumerated;
    {
      // The handles are released when this block ends. The later steps use the plain pointers in
      // enumerated, which are good only while the world lives.
      std::vector<QOVBaseUnknown_var> handles;
      {
        const HostStep step(iProbe, "enumerate");
        handles = qovsim::SceneFramework::Enumerate(*built.root);
      }
      for (const QOVBaseUnknown_var& handle : handles) {
        qovsim::Node* node = qovsim::NodeOf(static_cast<QOVBaseUnknown*>(handle));
        auto found = node != nullptr ? repIndex.find(node) : repIndex.end();
        // An object outside the scenario gets -1 and its label, a known one its index and an empty
        // label, so the two lists stay parallel. Either kind is still captured when it has a node.
        observed.enumerated.push_back(found != repIndex.end() ? found->second : -1);
        observed.enumeratedLabels.push_back(
            found != repIndex.end() ? std::string()
                                    : qovsim::LabelOf(static_cast<QOVBaseUnknown*>(handle)));
        if (node != nullptr) enumerated.push_back(node);
      }
    }

    qovsim::SceneState& sceneA = world->AddState("A");
    qovsim::SceneState& sceneB = world->AddState("B");

    MarkStep(observed, "capture A");
    world->SetCurrentState(&sceneA);
    {
      const HostStep step(iProbe, "capture A");
      observed.captureA = StepsOf(qovsim::SceneFramework::Capture(sceneA, enumerated));
    }
    ReadRecords(sceneA, 'A', iScenario, iObjects, built, observed.codeA, observed);

    MarkStep(observed, "changes");
    // Done between the captures, so that A holds the state before the changes and B the state
    // after them.
    MakeChanges(iScenario, iChangeTargets, built);

    MarkStep(observed, "capture B");
    world->SetCurrentState(&sceneB);
    {
      const HostStep step(iProbe, "capture B");
      observed.captureB = StepsOf(qovsim::SceneFramework::Capture(sceneB, enumerated));
    }
    ReadRecords(sceneB, 'B', iScenario, iObjects, built, observed.codeB, observed);

    MarkStep(observed, "apply A");
    // Drops what earlier steps sent, so that only the notifications of the apply are counted.
    world->ClearNotifications();
    world->SetCurrentState(&sceneA);
    {
      const HostStep step(iProbe, "apply A");
      observed.apply = StepsOf(qovsim::SceneFramework::Apply(sceneA, enumerated));
    }
    observed.enableAfter.reserve(count);
    observed.visuAfter.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const bool set = iObjects[i].IsSet();
      // Annotations get zero as a filler, which keeps the index equal to that of iObjects.
      observed.enableAfter.push_back(set ? built.objects[i]->SetOf()->enable : 0);
      observed.visuAfter.push_back(set ? built.objects[i]->SetOf()->visu : 0);
    }
    for (const qovsim::Notification& notification : world->Notifications())
      ++observed.notifications[notification.target];

    MarkStep(observed, "display");
    observed.shownA.reserve(count);
    observed.shownB.reserve(count);
    {
      const HostStep step(iProbe, "display");
      const qovsim::Display display(iFilters.get, iFilters.set);
      // Sets are asked too, so that shownA and shownB keep one entry per object.
      for (qovsim::LightObjectNode* object : built.objects) {
        observed.shownA.push_back(display.ShowOf(*object, sceneA));
        observed.shownB.push_back(display.ShowOf(*object, sceneB));
      }
    }
    MarkStep(observed, "end");
    observed.firedText = qovsim::FaultPlan::FiredText();
    // Must come before Clear, as FaultsFired reads the plan's text again.
    observed.faultFired = FaultsFired(iFaults);
    qovsim::FaultPlan::Clear();
    world->SetCurrentState(nullptr);
    const HostStep step(iProbe, "teardown");
    world.reset();
  }
  // Checked only after the block has closed, when the world and the handles are gone; earlier,
  // live objects would count as left over.
  observed.balanced = qovsim::Ledger::BalancedSince(mark);
  if (!observed.balanced) observed.ledgerTable = qovsim::Ledger::TableSince(mark);
  for (const qovsim::Violation& violation : qovsim::Violations::Since(0))
    observed.violations.push_back(violation.Text());
  return observed;
}

}  // namespace qovscene
