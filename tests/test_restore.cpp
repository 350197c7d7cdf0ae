// Restore from an overload: every annotation set of the overload's representation (found, or
// loaded when none is found) gets both of its flags from the code the overload holds for it,
// and its owner is notified; a set that fails is reported and the next one restored.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The calls that write a set's flags and send its notification.
const std::vector<std::string> kWriteOps = {
    "QOVITPSSetEnable::SetEnable",
    "QOVITPSSetEnable::ApplyEnable",
    "QOVIKORSetVisuForDisplay::SetVisuForDisplay",
    "QOVIModelEvents::Dispatch",
};

std::vector<std::string> Writes(const std::string& iSet, int iValue, const std::string& iOwner) {
  const std::string value = std::to_string(iValue);
  return {"QOVITPSSetEnable::SetEnable [" + iSet + "] " + value,
          "QOVITPSSetEnable::ApplyEnable [" + iSet + "] " + value,
          "QOVIKORSetVisuForDisplay::SetVisuForDisplay [" + iSet + "] " + value,
          "QOVIModelEvents::Dispatch [" + iOwner + "] " + iOwner + " flag=1"};
}

std::vector<std::string> Joined(std::vector<std::string> iFirst,
                                const std::vector<std::string>& iSecond) {
  iFirst.insert(iFirst.end(), iSecond.begin(), iSecond.end());
  return iFirst;
}

// "target <- object flag=N id" for each notification the listeners received.
std::vector<std::string> NotificationTexts(const qovsim::World& iWorld) {
  std::vector<std::string> texts;
  for (const qovsim::Notification& n : iWorld.Notifications())
    texts.push_back(n.target + " <- " + n.object + " flag=" + std::to_string(n.flag) +
                    (n.idIsBaseUnknown ? " QOVBaseUnknown" : " other id"));
  return texts;
}

std::string Notified(const std::string& iOwner) {
  return iOwner + " <- " + iOwner + " flag=1 QOVBaseUnknown";
}

std::string Flags(const qovsim::LightSet& iSet) {
  return std::to_string(iSet.enable) + "/" + std::to_string(iSet.visu);
}

void Fault(const std::string& iOp, const std::string& iTarget, const std::string& iArgs,
           qovsim::Fault iAction, int iNth = 1) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

// A representation "Rep" that lists no instances: two occurrences stand for it, "Occ1" where
// the set "Set1" is stored and "Occ2" where "Set2" is; each occurrence owns its set. The scene
// state "Scene" holds an overload for the representation.
class Restore : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    rep->listsInstances = false;
    occ1 = &world->AddOccurrence(nullptr, *rep, "Occ1");
    occ2 = &world->AddOccurrence(nullptr, *rep, "Occ2");
    set1 = &world->StoreSet(world->AddSet("Set1", "uuid-set1"), *occ1);
    set2 = &world->StoreSet(world->AddSet("Set2", "uuid-set2"), *occ2);
    set1->owner = occ1;
    set2->owner = occ2;
    state = &world->AddState("Scene");
    overload = &state->OverloadFor(*rep);
  }

  static void SetFlags(qovsim::LightSet& ioSet, unsigned char iValue) {
    ioSet.enable = iValue;
    ioSet.visu = iValue;
  }

  HRESULT Update(qovsim::Overload* iOverload) {
    qovsim::Journal::Clear();
    world->ClearNotifications();
    return QOVTPSUSMToolbox::UpdateRepInstOfRepRef(iOverload);
  }

  std::vector<uint32_t> References() const {
    std::vector<uint32_t> counts;
    for (qovsim::Node* node : std::vector<qovsim::Node*>{rep, occ1, occ2, set1, set2})
      counts.push_back(qovsim::Ledger::RefCountOf(node->RootObject()));
    return counts;
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::Occurrence* occ1 = nullptr;
  qovsim::Occurrence* occ2 = nullptr;
  qovsim::LightSet* set1 = nullptr;
  qovsim::LightSet* set2 = nullptr;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Sets restored
// ---------------------------------------------------------------------------------------------
TEST_F(Restore, SetWithCodeTwoIsSwitchedOnAndSetWithoutPropertyOff) {
  overload->Put("uuid-set1", 2);
  SetFlags(*set1, 0);
  SetFlags(*set2, 1);
  const std::vector<uint32_t> before = References();

  EXPECT_EQ(Update(overload), S_OK);

  EXPECT_EQ(Flags(*set1), "1/1");
  EXPECT_EQ(Flags(*set2), "0/0");
  // Each set's flags are written, then its owner told, before the next set.
  EXPECT_THAT(qovsim::Journal::Lines(kWriteOps),
              ElementsAreArray(Joined(Writes("Set1", 1, "Occ1"), Writes("Set2", 0, "Occ2"))));
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ1"), Notified("Occ2")));
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // Looked up, never created; the overload keeps what it held.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene:Rep] uuid-set1 mode=1",
                          "QOVUSMOverload::GetProperty [Scene:Rep] uuid-set2 mode=1"));
  EXPECT_EQ(overload->Codes(), (std::map<std::string, int32_t>{{"uuid-set1", 2}}));
  EXPECT_EQ(References(), before);
}

