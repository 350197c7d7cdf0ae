// Every host call an entry point makes, made to fail in turn.
//
// For each entry point a rich scenario is played once to list the host calls it makes. Then,
// for each call k of that list, the scenario is built anew and played with call k made to fail
// (a negative result; for an interface query: no interface) or to succeed with a null
// out-pointer. Every run must end without an exception, with the ledger balanced, with a
// result the entry point may give, and with a failure report whenever it gives E_UNEXPECTED.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"

namespace {

using qovsim::Fault;

// The objects of the rich scenario that entry points are called on.
struct Rich {
  qovsim::Occurrence* context = nullptr;
  qovsim::RepRef* instanceWayRep = nullptr;    // its set found at its representation instance
  qovsim::RepRef* occurrenceWayRep = nullptr;  // cannot list instances: found at occurrences
  qovsim::RepRef* loadedRep = nullptr;         // discovery finds nothing: its set is loaded
  qovsim::LightSet* firstSet = nullptr;
  qovsim::Annotation* hidden = nullptr;
  qovsim::SceneState* state = nullptr;
};

// A product with two levels, both navigation ways, several sets, members in all four lists, a
// hidden annotation, a disabled set and a set that must be loaded; a scene state holding
// records for them. It is built so that the unfaulted calls write no failure report.
Rich BuildRich(qovsim::World& ioWorld) {
  Rich rich;
  qovsim::Product& root = ioWorld.AddProduct("Root");
  qovsim::Product& sub = ioWorld.AddProduct("Sub");
  qovsim::Product& viaOccurrences = ioWorld.AddProduct("ViaOccurrences");
  viaOccurrences.occurrenceWay = true;
  ioWorld.Instantiate(root, sub, "Sub.1");
  ioWorld.Instantiate(root, sub, "Sub.2");
  ioWorld.Instantiate(root, viaOccurrences, "ViaOccurrences.1");

  qovsim::RepRef& rep1 = ioWorld.AddRep("Rep1");
  qovsim::RepInstance& rep1Inst = ioWorld.Aggregate(root, rep1, "Rep1.1");
  qovsim::RepRef& rep2 = ioWorld.AddRep("Rep2");
  qovsim::RepInstance& rep2Inst = ioWorld.Aggregate(sub, rep2, "Rep2.1");
  qovsim::RepRef& rep3 = ioWorld.AddRep("Rep3");
  rep3.listsInstances = false;
  qovsim::RepRef& rep4 = ioWorld.AddRep("Rep4");
  qovsim::RepInstance& rep4Inst = ioWorld.Aggregate(root, rep4, "Rep4.1");
  qovsim::RepRef& noSets = ioWorld.AddRep("NoSets");
  ioWorld.Aggregate(sub, noSets, "NoSets.1");

  rich.context = &ioWorld.BuildOccurrences(root);
  // ViaOccurrences is reached the occurrence way: its occurrence's only child stands for Rep3.
  for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(&viaOccurrences))
    ioWorld.AddOccurrence(occurrence, rep3, occurrence->Label() + "/Rep3.1");

  qovsim::LightSet& set1 = ioWorld.AddSet("Set1", "uuid-set1");
  set1.owner = &rep1;
  ioWorld.StoreSet(set1, rep1Inst);
  ioWorld.AddAnnotation(set1, 'A', "Note1", "uuid-note1");
  rich.hidden = &ioWorld.AddAnnotation(set1, 'B', "Note2", "uuid-note2", QOVShowAttributNoShow);
  ioWorld.AddAnnotation(set1, 'C', "Note3", "uuid-note3");
  ioWorld.AddAnnotation(set1, 'D', "Note4", "uuid-note4");

  qovsim::LightSet& set2 = ioWorld.AddSet("Set2", "uuid-set2");
  set2.owner = &rep2Inst;
  set2.enable = 0;
  ioWorld.StoreSet(set2, rep2Inst);
  ioWorld.AddAnnotation(set2, 'A', "Note5", "uuid-note5");

