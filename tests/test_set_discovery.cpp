// Set discovery and loading: the annotation sets found under a representation reference, by
// asking the stream service at each representation instance or occurrence, or by loading the
// set of its single representation instance; and the guarded entry points of both.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kAppendLine =
    "QOVTPSUSMToolbox::GetLightSetOfRepRef LightSet found and append for RepRef:\n";

// The host calls that say which service was made and what it was asked.
const std::vector<std::string> kServiceOps = {
    "QOVInstantiateComponent",
    "QOVIPLMNavRepReference::ListRepInstances",
    "QOVIPLMNavReference::ListOccurrences",
    "QOVITPSStreamUnstreamServices::FindLightSet",
    "QOVTPSInstantiateComponentBase",
    "QOVITPSLightSetServices::LoadLightSet",
};
const char* const kMakeStream = "QOVInstantiateComponent QOVETPSStreamUnstreamServices";
const char* const kListInstances = "QOVIPLMNavRepReference::ListRepInstances [Rep]";
const char* const kListOccurrences = "QOVIPLMNavReference::ListOccurrences [Rep]";
const char* const kMakeLoader = "QOVTPSInstantiateComponentBase 60";

std::string Find(const std::string& iSite) {
  return "QOVITPSStreamUnstreamServices::FindLightSet [stream service] " + iSite;
}
std::string Load(const std::string& iSite) {
  return "QOVITPSLightSetServices::LoadLightSet [set loading services] " + iSite + " 0,1,1";
}

// The trace of a set appended at an occurrence: the line, then the occurrence's alias dump.
std::string AppendTrace(const std::string& iOccurrence) {
  return std::string(kAppendLine) + "QOVTPSUSMToolbox::DumpObjAlias Obj name = " + iOccurrence +
         "\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = Occurrence\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = OccurrenceImpl\n\n";
}

std::vector<std::string> Labels(const QOVListValQOVBaseUnknown_var& iList) {
  std::vector<std::string> labels;
  for (int i = 1; i <= iList.Size(); ++i) labels.push_back(qovsim::LabelOf(iList[i]));
  return labels;
}

void Fault(const char* iOp, qovsim::Fault iAction, const std::string& iArgs = "") {
  qovsim::FaultPlan::Add({iOp, "", iArgs, 0, iAction});
}

// A representation reference "Rep", and the set "Before" that a caller's list may hold already.
class SetDiscoveryTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    before = &world->AddSet("Before", "uuid-before");
  }

  // The representation cannot list its instances; one occurrence per label stands for it.
  std::vector<qovsim::Occurrence*> ReachedByOccurrences(const std::vector<std::string>& iLabels) {
    rep->listsInstances = false;
    std::vector<qovsim::Occurrence*> occurrences;
    for (const std::string& label : iLabels)
      occurrences.push_back(&world->AddOccurrence(nullptr, *rep, label));
    return occurrences;
  }

  // Loading gives the set that can be loaded at the site, once, with no trace, and lets the
  // services go.
  void ExpectLoadedFrom(qovsim::Node& iSite, const std::vector<std::string>& iJournal) {
    qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
    iSite.loadableSet = &set;
    qovsim::ScopedEnv traces(kTraces, "1");
    const QOVBaseUnknown_var repRef(rep->RootObject());
    QOVListValQOVBaseUnknown_var sets;
    sets.Append(QOVBaseUnknown_var(before->RootObject()));
    qovsim::Journal::Clear();
    const qovsim::Ledger::Checkpoint callMark = qovsim::Ledger::Mark();

    const auto [result, err] =
        CaptureResult([&] { return Toolbox::LoadLightSetOfRepRef(repRef, sets); });

    EXPECT_EQ(result, S_OK);
    EXPECT_THAT(Labels(sets), ElementsAre("Before", "Set"));
    EXPECT_EQ(static_cast<QOVBaseUnknown*>(sets[2]), set.RootObject());
    EXPECT_EQ(err, "");
    EXPECT_THAT(ReportTexts(), IsEmpty());
    EXPECT_THAT(qovsim::Journal::Lines(kServiceOps), ElementsAreArray(iJournal));
    // The services are gone; the set is held by the world and the list.
    EXPECT_EQ(qovsim::Ledger::LiveSince(callMark), 0u);
    EXPECT_EQ(qovsim::Ledger::RefCountOf(set.RootObject()), 2u);

    // Loaded again into the same list, the set is not listed twice.
    EXPECT_EQ(Toolbox::LoadLightSetOfRepRef(repRef, sets), S_OK);
    EXPECT_THAT(Labels(sets), ElementsAre("Before", "Set"));
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::LightSet* before = nullptr;
};

