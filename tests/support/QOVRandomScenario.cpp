// Seeded random scenarios and the checks they must pass.
#include "QOVRandomScenario.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <set>

#include "QOVSimFramework.h"
#include "QOVTPSUSMToolbox.h"

namespace qovtest {

namespace {

class Dice {
 public:
  explicit Dice(uint32_t iSeed) : m_Engine(iSeed) {}
  bool Chance(double iProbability) {
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_Engine) < iProbability;
  }
  int Between(int iLow, int iHigh) {
    return std::uniform_int_distribution<int>(iLow, iHigh)(m_Engine);
  }

 private:
  std::mt19937 m_Engine;
};

int CodeOf(const qovsim::LightSet& iSet, int iShow) {
  if (iSet.enable == 0 || iSet.visu == 0) return 1;
  return iShow == QOVShowAttributNoShow ? 3 : 2;
}

std::string Uuid(const std::string& iLabel) { return "uuid-" + iLabel; }

}  // namespace

RandomScenario BuildRandomScenario(qovsim::World& ioWorld, uint32_t iSeed) {
  Dice dice(iSeed);
  RandomScenario scenario;

  // Products level by level; every product below the root is instantiated at least once, and
  // some twice or by two parents.
  const int depth = dice.Between(1, 3);
  std::vector<std::vector<qovsim::Product*>> levels(static_cast<std::size_t>(depth) + 1);
  qovsim::Product& root = ioWorld.AddProduct("P0");
  levels[0].push_back(&root);
  std::vector<qovsim::Product*> products = {&root};
  int instances = 0;
  for (int level = 1; level <= depth; ++level) {
    const int count = dice.Between(1, 3);
    for (int i = 0; i < count; ++i) {
      qovsim::Product& product =
          ioWorld.AddProduct("P" + std::to_string(level) + "." + std::to_string(i));
      levels[static_cast<std::size_t>(level)].push_back(&product);
      products.push_back(&product);
      const auto& parents = levels[static_cast<std::size_t>(level) - 1];
      const int uses = dice.Between(1, 2);
      for (int use = 0; use < uses; ++use) {
        qovsim::Product* parent = parents[static_cast<std::size_t>(
            dice.Between(0, static_cast<int>(parents.size()) - 1))];
        ioWorld.Instantiate(*parent, product, "I" + std::to_string(++instances));
      }
    }
  }
  for (qovsim::Product* product : products) {
    product->occurrenceWay = dice.Chance(0.25);
    if (product->occurrenceWay) scenario.referenceWayOnly = false;
  }

  // Representations, aggregated once each.
  int repCount = 0;
  for (qovsim::Product* product : products) {
    const int count = dice.Between(0, 2);
    for (int i = 0; i < count; ++i) {
      qovsim::RepRef& rep = ioWorld.AddRep("R" + std::to_string(++repCount));
      rep.listsInstances = !dice.Chance(0.25);
      ioWorld.Aggregate(*product, rep, rep.Label() + ".1");
      scenario.reps.push_back(&rep);
    }
  }
  scenario.context = &ioWorld.BuildOccurrences(root);

  // Sets, found at the representation instance, or at every occurrence of a representation
  // that cannot list its instances; annotations in random lists.
  int noteCount = 0;
  for (qovsim::RepRef* rep : scenario.reps) {
    if (!dice.Chance(0.7)) continue;
    qovsim::LightSet& set = ioWorld.AddSet("S" + rep->Label(), Uuid("S" + rep->Label()));
    if (rep->listsInstances) {
      ioWorld.StoreSet(set, *rep->instances.front());
      set.owner = dice.Chance(0.5) ? static_cast<qovsim::Node*>(rep) : rep->instances.front();
    } else {
      for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(rep))
        ioWorld.StoreSet(set, *occurrence);
      set.owner = rep;
    }
    set.enable = dice.Chance(0.7) ? 1 : 0;
    set.visu = dice.Chance(0.8) ? 1 : 0;
    set.show = dice.Chance(0.2) ? QOVShowAttributNoShow : QOVShowAttributShow;
    const int notes = dice.Between(0, 5);
    for (int i = 0; i < notes; ++i) {
      const std::string label = "N" + std::to_string(++noteCount);
      const char list = static_cast<char>('A' + dice.Between(0, 3));
      scenario.annotations.push_back(
          &ioWorld.AddAnnotation(set, list, label, Uuid(label), dice.Between(0, 2)));
    }
    scenario.sets.push_back(&set);
    scenario.repsWithSets.push_back(rep);
    scenario.repOfSet[&set] = rep;
  }
  return scenario;
}