  qovsim::LightSet& set3 = ioWorld.AddSet("Set3", "uuid-set3");
  set3.owner = &rep3;
  for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(&rep3))
    ioWorld.StoreSet(set3, *occurrence);
  ioWorld.AddAnnotation(set3, 'C', "Note6", "uuid-note6");

  qovsim::LightSet& set4 = ioWorld.AddSet("Set4", "uuid-set4");
  set4.owner = &rep4;
  rep4Inst.loadableSet = &set4;
  ioWorld.AddAnnotation(set4, 'D', "Note7", "uuid-note7");

  rich.state = &ioWorld.AddState("SceneA");
  ioWorld.SetCurrentState(rich.state);
  qovsim::Overload& overload1 = rich.state->OverloadFor(rep1);
  overload1.Put("uuid-set1", QOVTPSUSMVisShown);
  overload1.Put("uuid-note1", QOVTPSUSMVisShown);
  overload1.Put("uuid-note2", QOVTPSUSMVisHidden);
  rich.state->OverloadFor(rep3).Put("uuid-set3", QOVTPSUSMVisHidden);
  rich.state->OverloadFor(rep4).Put("uuid-set4", QOVTPSUSMVisDisabled);

  rich.instanceWayRep = &rep1;
  rich.occurrenceWayRep = &rep3;
  rich.loadedRep = &rep4;
  rich.firstSet = &set1;
  return rich;
}

const HRESULT kNotReached = static_cast<HRESULT>(0x7FFFFFFF);

// One entry point: what it is called on, and the results it may give.
struct EntryPoint {
  std::string name;
  std::function<std::vector<HRESULT>(Rich&)> play;  // every result the call gave
  std::set<HRESULT> allowed;
  // The reports the unfaulted scenario writes by design, as "KIND/MESSAGE".
  std::vector<std::string> byDesign = {};
};

// ViaOccurrences is reached the reference way from Root, so its occurrence way asks Root's
// context for its children: the three that stand for products each write one report.
const std::vector<std::string> kProductChildrenOnTheOccurrenceWay(3, "ON POINTER /NULL handler");

HRESULT ViaInterface(QOVBaseUnknown* iObject, const IID& iIID,
                     const std::function<HRESULT(void*)>& iCall) {
  void* found = nullptr;
  if (FAILED(iObject->QueryInterface(iIID, &found)) || found == nullptr) return kNotReached;
  const HRESULT result = iCall(found);
  static_cast<QOVBaseUnknown*>(found)->Release();
  return result;
}