TEST_F(SetDiscoveryTest, InstanceWayAppendsTheSetOfTheOneInstanceWithoutTrace) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  qovsim::LightSet& set = world->StoreSet(world->AddSet("Set", "uuid-set"), instance);
  qovsim::ScopedEnv traces(kTraces, "1");
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var sets;
  sets.Append(Root(*before));
  qovsim::Journal::Clear();
  const qovsim::Ledger::Checkpoint callMark = qovsim::Ledger::Mark();

  const auto [result, err] =
      CaptureResult([&] { return Toolbox::GetLightSetOfRepRef(repRef, sets); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(Labels(sets), ElementsAre("Before", "Set"));
  // The handle is made on the pointer exactly as the service gave it.
  EXPECT_EQ(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(sets[2])), &set);
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(kServiceOps),
              ElementsAre(kMakeStream, kListInstances, kListInstances, Find("Rep.1")));
  // The service is gone; the set is held by the world and the list only: the module took its
  // own reference on the pointer the service lent, and gave none back.
  EXPECT_EQ(qovsim::Ledger::LiveSince(callMark), 0u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(set.RootObject()), 2u);
  sets.RemoveAll();
  EXPECT_EQ(qovsim::Ledger::RefCountOf(set.RootObject()), 1u);
}

TEST_F(SetDiscoveryTest, TwoOccurrencesGivingOneSetAppendItOnceWithOneTrace) {
  const std::vector<qovsim::Occurrence*> occurrences =
      ReachedByOccurrences({"Root/A/Rep", "Root/B/Rep", "Root/C/Rep"});
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  world->StoreSet(set, *occurrences[0]);
  world->StoreSet(set, *occurrences[1]);
  qovsim::ScopedEnv traces(kTraces, "1");
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var sets;
  qovsim::Journal::Clear();

  const auto [result, err] =
      CaptureResult([&] { return Toolbox::GetLightSetOfRepRef(repRef, sets); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(Labels(sets), ElementsAre("Set"));
  EXPECT_EQ(err, AppendTrace("Root/A/Rep"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(kServiceOps),
              ElementsAre(kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                          Find("Root/B/Rep"), Find("Root/C/Rep")));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(set.RootObject()), 2u);
}

TEST_F(SetDiscoveryTest, SetsFollowTheOccurrenceOrderBehindWhatTheListHeld) {
  const std::vector<qovsim::Occurrence*> occurrences =
      ReachedByOccurrences({"Root/A/Rep", "Root/B/Rep", "Root/C/Rep"});
  qovsim::LightSet& held = world->AddSet("Held", "uuid-held");
  qovsim::LightSet& first = world->AddSet("First", "uuid-first");
  qovsim::LightSet& second = world->AddSet("Second", "uuid-second");
  world->StoreSet(held, *occurrences[0]);
  world->StoreSet(first, *occurrences[1]);
  world->StoreSet(second, *occurrences[2]);
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var sets;
  sets.Append(Root(*before));
  sets.Append(Root(held));

  for (const char* tracing : {"1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(tracing != nullptr ? "tracing on" : "tracing off");
    qovsim::ScopedEnv traces(kTraces, tracing);
    QOVListValQOVBaseUnknown_var list = sets;

    const auto [result, err] =
        CaptureResult([&] { return Toolbox::GetLightSetOfRepRef(repRef, list); });

    EXPECT_EQ(result, S_OK);
    EXPECT_THAT(Labels(list), ElementsAre("Before", "Held", "First", "Second"));
    // Nothing is written for the set the list held already.
    EXPECT_EQ(err, tracing != nullptr ? AppendTrace("Root/B/Rep") + AppendTrace("Root/C/Rep")
                                      : std::string());
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(SetDiscoveryTest, EveryDiscoveryMakesItsOwnStreamServiceAndGivesItBack) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  world->StoreSet(world->AddSet("Set", "uuid-set"), instance);
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var sets;
  qovsim::Journal::Clear();

  for (int call = 1; call <= 2; ++call) {
    const qovsim::Ledger::Checkpoint callMark = qovsim::Ledger::Mark();
    EXPECT_EQ(Toolbox::GetLightSetOfRepRef(repRef, sets), S_OK);
    EXPECT_EQ(qovsim::Ledger::LiveSince(callMark), 0u) << "call " << call;
    EXPECT_EQ(qovsim::Journal::Count("QOVInstantiateComponent"), static_cast<std::size_t>(call));
  }
  EXPECT_THAT(Labels(sets), ElementsAre("Set"));
  EXPECT_THAT(qovsim::Journal::Lines({"QOVInstantiateComponent"}),
              ElementsAre(kMakeStream, kMakeStream));
}

TEST_F(SetDiscoveryTest, SeveralOccurrencesAreAllAskedWhileLoadingNeedsASingleOne) {
  const std::vector<qovsim::Occurrence*> occurrences =
      ReachedByOccurrences({"Root/A/Rep", "Root/B/Rep"});
  world->StoreSet(world->AddSet("First", "uuid-first"), *occurrences[0]);
  world->StoreSet(world->AddSet("Second", "uuid-second"), *occurrences[1]);
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var found;
  QOVListValQOVBaseUnknown_var loaded;

  EXPECT_EQ(Toolbox::GetLightSetOfRepRef(repRef, found), S_OK);
  EXPECT_THAT(Labels(found), ElementsAre("First", "Second"));
  EXPECT_THAT(ReportTexts(), IsEmpty());

  qovsim::Journal::Clear();
  EXPECT_EQ(Toolbox::LoadLightSetOfRepRef(repRef, loaded), E_UNEXPECTED);
  EXPECT_EQ(loaded.Size(), 0);
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse));
  EXPECT_EQ(qovsim::Journal::Count("QOVTPSInstantiateComponentBase"), 0u);
}

TEST_F(SetDiscoveryTest, LoadingAsksTheInstanceForItsSetWithZeroOneOne) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  ExpectLoadedFrom(instance, {kListInstances, kMakeLoader, Load("Rep.1")});
}

TEST_F(SetDiscoveryTest, LoadingAsksTheSingleOccurrenceWhenInstancesCannotBeListed) {
  qovsim::Occurrence& occurrence = *ReachedByOccurrences({"Root/A/Rep"})[0];
  ExpectLoadedFrom(occurrence, {kListInstances, kListOccurrences, kMakeLoader, Load("Root/A/Rep")});
}

TEST_F(SetDiscoveryTest, GuardedEntryPointsGiveWhatTheirInnerOperationGives) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  world->StoreSet(world->AddSet("Found", "uuid-found"), instance);
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVListValQOVBaseUnknown_var found;
  EXPECT_EQ(Toolbox::GetSetsOfRepRef(repRef, found), S_OK);
  EXPECT_THAT(Labels(found), ElementsAre("Found"));

  instance.storedSet = nullptr;
  instance.loadableSet = &world->AddSet("Loaded", "uuid-loaded");
  QOVListValQOVBaseUnknown_var loaded;
  EXPECT_EQ(Toolbox::LoadSetsOfRepRef(repRef, loaded), S_OK);
  EXPECT_THAT(Labels(loaded), ElementsAre("Loaded"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Failures and skipped entries. Tracing is on throughout; the list holds "Before" at the start.
// ---------------------------------------------------------------------------------------------
enum class Access { Discover, GetSets, Load, LoadSets };

struct AccessCase {
  const char* name;
  Access access;
  // Builds the scenario below "Rep" (and any fault), and gives the argument of the call.
  std::function<QOVBaseUnknown_var(qovsim::World&, qovsim::RepRef&)> input;
  HRESULT result;
  std::vector<std::string> reports;
  std::vector<std::string> sets;     // the list after the call
  std::vector<std::string> journal;  // the calls among kServiceOps
  std::string err;                   // standard error
};

void PrintTo(const AccessCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

// "Rep" with representation instances holding the given sets ("" for none).
QOVBaseUnknown_var WithInstances(qovsim::World& iWorld, qovsim::RepRef& iRep,
                                 const std::vector<std::string>& iSets) {
  for (std::size_t i = 0; i < iSets.size(); ++i) {
    qovsim::RepInstance& instance = iWorld.AddRepInstance(iRep, "Rep." + std::to_string(i + 1));
    if (!iSets[i].empty()) iWorld.StoreSet(iWorld.AddSet(iSets[i], "uuid-" + iSets[i]), instance);
    instance.loadableSet = instance.storedSet;
  }
  return Root(iRep);
}

// "Rep" reached through occurrences "Root/A/Rep", "Root/B/Rep", ... holding the given sets.
QOVBaseUnknown_var WithOccurrences(qovsim::World& iWorld, qovsim::RepRef& iRep,
                                   const std::vector<std::string>& iSets) {
  iRep.listsInstances = false;
  for (std::size_t i = 0; i < iSets.size(); ++i) {
    qovsim::Occurrence& occurrence = iWorld.AddOccurrence(
        nullptr, iRep, std::string("Root/") + static_cast<char>('A' + i) + "/Rep");
    if (!iSets[i].empty()) iWorld.StoreSet(iWorld.AddSet(iSets[i], "uuid-" + iSets[i]), occurrence);
    occurrence.loadableSet = occurrence.storedSet;
  }
  return Root(iRep);
}

QOVBaseUnknown_var Empty(qovsim::World&, qovsim::RepRef&) { return QOVBaseUnknown_var(); }

const AccessCase kAccessCases[] = {
    // Discovery: failures before anything is appended.
    {/*name=*/"EmptyRepRef",
     /*access=*/Access::Discover,
     /*input=*/Empty,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{},
     /*err=*/""},
    {/*name=*/"StreamServiceCannotBeMade",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVInstantiateComponent", qovsim::Fault::Fail);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream},
     /*err=*/""},
    {/*name=*/"StreamServiceIsNull",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVInstantiateComponent", qovsim::Fault::NullOut);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream},
     /*err=*/""},
    {/*name=*/"NotARepRef",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef&) { return Root(w.AddThing("Thing")); },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream},
     /*err=*/""},
    {/*name=*/"NoInstance",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) { return WithInstances(w, r, {}); },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances},
     /*err=*/""},
    {/*name=*/"TwoInstances",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithInstances(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances},
     /*err=*/""},
    {/*name=*/"OccurrencesCannotBeListed",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVIPLMNavReference::ListOccurrences", qovsim::Fault::Fail);
       return WithOccurrences(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences},
     /*err=*/""},
    {/*name=*/"OccurrenceWayWithoutReferenceInterface",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       r.Lack(IID_QOVIPLMNavReference);
       return WithOccurrences(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances},
     /*err=*/""},

    // Discovery: answers that append nothing, and entries that are reported and skipped.
    {/*name=*/"InstanceWithoutSet",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) { return WithInstances(w, r, {""}); },
     /*result=*/S_OK,
     /*reports=*/{},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances, Find("Rep.1")},
     /*err=*/""},
    // A service that cannot answer fails the discovery: it is no "no set here".
    {/*name=*/"InstanceFindFails",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSStreamUnstreamServices::FindLightSet", qovsim::Fault::Fail);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances, Find("Rep.1")},
     /*err=*/""},
    {/*name=*/"InstanceFoundButNull",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSStreamUnstreamServices::FindLightSet", qovsim::Fault::NullOut);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances, Find("Rep.1")},
     /*err=*/""},
    {/*name=*/"OccurrencesHoldNoSet",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithOccurrences(w, r, {"", ""});
     },
     /*result=*/S_OK,
     /*reports=*/{},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                  Find("Root/B/Rep")},
     /*err=*/""},
    {/*name=*/"NoOccurrence",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) { return WithOccurrences(w, r, {}); },
     /*result=*/S_OK,
     /*reports=*/{},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences},
     /*err=*/""},
    // Every occurrence is still asked, and what was found stays in the list.
    {/*name=*/"OneOccurrenceFindFails",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSStreamUnstreamServices::FindLightSet", qovsim::Fault::Fail, "Root/A/Rep");
       return WithOccurrences(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before", "S2"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                  Find("Root/B/Rep")},
     /*err=*/AppendTrace("Root/B/Rep")},
    {/*name=*/"OneOccurrenceFoundButNull",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSStreamUnstreamServices::FindLightSet", qovsim::Fault::NullOut, "Root/A/Rep");
       return WithOccurrences(w, r, {"S1", "S2"});
     },
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*sets=*/{"Before", "S2"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                  Find("Root/B/Rep")},
     /*err=*/AppendTrace("Root/B/Rep")},
    {/*name=*/"NullOccurrenceEntry",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVIPLMNavReference::ListOccurrences", qovsim::Fault::NullOut);
       return WithOccurrences(w, r, {"Set"});
     },
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences},
     /*err=*/""},
    {/*name=*/"AliasDumpFailsAndTheSetStays",
     /*access=*/Access::Discover,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       QOVBaseUnknown_var repRef = WithOccurrences(w, r, {"S1", "S2"});
       w.OccurrencesOf(&r)[0]->Lack(IID_QOVIAlias);
       return repRef;
     },
     /*result=*/S_OK,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*sets=*/{"Before", "S1", "S2"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                  Find("Root/B/Rep")},
     /*err=*/AppendTrace("") + AppendTrace("Root/B/Rep")},

    // The guarded discovery: its own report after the inner one; nothing for skipped entries.
    {/*name=*/"GuardedEmptyRepRef",
     /*access=*/Access::GetSets,
     /*input=*/Empty,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{},
     /*err=*/""},
    {/*name=*/"GuardedStreamServiceCannotBeMade",
     /*access=*/Access::GetSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVInstantiateComponent", qovsim::Fault::Fail);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream},
     /*err=*/""},
    {/*name=*/"GuardedTwoInstances",
     /*access=*/Access::GetSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithInstances(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream, kListInstances, kListInstances},
     /*err=*/""},
    {/*name=*/"GuardedNotARepRef",
     /*access=*/Access::GetSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef&) { return Root(w.AddThing("Thing")); },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kMakeStream},
     /*err=*/""},
    {/*name=*/"GuardedSearchFailsAtOneOccurrence",
     /*access=*/Access::GetSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSStreamUnstreamServices::FindLightSet", qovsim::Fault::Fail, "Root/A/Rep");
       return WithOccurrences(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before", "S2"},
     /*journal=*/{kMakeStream, kListInstances, kListOccurrences, Find("Root/A/Rep"),
                  Find("Root/B/Rep")},
     /*err=*/AppendTrace("Root/B/Rep")},

    // Loading.
    {/*name=*/"LoadEmptyRepRef",
     /*access=*/Access::Load,
     /*input=*/Empty,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{},
     /*err=*/""},
    {/*name=*/"LoadNoInstance",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) { return WithInstances(w, r, {}); },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances},
     /*err=*/""},
    {/*name=*/"LoadTwoInstances",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithInstances(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances},
     /*err=*/""},
    {/*name=*/"LoadTwoOccurrences",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithOccurrences(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kListOccurrences},
     /*err=*/""},
    {/*name=*/"LoadServicesCannotBeMade",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVTPSInstantiateComponentBase", qovsim::Fault::Fail);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kMakeLoader},
     /*err=*/""},
    {/*name=*/"LoadServicesAreNull",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVTPSInstantiateComponentBase", qovsim::Fault::NullOut);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kMakeLoader},
     /*err=*/""},
    {/*name=*/"LoadFails",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) { return WithInstances(w, r, {""}); },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kMakeLoader, Load("Rep.1")},
     /*err=*/""},
    {/*name=*/"LoadGivesEmptySet",
     /*access=*/Access::Load,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSLightSetServices::LoadLightSet", qovsim::Fault::NullOut);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kMakeLoader, Load("Rep.1")},
     /*err=*/""},

    // The guarded loading.
    {/*name=*/"GuardedLoadEmptyRepRef",
     /*access=*/Access::LoadSets,
     /*input=*/Empty,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*sets=*/{"Before"},
     /*journal=*/{},
     /*err=*/""},
    {/*name=*/"GuardedLoadTwoInstances",
     /*access=*/Access::LoadSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       return WithInstances(w, r, {"S1", "S2"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances},
     /*err=*/""},
    {/*name=*/"GuardedLoadGivesEmptySet",
     /*access=*/Access::LoadSets,
     /*input=*/[](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVITPSLightSetServices::LoadLightSet", qovsim::Fault::NullOut);
       return WithInstances(w, r, {"Set"});
     },
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle, kFalse},
     /*sets=*/{"Before"},
     /*journal=*/{kListInstances, kMakeLoader, Load("Rep.1")},
     /*err=*/""},
};