struct CodeCase {
  int code;  // 0: no property for the set
  unsigned char flags;
};

std::ostream& operator<<(std::ostream& oStream, const CodeCase& iCase) {
  return oStream << "code " << iCase.code;
}

const CodeCase kCodeCases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {7, 0}};

class RestoreCode : public Restore, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(RestoreCode, WritesBothFlagsFromTheStoredCode) {
  const CodeCase& c = GetParam();
  if (c.code != 0) overload->Put("uuid-set1", c.code);
  overload->Put("uuid-set2", 2);
  SetFlags(*set1, c.flags ? 0 : 1);
  SetFlags(*set2, 0);
  set1->show = QOVShowAttributShow;

  EXPECT_EQ(Update(overload), S_OK);

  EXPECT_EQ(Flags(*set1), c.flags ? "1/1" : "0/0");
  EXPECT_EQ(Flags(*set2), "1/1");
  // The set's own show attribute is not touched, whatever the code says of it.
  EXPECT_EQ(set1->show, QOVShowAttributShow);
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ1"), Notified("Occ2")));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Codes, RestoreCode, ::testing::ValuesIn(kCodeCases),
                         [](const ::testing::TestParamInfo<CodeCase>& iInfo) {
                           return "Code" + std::to_string(iInfo.param.code);
                         });

TEST_F(Restore, OwnerWithoutModelEventsGetsNoNotificationButItsSetIsWritten) {
  overload->Put("uuid-set1", 3);
  overload->Put("uuid-set2", 1);
  SetFlags(*set1, 0);
  SetFlags(*set2, 1);
  occ1->Lack(IID_QOVIModelEvents);

  EXPECT_EQ(Update(overload), S_OK);

  EXPECT_EQ(Flags(*set1), "1/1");
  EXPECT_EQ(Flags(*set2), "0/0");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ2")));
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse));
}

TEST_F(Restore, NotificationNamesTheOwnerOfASetStoredElsewhere) {
  qovsim::PlainNode& keeper = world->AddThing("Keeper");
  set1->owner = &keeper;
  overload->Put("uuid-set1", 2);

  EXPECT_EQ(Update(overload), S_OK);

  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Keeper"), Notified("Occ2")));
  EXPECT_EQ(qovsim::Journal::Count("QOVBaseUnknown::GetImpl"), 2u);
}

// ---------------------------------------------------------------------------------------------
// Loading when no set is found
// ---------------------------------------------------------------------------------------------
// A representation "Loaded" with a single instance "Loaded.1" whose set "Set3" can be loaded
// but is not found.
class RestoreLoading : public Restore {
 protected:
  void SetUp() override {
    Restore::SetUp();
    loadedRep = &world->AddRep("Loaded");
    loadedInstance = &world->AddRepInstance(*loadedRep, "Loaded.1");
    set3 = &world->AddSet("Set3", "uuid-set3");
    set3->owner = loadedInstance;
    loadedInstance->loadableSet = set3;
    loadedOverload = &state->OverloadFor(*loadedRep);
  }