std::vector<std::string> CheckCaptureRestoreAndDisplay(qovsim::World& ioWorld,
                                                       RandomScenario& ioScenario) {
  std::vector<std::string> problems;

  // Enumeration: representations with sets only, each once; all of them on the reference way.
  qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
  std::set<qovsim::Node*> withSets(ioScenario.repsWithSets.begin(), ioScenario.repsWithSets.end());
  std::set<qovsim::Node*> enumerated;
  for (const QOVBaseUnknown_var& object : qovsim::SceneFramework::Enumerate(*ioScenario.context)) {
    qovsim::Node* node = qovsim::NodeOf(static_cast<QOVBaseUnknown*>(object));
    if (withSets.count(node) == 0)
      problems.push_back("enumerated without sets: " + qovsim::LabelOf(object));
    if (!enumerated.insert(node).second)
      problems.push_back("enumerated twice: " + qovsim::LabelOf(object));
  }
  if (ioScenario.referenceWayOnly && enumerated != withSets)
    problems.push_back("enumeration missed representations with sets");

  // Capture: one property per set and per annotation, with the code the flags give.
  std::map<qovsim::LightSet*, int> setCodes;
  std::map<qovsim::Annotation*, int> noteCodes;
  for (qovsim::LightSet* set : ioScenario.sets) setCodes[set] = CodeOf(*set, set->show);
  for (qovsim::Annotation* note : ioScenario.annotations)
    noteCodes[note] = CodeOf(*note->set, note->show);

  qovsim::SceneState& scene = ioWorld.AddState("A");
  std::vector<qovsim::Node*> reps(ioScenario.repsWithSets.begin(), ioScenario.repsWithSets.end());
  for (const auto& step : qovsim::SceneFramework::Capture(scene, reps))
    if (step.result != 0)
      problems.push_back("capture of " + step.object + " gave " + std::to_string(step.result));
  for (qovsim::LightSet* set : ioScenario.sets) {
    const auto codes = scene.Find(ioScenario.repOfSet[set])->Codes();
    auto found = codes.find(Uuid(set->Label()));
    if (found == codes.end() || found->second != setCodes[set])
      problems.push_back("code of " + set->Label());
  }
  for (qovsim::Annotation* note : ioScenario.annotations) {
    const auto codes = scene.Find(ioScenario.repOfSet[note->set])->Codes();
    auto found = codes.find(Uuid(note->Label()));
    if (found == codes.end() || found->second != noteCodes[note])
      problems.push_back("code of " + note->Label());
  }

  // Change every set's flags, then restore: each set is on again exactly when it was captured
  // as shown or hidden.
  for (qovsim::LightSet* set : ioScenario.sets) {
    set->enable = set->enable != 0 ? 0 : 1;
    set->visu = set->visu != 0 ? 0 : 1;
  }
  for (const auto& step : qovsim::SceneFramework::Apply(scene, reps))
    if (step.result != 0)
      problems.push_back("restore of " + step.object + " gave " + std::to_string(step.result));
  for (qovsim::LightSet* set : ioScenario.sets) {
    const unsigned char on = setCodes[set] == 2 || setCodes[set] == 3 ? 1 : 0;
    if (set->enable != on || set->visu != on)
      problems.push_back("flags of " + set->Label() + " after restore");
  }

  // The display: the show attribute the captured codes give; a set's own only when it is on.
  QOVBaseUnknown_var state(scene.RootObject());
  auto query = [&](qovsim::Node& iObject, int iExpected, const std::string& iWhat) {
    QOVBaseUnknown_var object(iObject.RootObject());
    QOVVisPropertiesValues values;
    values.FillShow(static_cast<QOVShowAttribut>(5));
    const HRESULT result =
        QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0);
    if (result != 0 || values.PeekShow() != iExpected) problems.push_back("display of " + iWhat);
  };
  for (qovsim::Annotation* note : ioScenario.annotations)
    query(*note, noteCodes[note] == 3 ? 1 : 0, note->Label());
  for (qovsim::LightSet* set : ioScenario.sets)
    query(*set, setCodes[set] == 1 ? 5 : 0, set->Label());
  return problems;
}