std::vector<EntryPoint> EntryPoints() {
  const std::set<HRESULT> plain = {0, E_UNEXPECTED};
  const std::set<HRESULT> extension = {0, E_UNEXPECTED, kNotReached};
  std::vector<EntryPoint> entries;
  entries.push_back({"GrabRepRef",
                     [](Rich& iRich) {
                       qovsim::Overload& first = iRich.state->OverloadFor(*iRich.instanceWayRep);
                       qovsim::Overload& other = iRich.state->OverloadFor(*iRich.occurrenceWayRep);
                       return std::vector<HRESULT>{QOVTPSUSMToolbox::GrabRepRef(&first),
                                                   QOVTPSUSMToolbox::GrabRepRef(&other)};
                     },
                     plain});
  entries.push_back({"UpdateRepInstOfRepRef",
                     [](Rich& iRich) {
                       qovsim::Overload& first = iRich.state->OverloadFor(*iRich.instanceWayRep);
                       qovsim::Overload& loaded = iRich.state->OverloadFor(*iRich.loadedRep);
                       return std::vector<HRESULT>{
                           QOVTPSUSMToolbox::UpdateRepInstOfRepRef(&first),
                           QOVTPSUSMToolbox::UpdateRepInstOfRepRef(&loaded)};
                     },
                     plain});
  entries.push_back({"GetSetRepRefListFromCtx",
                     [](Rich& iRich) {
                       QOVListValQOVBaseUnknown_var list;
                       return std::vector<HRESULT>{QOVTPSUSMToolbox::GetSetRepRefListFromCtx(
                           QOVBaseUnknown_var(iRich.context->RootObject()), list)};
                     },
                     plain, kProductChildrenOnTheOccurrenceWay});
  entries.push_back(
      {"GetPropertiesAtt",
       [](Rich& iRich) {
         QOVBaseUnknown_var object(iRich.hidden->RootObject());
         QOVBaseUnknown_var set(iRich.firstSet->RootObject());
         QOVBaseUnknown_var state(iRich.state->RootObject());
         QOVVisPropertiesValues values;
         QOVVisPropertiesValues setValues;
         return std::vector<HRESULT>{
             QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0),
             QOVTPSUSMToolbox::GetPropertiesAtt(set, state, setValues, QOVVisPropertyShow, 0, 0,
                                                0)};
       },
       {0, E_FAIL, E_UNEXPECTED}});
  entries.push_back({"SetPropertiesAtt",
                     [](Rich& iRich) {
                       QOVBaseUnknown_var object(iRich.hidden->RootObject());
                       QOVBaseUnknown_var state(iRich.state->RootObject());
                       QOVVisPropertiesValues values;
                       values.FillShow(QOVShowAttributShow);
                       return std::vector<HRESULT>{QOVTPSUSMToolbox::SetPropertiesAtt(
                           object, state, values, QOVVisPropertyShow, 0, 0, 0)};
                     },
                     plain});
  entries.push_back({"GetCurrentUSMState",
                     [](Rich&) {
                       QOVBaseUnknown_var state;
                       unsigned char found = 0;
                       return std::vector<HRESULT>{
                           QOVTPSUSMToolbox::GetCurrentUSMState(state, found)};
                     },
                     plain});
  entries.push_back({"GetObjAlias",
                     [](Rich& iRich) {
                       QOVUnicodeString alias;
                       return std::vector<HRESULT>{QOVTPSUSMToolbox::GetObjAlias(
                           QOVBaseUnknown_var(iRich.hidden->RootObject()), alias)};
                     },
                     plain});
  entries.push_back(
      {"Grab",
       [](Rich& iRich) {
         qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.instanceWayRep);
         return std::vector<HRESULT>{ViaInterface(
             iRich.instanceWayRep->RootObject(), IID_QOVIUSMGrabber, [&overload](void* iGrabber) {
               return static_cast<QOVIUSMGrabber*>(iGrabber)->Grab(&overload);
             })};
       },
       extension});
  entries.push_back(
      {"Update",
       [](Rich& iRich) {
         qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.loadedRep);
         return std::vector<HRESULT>{ViaInterface(
             iRich.loadedRep->RootObject(), IID_QOVIUSMUpdater, [&overload](void* iUpdater) {
               return static_cast<QOVIUSMUpdater*>(iUpdater)->Update(&overload, 0);
             })};
       },
       extension});
  entries.push_back({"CreateIterator and Next",
                     [](Rich& iRich) {
                       std::vector<HRESULT> nexts;
                       qovsim::SceneFramework::Enumerate(*iRich.context, &nexts);
                       return nexts;
                     },
                     {0, E_FAIL, E_UNEXPECTED},
                     kProductChildrenOnTheOccurrenceWay});
  return entries;
}

// What one run of an entry point gave.
struct Outcome {
  std::vector<HRESULT> results;
  std::size_t calls = 0;
  std::vector<std::string> reports;
  std::vector<std::string> kinds;  // "KIND/MESSAGE" of each report
  bool balanced = true;
  std::string ledger;
  std::string exception;
  std::string fired;
};