  qovsim::RepRef* loadedRep = nullptr;
  qovsim::RepInstance* loadedInstance = nullptr;
  qovsim::LightSet* set3 = nullptr;
  qovsim::Overload* loadedOverload = nullptr;
};

TEST_F(RestoreLoading, LoadsTheSetAndRestoresItLikeAFoundOne) {
  loadedOverload->Put("uuid-set3", 2);
  SetFlags(*set3, 0);
  qovsim::ScopedEnv traces(kTraces, "1");

  const auto [result, err] = CaptureResult([&] { return Update(loadedOverload); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(Flags(*set3), "1/1");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Loaded.1")));
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSLightSetServices::LoadLightSet"), 1u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(err,
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Update for RepRef:\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj name = Loaded\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = RepRef\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = RepRefImpl\n\n"
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Annotation Set loaded:\n"
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Name = Set3\n"
            "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n"
            "QOVTPSUSMToolbox::GetLightObjUSMVis Name = Set3\n"
            "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = 2\n\n"
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Property Get:\n"
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Name = Set3\n"
            "QOVTPSUSMToolbox::UpdateRepInstOfRepRef USMVis = 2\n\n");
}

TEST_F(RestoreLoading, LoadedSetWithoutPropertyIsSwitchedOffSilently) {
  SetFlags(*set3, 1);

  const std::string err = CaptureStderr([&] { EXPECT_EQ(Update(loadedOverload), S_OK); });

  EXPECT_EQ(Flags(*set3), "0/0");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Loaded.1")));
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(RestoreLoading, FailedLoadingChangesNoSet) {
  loadedOverload->Put("uuid-set3", 2);
  SetFlags(*set3, 0);
  Fault("QOVITPSLightSetServices::LoadLightSet", "", "", qovsim::Fault::Fail);

  EXPECT_EQ(Update(loadedOverload), E_UNEXPECTED);

  EXPECT_EQ(Flags(*set3), "0/0");
  EXPECT_THAT(qovsim::Journal::Lines(kWriteOps), IsEmpty());
  EXPECT_THAT(NotificationTexts(*world), IsEmpty());
  // The loading's own report, the loading entry's, then the restore's.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
}

TEST_F(Restore, FoundSetsAreNotLoaded) {
  EXPECT_EQ(Update(overload), S_OK);

  EXPECT_EQ(qovsim::Journal::Count("QOVTPSInstantiateComponentBase"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSLightSetServices::LoadLightSet"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Failures before any set is handled
// ---------------------------------------------------------------------------------------------
enum class Physical { Rep, Product, Thing, None };

struct RefusalCase {
  const char* name;
  Physical physical;
  bool traces;
  const char* faultOp;
  qovsim::Fault fault;
  std::vector<std::string> reports;
  const char* err;
};

std::ostream& operator<<(std::ostream& oStream, const RefusalCase& iCase) {
  return oStream << iCase.name;
}

const char* const kUpdateLine = "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Update for RepRef:\n";

const std::vector<RefusalCase> kRefusalCases = {
    {/*name=*/"NullOverload", /*physical=*/Physical::None, /*traces=*/true, /*faultOp=*/"",
     /*fault=*/qovsim::Fault::None, /*reports=*/{kNullPointer}, /*err=*/""},
    {/*name=*/"EmptyPhysicalObject",
     /*physical=*/Physical::Rep,
     /*traces=*/true,
     /*faultOp=*/"QOVUSMOverload::GetPhysicalObject",
     /*fault=*/qovsim::Fault::NullOut,
     /*reports=*/{kNullHandle},
     /*err=*/""},
    {/*name=*/"PhysicalObjectIsAProduct",
     /*physical=*/Physical::Product,
     /*traces=*/true,
     /*faultOp=*/"",
     /*fault=*/qovsim::Fault::None,
     /*reports=*/{kNullHandle},
     /*err=*/""},
    {/*name=*/"PhysicalObjectIsAPlainThing",
     /*physical=*/Physical::Thing,
     /*traces=*/true,
     /*faultOp=*/"",
     /*fault=*/qovsim::Fault::None,
     /*reports=*/{kNullHandle},
     /*err=*/""},
    {/*name=*/"DiscoveryFails",
     /*physical=*/Physical::Rep,
     /*traces=*/false,
     /*faultOp=*/"QOVInstantiateComponent",
     /*fault=*/qovsim::Fault::Fail,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*err=*/""},
    // One occurrence cannot be asked for its set: the other is asked, and the set found there
    // is not restored either.
    {/*name=*/"SetSearchFailsAtOneOccurrence",
     /*physical=*/Physical::Rep,
     /*traces=*/false,
     /*faultOp=*/"QOVITPSStreamUnstreamServices::FindLightSet",
     /*fault=*/qovsim::Fault::Fail,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*err=*/""},
};

class RestoreRefused : public Restore, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RestoreRefused, ReturnsUnexpectedAndChangesNoSet) {
  const RefusalCase& c = GetParam();
  overload->Put("uuid-set1", 2);
  overload->Put("uuid-set2", 2);
  SetFlags(*set1, 0);
  SetFlags(*set2, 0);
  qovsim::Overload* target = overload;
  if (c.physical == Physical::Product) {
    target = &state->OverloadFor(world->AddProduct("Product"));
  } else if (c.physical == Physical::Thing) {
    target = &state->OverloadFor(world->AddThing("Thing"));
  } else if (c.physical == Physical::None) {
    target = nullptr;
  }
  if (c.fault != qovsim::Fault::None) Fault(c.faultOp, "", "", c.fault);
  qovsim::ScopedEnv traces(kTraces, c.traces ? "1" : nullptr);

  const auto [result, err] = CaptureResult([&] { return Update(target); });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(err, c.err);
  EXPECT_EQ(Flags(*set1), "0/0");
  EXPECT_EQ(Flags(*set2), "0/0");
  EXPECT_THAT(qovsim::Journal::Lines(kWriteOps), IsEmpty());
  EXPECT_THAT(NotificationTexts(*world), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreRefused, ::testing::ValuesIn(kRefusalCases), NameOf());

// ---------------------------------------------------------------------------------------------
// A failure for one set: reported, and the next set restored
// ---------------------------------------------------------------------------------------------
// Set1 (stored code 2, flags 0/0 before) meets the failure; Set2 (stored code 3, flags 0/0
// before) is restored and notified.
struct SetFailureCase {
  const char* name;
  const char* op;
  const char* target;
  const char* args;
  qovsim::Fault fault;
  int nth;
  bool traces;
  std::vector<std::string> reports;
  const char* set1Flags;
};

std::ostream& operator<<(std::ostream& oStream, const SetFailureCase& iCase) {
  return oStream << iCase.name;
}

const qovsim::Fault kFail = qovsim::Fault::Fail;
const qovsim::Fault kNull = qovsim::Fault::NullOut;

const std::vector<SetFailureCase> kSetFailureCases = {
    {/*name=*/"CodeCannotBeRead",
     /*op=*/"QOVITPSLightObj::GetUUID",
     /*target=*/"Set1",
     /*args=*/"",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*set1Flags=*/"0/0"},
    {/*name=*/"EnableFlagCannotBeWritten",
     /*op=*/"QOVITPSSetEnable::SetEnable",
     /*target=*/"Set1",
     /*args=*/"",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse, kFalse},
     /*set1Flags=*/"0/0"},
    {/*name=*/"DisplayFlagCannotBeWritten",
     /*op=*/"QOVIKORSetVisuForDisplay::SetVisuForDisplay",
     /*target=*/"Set1",
     /*args=*/"",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse, kFalse},
     /*set1Flags=*/"1/0"},
    {/*name=*/"NotASet", /*op=*/"QueryInterface", /*target=*/"Set1", /*args=*/"QOVITPSLightSet",
     /*fault=*/kFail, /*nth=*/1, /*traces=*/false, /*reports=*/{kFalse}, /*set1Flags=*/"1/1"},
    {/*name=*/"SetInterfaceIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"Set1",
     /*args=*/"QOVITPSLightSet",
     /*fault=*/kNull,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kNullPointer},
     /*set1Flags=*/"1/1"},
    {/*name=*/"OwnerCannotBeGiven",
     /*op=*/"QOVITPSLightSet::GetOwner",
     /*target=*/"Set1",
     /*args=*/"",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse},
     /*set1Flags=*/"1/1"},
    {/*name=*/"OwnerIsNull",
     /*op=*/"QOVITPSLightSet::GetOwner",
     /*target=*/"Set1",
     /*args=*/"",
     /*fault=*/kNull,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kNullPointer},
     /*set1Flags=*/"1/1"},
    {/*name=*/"OwnerRootQueryFails",
     /*op=*/"QueryInterface",
     /*target=*/"Occ1",
     /*args=*/"QOVBaseUnknown",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse},
     /*set1Flags=*/"1/1"},
    {/*name=*/"OwnerRootIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"Occ1",
     /*args=*/"QOVBaseUnknown",
     /*fault=*/kNull,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kNullPointer},
     /*set1Flags=*/"1/1"},
    {/*name=*/"ModelEventsQueryFails",
     /*op=*/"QueryInterface",
     /*target=*/"Occ1",
     /*args=*/"QOVIModelEvents",
     /*fault=*/kFail,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kFalse},
     /*set1Flags=*/"1/1"},
    {/*name=*/"ModelEventsIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"Occ1",
     /*args=*/"QOVIModelEvents",
     /*fault=*/kNull,
     /*nth=*/1,
     /*traces=*/false,
     /*reports=*/{kNullPointer},
     /*set1Flags=*/"1/1"},
};