class SetAccessCaseTest : public SetDiscoveryTest,
                          public ::testing::WithParamInterface<AccessCase> {};

TEST_P(SetAccessCaseTest, ResultReportsListAndHostCalls) {
  const AccessCase& access = GetParam();
  const QOVBaseUnknown_var repRef = access.input(*world, *rep);
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var sets;
  sets.Append(Root(*before));
  qovsim::Journal::Clear();

  HRESULT result = S_FALSE;
  const std::string err = CaptureStderr([&] {
    switch (access.access) {
      case Access::Discover:
        result = Toolbox::GetLightSetOfRepRef(repRef, sets);
        break;
      case Access::GetSets:
        result = Toolbox::GetSetsOfRepRef(repRef, sets);
        break;
      case Access::Load:
        result = Toolbox::LoadLightSetOfRepRef(repRef, sets);
        break;
      case Access::LoadSets:
        result = Toolbox::LoadSetsOfRepRef(repRef, sets);
        break;
    }
  });

  EXPECT_EQ(result, access.result);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(access.reports));
  EXPECT_THAT(Labels(sets), ElementsAreArray(access.sets));
  EXPECT_THAT(qovsim::Journal::Lines(kServiceOps), ElementsAreArray(access.journal));
  EXPECT_EQ(err, access.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetAccessCaseTest, ::testing::ValuesIn(kAccessCases), NameOf());

}  // namespace