Outcome Play(const EntryPoint& iEntry, std::size_t iFaultAt, Fault iFault) {
  Outcome outcome;
  qovsim::Reports::Clear();
  qovsim::FaultPlan::Clear();
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  {
    qovsim::World world;
    Rich rich = BuildRich(world);
    qovsim::Journal::Clear();
    if (iFaultAt != 0) qovsim::FaultPlan::AtCall(iFaultAt, iFault);
    qovsim::StreamCapture quiet(2);  // trace lines are not what this test reads
    try {
      outcome.results = iEntry.play(rich);
    } catch (const std::exception& iError) {
      outcome.exception = iError.what();
    } catch (...) {
      outcome.exception = "unknown exception";
    }
    quiet.Stop();
    outcome.calls = qovsim::Journal::Size();
    outcome.fired = qovsim::FaultPlan::FiredText();
    qovsim::FaultPlan::Clear();
  }
  outcome.balanced = qovsim::Ledger::BalancedSince(mark);
  if (!outcome.balanced) outcome.ledger = qovsim::Ledger::TableSince(mark);
  for (const qovsim::Report& report : qovsim::Reports::All()) {
    outcome.kinds.push_back(report.kind + "/" + report.message);
    outcome.reports.push_back(report.kind + "/" + report.message + "@" + report.file + ":" +
                              std::to_string(report.line));
  }
  return outcome;
}

std::string Describe(const Outcome& iOutcome) {
  std::ostringstream text;
  text << "fault: " << (iOutcome.fired.empty() ? "none fired" : iOutcome.fired) << "\nresults:";
  for (HRESULT result : iOutcome.results)
    text << " 0x" << std::hex << static_cast<uint32_t>(result);
  text << std::dec << "\nreports (" << iOutcome.reports.size() << "):";
  for (const std::string& report : iOutcome.reports) text << "\n  " << report;
  if (!iOutcome.exception.empty()) text << "\nexception: " << iOutcome.exception;
  if (!iOutcome.balanced) text << "\n" << iOutcome.ledger;
  return text.str();
}

struct SweepCase {
  std::size_t entry;
  bool traces;
};

void PrintTo(const SweepCase& iCase, std::ostream* oStream) {
  *oStream << EntryPoints()[iCase.entry].name << (iCase.traces ? ", tracing on" : "");
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(FaultSweep, EveryHostCallFailingEndsCleanly) {
  const EntryPoint entry = EntryPoints()[GetParam().entry];
  qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
  qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", GetParam().traces ? "1" : nullptr);
  qovsim::SetDevelopmentStage(0);

  // The unfaulted run writes exactly the reports the scenario causes by design.
  const Outcome clean = Play(entry, 0, Fault::None);
  ASSERT_TRUE(clean.exception.empty()) << Describe(clean);
  ASSERT_TRUE(clean.balanced) << Describe(clean);
  EXPECT_EQ(clean.kinds, entry.byDesign) << entry.name << " unfaulted\n" << Describe(clean);
  for (HRESULT result : clean.results)
    EXPECT_TRUE(result == 0 || result == E_FAIL) << entry.name << " unfaulted\n" << Describe(clean);
  ASSERT_GT(clean.calls, 0u);

  std::cout << "[ sweep    ] " << entry.name << (GetParam().traces ? " (tracing on)" : "") << ": "
            << clean.calls << " host calls, " << 2 * clean.calls << " faulted runs\n";
  for (std::size_t call = 1; call <= clean.calls; ++call) {
    for (Fault fault : {Fault::Fail, Fault::NullOut}) {
      const Outcome run = Play(entry, call, fault);
      const std::string where = entry.name + (GetParam().traces ? " (tracing on)" : "") +
                                ", call " + std::to_string(call) + " of " +
                                std::to_string(clean.calls) + "\n" + Describe(run);
      // The run is the unfaulted one up to call k, so call k is reached and faulted.
      EXPECT_FALSE(run.fired.empty()) << where;
      EXPECT_TRUE(run.exception.empty()) << where;
      EXPECT_TRUE(run.balanced) << where;
      for (HRESULT result : run.results) {
        EXPECT_EQ(entry.allowed.count(result), 1u) << "result not allowed: " << where;
        if (result == E_UNEXPECTED) {
          EXPECT_FALSE(run.reports.empty()) << where;
        }
      }
    }
  }
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (std::size_t entry = 0; entry < EntryPoints().size(); ++entry)
    for (bool traces : {false, true}) cases.push_back({entry, traces});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& iInfo) {
  std::string name = EntryPoints()[iInfo.param.entry].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + (iInfo.param.traces ? "_TracingOn" : "_TracingOff");
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, FaultSweep, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