class RestoreWithCodes : public Restore {
 protected:
  void SetUp() override {
    Restore::SetUp();
    overload->Put("uuid-set1", 2);
    overload->Put("uuid-set2", 3);
    SetFlags(*set1, 0);
    SetFlags(*set2, 0);
  }
};

class RestoreSetFailure : public RestoreWithCodes,
                          public ::testing::WithParamInterface<SetFailureCase> {};

TEST_P(RestoreSetFailure, IsReportedAndTheNextSetRestored) {
  const SetFailureCase& c = GetParam();
  Fault(c.op, c.target, c.args, c.fault, c.nth);
  qovsim::ScopedEnv traces(kTraces, c.traces ? "1" : nullptr);
  const std::vector<uint32_t> before = References();

  HRESULT result = E_FAIL;
  CaptureStderr([&] { result = Update(overload); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1) << qovsim::FaultPlan::FiredText();
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(Flags(*set1), c.set1Flags);
  EXPECT_EQ(Flags(*set2), "1/1");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ2")));
  EXPECT_EQ(References(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreSetFailure, ::testing::ValuesIn(kSetFailureCases), NameOf());

// On the instance way too, a service that cannot answer refuses the restore: the set keeps its
// flags, and no set is loaded in its place.
TEST_F(Restore, SetSearchFailingAtTheInstanceChangesNoSet) {
  qovsim::RepRef& solo = world->AddRep("Solo");
  qovsim::LightSet& set = world->StoreSet(world->AddSet("Solo set", "uuid-solo"),
                                          world->AddRepInstance(solo, "Solo.1"));
  SetFlags(set, 0);
  qovsim::Overload& soloOverload = state->OverloadFor(solo);
  soloOverload.Put("uuid-solo", 2);
  Fault("QOVITPSStreamUnstreamServices::FindLightSet", "", "", qovsim::Fault::Fail);

  EXPECT_EQ(Update(&soloOverload), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
  EXPECT_EQ(Flags(set), "0/0");
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSLightSetServices::LoadLightSet"), 0u);
  EXPECT_THAT(NotificationTexts(*world), IsEmpty());
}

// Tracing on, an alias the trace cannot have is reported and written empty; the restore goes on
// as with tracing off.
TEST_F(RestoreWithCodes, RepresentationWithoutAliasIsRestoredWhileTracing) {
  rep->SetAlias("");
  qovsim::ScopedEnv traces(kTraces, "1");

  const auto [result, err] = CaptureResult([&] { return Update(overload); });

  EXPECT_EQ(result, S_OK);
  // The alias, the dump, the restore.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
  EXPECT_THAT(err, ::testing::StartsWith(std::string(kUpdateLine) +
                                         "QOVTPSUSMToolbox::DumpObjAlias Obj name = \n"));
  EXPECT_EQ(Flags(*set1), "1/1");
  EXPECT_EQ(Flags(*set2), "1/1");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ1"), Notified("Occ2")));
}

TEST_F(RestoreWithCodes, SetWithoutAliasIsRestoredAndNotifiedWhileTracing) {
  set1->SetAlias("");
  qovsim::ScopedEnv traces(kTraces, "1");

  const auto [result, err] = CaptureResult([&] { return Update(overload); });

  EXPECT_EQ(result, S_OK);
  // Asked for twice: by the record's reader and for the restore's own lines.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse, kFalse));
  EXPECT_THAT(err, ::testing::HasSubstr("QOVTPSUSMToolbox::UpdateRepInstOfRepRef Property Get:\n"
                                        "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Name = \n"
                                        "QOVTPSUSMToolbox::UpdateRepInstOfRepRef USMVis = 2\n\n"));
  EXPECT_EQ(Flags(*set1), "1/1");
  EXPECT_EQ(Flags(*set2), "1/1");
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ1"), Notified("Occ2")));
}

// A property that does not hold the record of a code.
enum class Broken { TwoNames, NoValue, ZeroValue };

struct BrokenCase {
  const char* name;
  Broken broken;
  std::vector<std::string> reports;
};

std::ostream& operator<<(std::ostream& oStream, const BrokenCase& iCase) {
  return oStream << iCase.name;
}

const std::vector<BrokenCase> kBrokenCases = {
    {"NameListWithTwoEntries", Broken::TwoNames, {kFalse, kFalse}},
    {"NoValueBuffer", Broken::NoValue, {kNullPointer, kFalse}},
    {"ValueZero", Broken::ZeroValue, {kFalse, kFalse}},
};

class RestoreBrokenProperty : public RestoreWithCodes,
                              public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(RestoreBrokenProperty, LeavesThatSetAsItWasAndRestoresTheNext) {
  const BrokenCase& c = GetParam();
  qovsim::Property& property = *overload->Find("uuid-set1");
  switch (c.broken) {
    case Broken::TwoNames:
      property.names.Append(QOVUnicodeString("uuid-set1"));
      break;
    case Broken::NoValue:
      ::operator delete(property.value);
      property.value = nullptr;
      break;
    case Broken::ZeroValue:
      property.PutCode(0);
      break;
  }

  EXPECT_EQ(Update(overload), S_OK);

  // The property check's report, then the restore's.
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(Flags(*set1), "0/0");
  EXPECT_EQ(Flags(*set2), "1/1");
  EXPECT_THAT(qovsim::Journal::Lines(kWriteOps), ElementsAreArray(Writes("Set2", 1, "Occ2")));
  EXPECT_THAT(NotificationTexts(*world), ElementsAre(Notified("Occ2")));
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreBrokenProperty, ::testing::ValuesIn(kBrokenCases), NameOf());

}  // namespace
