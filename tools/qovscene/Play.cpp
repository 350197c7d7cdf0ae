// The scenario in the stand-in host, and the steps of the scene framework and the display.
#include "Play.h"

#include <cstdlib>
#include <unordered_map>

#include "QOVSimWorld.h"

namespace qovscene {

namespace {

// The stand-in objects of a scenario, by the scenario's indices.
struct Built {
  std::vector<qovsim::Product*> products;
  std::vector<qovsim::RepRef*> reps;
  std::vector<std::vector<qovsim::RepInstance*>> repInstances;  // by representation
  std::vector<qovsim::LightObjectNode*> objects;                // by object
  std::vector<qovsim::LightSet*> sets;                          // by object: its set
  qovsim::Occurrence* root = nullptr;
};

qovsim::Node* SiteOf(qovsim::World& iWorld, const Built& iBuilt, const Scenario& iScenario,
                     std::size_t iRep, const Set& iSet) {
  if (iScenario.representations[iRep].way == SetWay::Instance)
    return iBuilt.repInstances[iRep].front();
  for (qovsim::Occurrence* occurrence : iWorld.OccurrencesOf(iBuilt.reps[iRep]))
    if (occurrence->Label() == iSet.at) return occurrence;
  return nullptr;  // the checks of the scenario make this unreachable
}

Built Build(qovsim::World& iWorld, const Scenario& iScenario,
            const std::vector<ObjectId>& iObjects) {
  Built built;
  for (const Product& product : iScenario.products) {
    qovsim::Product& node = iWorld.AddProduct(product.name);
    node.SetAlias(product.alias);
    node.occurrenceWay = product.way == ProductWay::Occurrence;
    built.products.push_back(&node);
  }
  for (const Representation& rep : iScenario.representations) {
    qovsim::RepRef& node = iWorld.AddRep(rep.name);
    node.SetAlias(rep.alias);
    node.listsInstances = rep.way == SetWay::Instance;
    built.reps.push_back(&node);
  }
  built.repInstances.resize(iScenario.representations.size());
  for (std::size_t p = 0; p < iScenario.products.size(); ++p) {
    const Product& product = iScenario.products[p];
    for (const Child& child : product.representations)
      built.repInstances[child.target].push_back(
          &iWorld.Aggregate(*built.products[p], *built.reps[child.target], child.name));
    for (const Child& child : product.instances)
      iWorld.Instantiate(*built.products[p], *built.products[child.target], child.name);
  }
  built.root = &iWorld.BuildOccurrences(*built.products[iScenario.root]);

  qovsim::LightSet* current = nullptr;
  for (const ObjectId& id : iObjects) {
    const Set& set = SetOf(iScenario, id);
    if (id.IsSet()) {
      current = &iWorld.AddSet(set.alias, set.uuid);
      current->enable = set.enable ? 1 : 0;
      current->visu = set.visu ? 1 : 0;
      current->show = set.shown ? QOVShowAttributShow : QOVShowAttributNoShow;
      qovsim::Node* site = SiteOf(iWorld, built, iScenario, id.rep, set);
      if (site != nullptr) iWorld.StoreSet(*current, *site);
      current->owner = set.owner == Owner::Representation ? built.reps[id.rep] : site;
      built.objects.push_back(current);
    } else {
      const Annotation& annotation = set.members[id.list][id.member];
      built.objects.push_back(
          &iWorld.AddAnnotation(*current, ListName(id.list), annotation.alias, annotation.uuid,
                                annotation.shown ? QOVShowAttributShow : QOVShowAttributNoShow));
    }
    built.sets.push_back(current);
  }
  return built;
}

void MakeChanges(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
                 const Built& iBuilt) {
  for (const Change& change : iScenario.changes)
    for (std::size_t i = 0; i < iObjects.size(); ++i) {
      if (UuidOf(iScenario, iObjects[i]) != change.uuid) continue;
      qovsim::LightObjectNode& object = *iBuilt.objects[i];
      switch (change.kind) {
        case ChangeKind::Hide:
          object.show = QOVShowAttributNoShow;
          break;
        case ChangeKind::Show:
          object.show = QOVShowAttributShow;
          break;
        case ChangeKind::Disable:
        case ChangeKind::Enable: {
          const unsigned char on = change.kind == ChangeKind::Enable ? 1 : 0;
          iBuilt.sets[i]->enable = on;
          iBuilt.sets[i]->visu = on;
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

std::vector<Observed::Record> RecordsOf(const qovsim::SceneState& iState, const Built& iBuilt) {
  std::vector<Observed::Record> records;
  for (qovsim::RepRef* rep : iBuilt.reps) {
    Observed::Record record;
    if (const qovsim::Overload* overload = iState.Find(rep)) {
      record.hasOverload = true;
      record.codes = overload->Codes();
    }
    records.push_back(record);
  }
  return records;
}

void MarkStep(Observed& ioObserved, const char* iStep) {
  ioObserved.marks.push_back({iStep, qovsim::Reports::Size()});
}

}  // namespace

Observed Play(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
              const Filters& iFilters, const std::vector<qovsim::FaultRule>& iFaults) {
  Observed observed;
  qovsim::Journal::SetEnabled(false);  // nobody reads it here; keep memory flat
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  {
    qovsim::World world;
    const Built built = Build(world, iScenario, iObjects);
    std::unordered_map<qovsim::Node*, long> repIndex;
    for (std::size_t r = 0; r < built.reps.size(); ++r)
      repIndex[built.reps[r]] = static_cast<long>(r);
    for (const qovsim::FaultRule& rule : iFaults) qovsim::FaultPlan::Add(rule);

    // The scene framework offers the module's enumerator only with the feature switch on.
    setenv("QOV_KOR_DMU_SLIDE", "1", 1);
    MarkStep(observed, "enumerate");
    std::vector<qovsim::Node*> enumerated;
    {
      const std::vector<QOVBaseUnknown_var> handles =
          qovsim::SceneFramework::Enumerate(*built.root);
      for (const QOVBaseUnknown_var& handle : handles) {
        qovsim::Node* node = qovsim::NodeOf(static_cast<QOVBaseUnknown*>(handle));
        auto found = node != nullptr ? repIndex.find(node) : repIndex.end();
        observed.enumerated.push_back(found != repIndex.end() ? found->second : -1);
        observed.enumeratedLabels.push_back(qovsim::LabelOf(static_cast<QOVBaseUnknown*>(handle)));
        if (node != nullptr) enumerated.push_back(node);
      }
    }

    qovsim::SceneState& sceneA = world.AddState("A");
    qovsim::SceneState& sceneB = world.AddState("B");

    MarkStep(observed, "capture A");
    world.SetCurrentState(&sceneA);
    observed.captureA = StepsOf(qovsim::SceneFramework::Capture(sceneA, enumerated));
    observed.recordsA = RecordsOf(sceneA, built);

    MarkStep(observed, "changes");
    MakeChanges(iScenario, iObjects, built);

    MarkStep(observed, "capture B");
    world.SetCurrentState(&sceneB);
    observed.captureB = StepsOf(qovsim::SceneFramework::Capture(sceneB, enumerated));
    observed.recordsB = RecordsOf(sceneB, built);

    MarkStep(observed, "apply A");
    world.ClearNotifications();
    world.SetCurrentState(&sceneA);
    observed.apply = StepsOf(qovsim::SceneFramework::Apply(sceneA, enumerated));
    for (std::size_t i = 0; i < iObjects.size(); ++i) {
      observed.enableAfter.push_back(built.sets[i]->enable);
      observed.visuAfter.push_back(built.sets[i]->visu);
    }
    for (const qovsim::Notification& notification : world.Notifications())
      ++observed.notifications[notification.target];

    MarkStep(observed, "display");
    const qovsim::Display display(iFilters.get, iFilters.set);
    for (qovsim::LightObjectNode* object : built.objects) {
      observed.shownA.push_back(display.ShowOf(*object, sceneA));
      observed.shownB.push_back(display.ShowOf(*object, sceneB));
    }
    MarkStep(observed, "end");
    qovsim::FaultPlan::Clear();
    world.SetCurrentState(nullptr);
  }
  observed.balanced = qovsim::Ledger::BalancedSince(mark);
  if (!observed.balanced) observed.ledgerTable = qovsim::Ledger::TableSince(mark);
  return observed;
}

}  // namespace qovscene