std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        uint32_t iSeed, double iRate) {
  std::vector<std::string> problems;
  Dice dice(iSeed ^ 0x9E3779B9u);
  qovsim::FaultPlan::Clear();
  qovsim::Journal::Clear();
  const qovsim::Fault kinds[] = {qovsim::Fault::Fail, qovsim::Fault::NullOut,
                                 qovsim::Fault::FailHandBack};
  for (int position = 1; position <= 1500; ++position)
    if (dice.Chance(iRate))
      qovsim::FaultPlan::Add({"", "", "", position, kinds[dice.Between(0, 2)]});
  // And, in half the runs, one of the module's own non-throwing allocations.
  if (dice.Chance(0.5))
    qovsim::FaultPlan::FailNothrowNew(static_cast<std::size_t>(dice.Between(1, 40)));

  // One call of an entry point: its result must be allowed, and E_UNEXPECTED comes with a
  // report.
  auto check = [&problems](const std::string& iWhat, HRESULT iResult, std::size_t iReportsBefore,
                           const std::set<HRESULT>& iAllowed) {
    if (iAllowed.count(iResult) == 0) problems.push_back(iWhat + ": result not allowed");
    if (iResult == E_UNEXPECTED && qovsim::Reports::Size() == iReportsBefore)
      problems.push_back(iWhat + ": E_UNEXPECTED without a report");
  };
  const std::set<HRESULT> plain = {0, E_UNEXPECTED};
  // Through the dictionary: the extension may not be reached at all when its query is faulted.
  const std::set<HRESULT> extension = {0, E_UNEXPECTED, E_NOINTERFACE, E_OUTOFMEMORY};

  try {
    qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
    std::size_t before = qovsim::Reports::Size();
    std::vector<HRESULT> nexts;
    qovsim::SceneFramework::Enumerate(*ioScenario.context, &nexts);
    for (HRESULT next : nexts) check("Next", next, before, {0, E_FAIL, E_UNEXPECTED});

    qovsim::SceneState& scene = ioWorld.AddState("A");
    for (qovsim::RepRef* rep : ioScenario.repsWithSets) {
      before = qovsim::Reports::Size();
      for (const auto& step : qovsim::SceneFramework::Capture(scene, {rep}))
        check("Grab " + step.object, step.result, before, extension);
    }
    for (qovsim::RepRef* rep : ioScenario.repsWithSets) {
      before = qovsim::Reports::Size();
      for (const auto& step : qovsim::SceneFramework::Apply(scene, {rep}))
        check("Update " + step.object, step.result, before, extension);
    }
    QOVBaseUnknown_var state(scene.RootObject());
    for (qovsim::Annotation* note : ioScenario.annotations) {
      QOVBaseUnknown_var object(note->RootObject());
      QOVVisPropertiesValues values;
      before = qovsim::Reports::Size();
      check("GetPropertiesAtt " + note->Label(),
            QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0),
            before, {0, E_FAIL, E_UNEXPECTED});
      values.FillShow(QOVShowAttributNoShow);
      before = qovsim::Reports::Size();
      check("SetPropertiesAtt " + note->Label(),
            QOVTPSUSMToolbox::SetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0),
            before, plain);
    }
  } catch (const std::exception& iError) {
    problems.push_back(std::string("exception: ") + iError.what());
  } catch (...) {
    problems.push_back("unknown exception");
  }
  ioScenario.faultsFired = qovsim::FaultPlan::Fired();
  qovsim::FaultPlan::Clear();
  return problems;
}

}  // namespace qovtest
