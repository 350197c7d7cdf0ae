// Seeded random scenarios and the checks they must pass.
#include "QOVRandomScenario.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <map>
#include <set>

#include "QOVAlias.h"

#include "QOVSimFramework.h"
#include "QOVTPSUSMToolbox.h"

namespace qovtest {

namespace {

// The capture code expected for a set or an annotation. Either flag of the set being off gives 1
// whatever iShow says: enable 1, visu 0 and no-show still give 1. With both on, no-show gives 3
// and any other value 2. Annotations pass their own show with their set's flags.
int CodeOf(const qovsim::LightSet& iSet, int iShow) {
  if (iSet.enable == 0 || iSet.visu == 0) return 1;
  return iShow == QOVShowAttributNoShow ? 3 : 2;
}

// Derives the UUID from the label, so the capture checks can look up a code knowing only the
// label. The builder keeps labels apart by its counters; two equal labels would share one entry.
std::string Uuid(const std::string& iLabel) { return "uuid-" + iLabel; }

}  // namespace

// Only supplies the decisions; the overload below builds the structure, so seeded scenarios and
// those read from a fuzzer input share one construction.
RandomScenario BuildRandomScenario(qovsim::World& ioWorld, uint32_t iSeed) {
  SeededChoices choices(iSeed);
  return BuildRandomScenario(ioWorld, choices);
}

// Builds the whole structure from ioChoices, in a fixed order of questions. Adding, dropping or
// moving a question shifts the answers that all later ones receive, so known seeds and kept inputs
// would then give other structures. The result holds plain pointers to objects that ioWorld gave
// by reference.
RandomScenario BuildRandomScenario(qovsim::World& ioWorld, Choices& ioChoices) {
  RandomScenario scenario;

  // Products level by level; every product below the root is instantiated at least once, and
  // some twice or by two parents.
  const int depth = ioChoices.Between(1, 3);
  // One list more than depth, as level 0 holds the root alone: a depth of 2 uses levels 0, 1 and
  // 2.
  std::vector<std::vector<qovsim::Product*>> levels(static_cast<std::size_t>(depth) + 1);
  qovsim::Product& root = ioWorld.AddProduct("P0");
  levels[0].push_back(&root);
  std::vector<qovsim::Product*> products = {&root};
  int instances = 0;
  for (int level = 1; level <= depth; ++level) {
    const int count = ioChoices.Between(1, 3);
    for (int i = 0; i < count; ++i) {
      qovsim::Product& product =
          ioWorld.AddProduct("P" + std::to_string(level) + "." + std::to_string(i));
      levels[static_cast<std::size_t>(level)].push_back(&product);
      products.push_back(&product);
      // Parents come only from the level just above, so no product can contain itself. That level
      // is never empty, as each one gets at least one product, which keeps the range of the choice
      // below valid. Two uses may draw the same parent.
      const auto& parents = levels[static_cast<std::size_t>(level) - 1];
      const int uses = ioChoices.Between(1, 2);
      for (int use = 0; use < uses; ++use) {
        qovsim::Product* parent = parents[static_cast<std::size_t>(
            ioChoices.Between(0, static_cast<int>(parents.size()) - 1))];
        scenario.nodes.push_back(
            &ioWorld.Instantiate(*parent, product, "I" + std::to_string(++instances)));
      }
    }
  }
  // One product on the occurrence way is enough to clear referenceWayOnly, and the enumeration
  // check then no longer demands every representation with a set.
  for (qovsim::Product* product : products) {
    product->occurrenceWay = ioChoices.Chance(0.25);
    if (product->occurrenceWay) scenario.referenceWayOnly = false;
  }

  // Representations, aggregated once each.
  int repCount = 0;
  // A product may get no representation, and so may the whole scenario. The loops over
  // representations and sets then do nothing.
  for (qovsim::Product* product : products) {
    const int count = ioChoices.Between(0, 2);
    for (int i = 0; i < count; ++i) {
      qovsim::RepRef& rep = ioWorld.AddRep("R" + std::to_string(++repCount));
      rep.listsInstances = !ioChoices.Chance(0.25);
      scenario.nodes.push_back(&ioWorld.Aggregate(*product, rep, rep.Label() + ".1"));
      scenario.reps.push_back(&rep);
    }
  }
  // Comes after the last Instantiate and Aggregate, since the OccurrencesOf calls below ask for
  // the occurrences of that finished structure.
  scenario.context = &ioWorld.BuildOccurrences(root);
  scenario.nodes.insert(scenario.nodes.end(), products.begin(), products.end());
  scenario.nodes.insert(scenario.nodes.end(), scenario.reps.begin(), scenario.reps.end());
  // Walks a copy of the list, because the body appends to scenario.nodes and growing a vector
  // invalidates the iterators of a loop over it.
  for (qovsim::Node* node : std::vector<qovsim::Node*>(scenario.nodes))
    for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(node))
      scenario.nodes.push_back(occurrence);

  // Sets, found at the representation instance, or at every occurrence of a representation
  // that cannot list its instances; annotations in random lists.
  int noteCount = 0;
  for (qovsim::RepRef* rep : scenario.reps) {
    // Representations skipped here stay in scenario.reps but not in repsWithSets. They are what
    // lets the enumeration check notice a representation reported without a set.
    if (!ioChoices.Chance(0.7)) continue;
    qovsim::LightSet& set = ioWorld.AddSet("S" + rep->Label(), Uuid("S" + rep->Label()));
    // front() relies on the aggregation above having given each representation its instance. The
    // owner is drawn between the representation and that instance; the cast to Node gives both
    // branches of the conditional one type.
    if (rep->listsInstances) {
      ioWorld.StoreSet(set, *rep->instances.front());
      set.owner = ioChoices.Chance(0.5) ? static_cast<qovsim::Node*>(rep) : rep->instances.front();
    } else {
      for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(rep))
        ioWorld.StoreSet(set, *occurrence);
      set.owner = rep;
    }
    // Taken as independent draws, both flags are on in 0.7 * 0.8 = 56% of the sets. About 45% of
    // all sets thus have code 2, 11% code 3 and 44% code 1.
    set.enable = ioChoices.Chance(0.7) ? 1 : 0;
    set.visu = ioChoices.Chance(0.8) ? 1 : 0;
    set.show = ioChoices.Chance(0.2) ? QOVShowAttributNoShow : QOVShowAttributShow;
    const int notes = ioChoices.Between(0, 5);
    for (int i = 0; i < notes; ++i) {
      const std::string label = "N" + std::to_string(++noteCount);
      const char list = static_cast<char>('A' + ioChoices.Between(0, 3));
      qovsim::Annotation& note =
          ioWorld.AddAnnotation(set, list, label, Uuid(label), ioChoices.Between(0, 2));
      scenario.annotations.push_back(&note);
      scenario.nodes.push_back(&note);
    }
    // Set, representation and the link between them are recorded together: the checks reach a
    // set's captured codes through repOfSet, and play only the representations in repsWithSets.
    scenario.nodes.push_back(&set);
    scenario.sets.push_back(&set);
    scenario.repsWithSets.push_back(rep);
    scenario.repOfSet[&set] = rep;
  }
  return scenario;
}

// Plays enumeration, capture, restore and display in that order on one scenario and returns one
// text per mismatch, none when all holds. Each stage uses what the one before left: the restore
// and the display both read the state filled by the capture. It expects the UUIDs the builder
// gave, and leaves the sets' flags changed.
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
  // With a product on the occurrence way, only extra or repeated representations count as
  // problems; without one, the two sets must be equal.
  if (ioScenario.referenceWayOnly && enumerated != withSets)
    problems.push_back("enumeration missed representations with sets");

  // Capture: one property per set and per annotation, with the code the flags give.
  std::map<qovsim::LightSet*, int> setCodes;
  std::map<qovsim::Annotation*, int> noteCodes;
  // The expected codes are worked out before the capture and kept, because the flags are inverted
  // further down and the restore and display checks still need the values of this moment.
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
    // Inverting both flags makes a restore that does nothing visible. A set at 1/0 has code 1,
    // becomes 0/1 here and must end at 0/0; one at 1/1 with code 2 becomes 0/0 and must return to
    // 1/1.
    set->enable = set->enable != 0 ? 0 : 1;
    set->visu = set->visu != 0 ? 0 : 1;
  }
  for (const auto& step : qovsim::SceneFramework::Apply(scene, reps))
    if (step.result != 0)
      problems.push_back("restore of " + step.object + " gave " + std::to_string(step.result));
  for (qovsim::LightSet* set : ioScenario.sets) {
    // Both flags are expected to follow the code alone, so a set captured with just one flag on
    // does not get that mix back.
    const unsigned char on = setCodes[set] == 2 || setCodes[set] == 3 ? 1 : 0;
    if (set->enable != on || set->visu != on)
      problems.push_back("flags of " + set->Label() + " after restore");
  }

  // The display: the show attribute the captured codes give; a set's own only when it is on.
  QOVBaseUnknown_var state(scene.RootObject());
  // Asks for the show attribute of one object under the captured state. The value is filled with 5
  // beforehand, which differs from the 0 and 1 expected of a call that writes an answer, so
  // reading 5 afterwards means it was left untouched.
  auto query = [&](qovsim::Node& iObject, int iExpected, const std::string& iWhat) {
    QOVBaseUnknown_var object(iObject.RootObject());
    QOVVisPropertiesValues values;
    values.FillShow(static_cast<QOVShowAttribut>(5));
    const HRESULT result =
        QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0);
    if (result != 0 || values.PeekShow() != iExpected) problems.push_back("display of " + iWhat);
  };
  // An annotation with code 1 is expected to give 0, like one with code 2; only code 3 gives 1.
  for (qovsim::Annotation* note : ioScenario.annotations)
    query(*note, noteCodes[note] == 3 ? 1 : 0, note->Label());
  // Unlike an annotation, a set with code 3 is still expected to give 0. Code 1 expects the 5 to
  // stay in place.
  for (qovsim::LightSet* set : ioScenario.sets)
    query(*set, setCodes[set] == 1 ? 5 : 0, set->Label());
  return problems;
}

// Draws the faults from the seed, then hands over to the overload below. Mixing the seed with a
// constant gives the dice another starting point than the choices that shaped a scenario of the
// same seed.
std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        uint32_t iSeed, double iRate) {
  SeededChoices dice(iSeed ^ 0x9E3779B9u);
  // A rule that names no operation counts every call: it fires at that position of the play.
  const qovsim::Fault kinds[] = {qovsim::Fault::Fail, qovsim::Fault::NullOut,
                                 qovsim::Fault::FailHandBack};
  std::vector<qovsim::FaultRule> faults;
  // At a rate of 0.05 this plans about 75 faults over the 1500 positions. Those past the play's
  // last call never fire. The kind is drawn only on a hit, so another rate also changes the later
  // draws.
  for (int position = 1; position <= 1500; ++position)
    if (dice.Chance(iRate)) faults.push_back({"", "", "", position, kinds[dice.Between(0, 2)]});
  // And, in half the runs, one of the module's own non-throwing allocations.
  const std::size_t failingNew =
      dice.Chance(0.5) ? static_cast<std::size_t>(dice.Between(1, 40)) : 0;
  return PlayWithFaults(ioWorld, ioScenario, faults, failingNew);
}

// Plays the same stages with faults armed, but judges only how calls end: allowed results, reports
// and no exception. Codes and flags are not compared, as a fault may rightly change them. The
// scenario is already built when the rules are added, so its construction does not suffer them.
std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        const std::vector<qovsim::FaultRule>& iFaults,
                                        std::size_t iFailingNothrowNew) {
  std::vector<std::string> problems;
  qovsim::FaultPlan::Clear();
  qovsim::Journal::Clear();
  for (const qovsim::FaultRule& fault : iFaults) qovsim::FaultPlan::Add(fault);
  // Zero means that no allocation fails, so it must not reach the plan as a rank.
  if (iFailingNothrowNew != 0) qovsim::FaultPlan::FailNothrowNew(iFailingNothrowNew);

  // One call of an entry point: its result must be allowed, and E_UNEXPECTED comes with a
  // report.
  auto check = [&problems](const std::string& iWhat, HRESULT iResult, std::size_t iReportsBefore,
                           const std::set<HRESULT>& iAllowed) {
    // iReportsBefore has to be read before the call under test. Where several results share one
    // reading, a single new report satisfies the check for all of them.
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
    // Captures one representation at a time, so that an E_UNEXPECTED is matched with a report made
    // during its own representation's capture and not an earlier one's.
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
    // An exception becomes a problem and goes no further, so the lines below still record the
    // figures and clear the plan. Otherwise the rules would stay armed for the next play.
    problems.push_back(std::string("exception: ") + iError.what());
  } catch (...) {
    problems.push_back("unknown exception");
  }
  ioScenario.faultsFired = qovsim::FaultPlan::Fired();
  // The fault counts as fired once the play has made that many non-throwing allocations: for 5, a
  // play that made 4 gives false and one that made 5 gives true.
  ioScenario.allocationFaultFired =
      iFailingNothrowNew != 0 && qovsim::FaultPlan::NothrowNews() >= iFailingNothrowNew;
  qovsim::FaultPlan::Clear();
  return problems;
}

// Gathers the occurrences from the context down, the representations, the sets and the
// annotations, then removes the alias of some. Products and instances are left alone.
void TakeAliasesAway(qovsim::World& ioWorld, RandomScenario& ioScenario, uint32_t iSeed,
                     double iChance) {
  SeededChoices dice(iSeed ^ 0xA11A5u);
  std::vector<qovsim::Node*> named = {ioScenario.context};
  std::vector<qovsim::Occurrence*> below = {ioScenario.context};
  // Breadth-first walk in which the list grows while it is read. The index stays valid when
  // push_back moves the storage, and the inner loop runs over the occurrence's own children, not
  // over the growing list.
  for (std::size_t i = 0; i < below.size(); ++i)
    for (qovsim::Occurrence* child : below[i]->children) {
      below.push_back(child);
      named.push_back(child);
    }
  for (qovsim::RepRef* rep : ioScenario.reps) {
    named.push_back(rep);
    // Only occurrences that the walk did not meet are added. A node listed twice would be drawn
    // twice: at a chance of 0.5 it would lose its alias with 0.75.
    for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(rep))
      if (std::find(named.begin(), named.end(), occurrence) == named.end())
        named.push_back(occurrence);
  }
  named.insert(named.end(), ioScenario.sets.begin(), ioScenario.sets.end());
  named.insert(named.end(), ioScenario.annotations.begin(), ioScenario.annotations.end());
  for (qovsim::Node* node : named) {
    if (!dice.Chance(iChance)) continue;
    // Half of the chosen nodes lack the alias interface altogether; the others keep it and answer
    // with an empty alias.
    if (dice.Chance(0.5))
      node->Lack(IID_QOVIAlias);
    else
      node->SetAlias("");
  }
}

// Tells the alias and implementation lookups apart from the other calls. The fault planner skips
// them and PlayAndRecord leaves them out of its lines, so plays that differ only in such calls
// stay comparable.
bool IsTraceOnlyCall(const qovsim::Call& iCall) {
  if (iCall.op == "QOVIAlias::GetAlias" || iCall.op == "QOVBaseUnknown::GetImpl") return true;
  return iCall.op == "QueryInterface" && iCall.args.find("QOVIAlias") != std::string::npos;
}

namespace {
// The development-stage query that each failure report makes: tracing adds reports, and the
// reports are compared on their own.
bool IsReportCall(const qovsim::Call& iCall) { return iCall.op == "QOVDevelopmentStage"; }
}  // namespace

// Turns the recorded calls of one play into rules that name operation, target and arguments
// instead of a position. Such a rule still finds its call when another play makes more or fewer
// trace-only calls in between.
std::vector<qovsim::FaultRule> PlanFaultsByCall(const std::vector<qovsim::Call>& iCalls,
                                                uint32_t iSeed, double iRate) {
  SeededChoices dice(iSeed ^ 0x5EED5u);
  std::vector<qovsim::FaultRule> rules;
  for (std::size_t k = 0; k < iCalls.size(); ++k) {
    // The dice are rolled last, after both exclusions. Skipped calls therefore use up no draw, and
    // one seed picks the same faults from two recordings that differ only in those calls.
    if (IsTraceOnlyCall(iCalls[k]) || IsReportCall(iCalls[k]) || !dice.Chance(iRate)) continue;
    qovsim::FaultRule rule;
    rule.op = iCalls[k].op;
    rule.target = iCalls[k].target;
    rule.args = iCalls[k].args;
    rule.action = dice.Chance(0.5) ? qovsim::Fault::Fail : qovsim::Fault::NullOut;
    // Its rank among the calls the rule matches, as the fault plan counts them.
    rule.nth = 0;
    // Counts up to and including call k, which matches itself, so the rank is at least 1. If calls
    // 2, 5 and 9 match and k is 9, nth is 3. Arguments match as a substring, so a call whose
    // longer arguments contain these counts too.
    for (std::size_t j = 0; j <= k; ++j)
      if (iCalls[j].op == rule.op && iCalls[j].target == rule.target &&
          iCalls[j].args.find(rule.args) != std::string::npos)
        ++rule.nth;
    rules.push_back(rule);
  }
  return rules;
}

// Plays the stages and writes down what happened without judging it, as text lines that can be
// compared between plays. The caller gets the lines, the full list of calls and the number of
// faults fired. The journal is switched on here and still on at return.
Outcome PlayAndRecord(qovsim::World& ioWorld, RandomScenario& ioScenario,
                      const std::vector<qovsim::FaultRule>& iFaults) {
  Outcome outcome;
  std::vector<std::string>& lines = outcome.lines;
  auto codesOf = [&](const std::string& iWhen, qovsim::SceneState& iScene) {
    for (qovsim::RepRef* rep : ioScenario.repsWithSets) {
      std::string text = iWhen + " " + rep->Label() + ":";
      // A fault can leave a representation without an overload. Its line is then written with the
      // label alone, which keeps one line per representation.
      if (qovsim::Overload* overload = iScene.Find(rep))
        for (const auto& code : overload->Codes())
          text += " " + code.first + "=" + std::to_string(code.second);
      lines.push_back(text);
    }
  };

  qovsim::FaultPlan::Clear();
  qovsim::Journal::Clear();
  qovsim::Journal::SetEnabled(true);
  for (const qovsim::FaultRule& rule : iFaults) qovsim::FaultPlan::Add(rule);
  try {
    qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
    std::vector<HRESULT> nexts;
    std::string enumerated = "enumerated:";
    for (const QOVBaseUnknown_var& object :
         qovsim::SceneFramework::Enumerate(*ioScenario.context, &nexts))
      enumerated += " " + qovsim::LabelOf(object);
    for (HRESULT next : nexts) enumerated += " " + std::to_string(next);
    lines.push_back(enumerated);

    qovsim::SceneState& scene = ioWorld.AddState("A");
    const std::vector<qovsim::Node*> reps(ioScenario.repsWithSets.begin(),
                                          ioScenario.repsWithSets.end());
    for (const auto& step : qovsim::SceneFramework::Capture(scene, reps))
      lines.push_back("grab " + step.object + " " + std::to_string(step.result));
    codesOf("captured", scene);

    for (qovsim::LightSet* set : ioScenario.sets) {
      set->enable = set->enable != 0 ? 0 : 1;
      set->visu = set->visu != 0 ? 0 : 1;
    }
    // Drops the notifications gathered so far, so that the lines below hold only those sent while
    // restoring.
    ioWorld.ClearNotifications();
    for (const auto& step : qovsim::SceneFramework::Apply(scene, reps))
      lines.push_back("update " + step.object + " " + std::to_string(step.result));
    for (qovsim::LightSet* set : ioScenario.sets)
      lines.push_back("flags " + set->Label() + " " + std::to_string(set->enable) + "/" +
                      std::to_string(set->visu));
    for (const qovsim::Notification& notification : ioWorld.Notifications())
      lines.push_back("notified " + notification.target + " <- " + notification.object + " " +
                      std::to_string(notification.flag) +
                      (notification.idIsBaseUnknown ? " root" : ""));

    QOVBaseUnknown_var state(scene.RootObject());
    std::vector<qovsim::Node*> shown(ioScenario.annotations.begin(), ioScenario.annotations.end());
    shown.insert(shown.end(), ioScenario.sets.begin(), ioScenario.sets.end());
    for (qovsim::Node* node : shown) {
      QOVBaseUnknown_var object(node->RootObject());
      QOVVisPropertiesValues values;
      values.FillShow(static_cast<QOVShowAttribut>(5));
      const HRESULT result =
          QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0);
      lines.push_back("shown " + node->Label() + " " + std::to_string(result) + " " +
                      std::to_string(values.PeekShow()));
    }
    for (qovsim::Annotation* note : ioScenario.annotations) {
      QOVBaseUnknown_var object(note->RootObject());
      QOVVisPropertiesValues values;
      // Asks for the opposite of the annotation's own show, so the request differs from that flag
      // whichever way it stands. The codes written after the loop show what came of it.
      values.FillShow(note->show == QOVShowAttributNoShow ? QOVShowAttributShow
                                                          : QOVShowAttributNoShow);
      lines.push_back("changed " + note->Label() + " " +
                      std::to_string(QOVTPSUSMToolbox::SetPropertiesAtt(
                          object, state, values, QOVVisPropertyShow, 0, 0, 0)));
    }
    codesOf("changed", scene);
  } catch (const std::exception& iError) {
    // The exception is recorded as one more line, and the lines before it are kept, so where a
    // play broke off is part of the comparison.
    lines.push_back(std::string("exception: ") + iError.what());
  } catch (...) {
    lines.push_back("unknown exception");
  }
  outcome.faultsFired = qovsim::FaultPlan::Fired();
  // Keeps every call, trace-only ones included, whereas the lines leave these out. The copy is a
  // recording in the form PlanFaultsByCall takes.
  outcome.calls = qovsim::Journal::Calls();
  for (const qovsim::Call& call : outcome.calls)
    if (!IsTraceOnlyCall(call) && !IsReportCall(call)) lines.push_back("call " + call.Text());
  qovsim::FaultPlan::Clear();
  return outcome;
}

}  // namespace qovtest
