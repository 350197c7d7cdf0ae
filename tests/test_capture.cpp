// Capture into an overload: one property per annotation object of every set stored under a
// representation, the set itself first, then the members of lists A, B, C and D in index
// order, each named by its UUID and holding its visibility code; a failed object or set is
// reported and skipped.
#include <algorithm>
#include <cctype>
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
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kSetValue = "QOVUSMProperty::SetValue";

// The names of the properties an overload holds, in name order.
std::vector<std::string> Names(const qovsim::Overload& iOverload) {
  std::vector<std::string> names;
  for (const auto& entry : iOverload.Codes()) names.push_back(entry.first);
  return names;
}

// The UUID the scenarios give an object: "uuid-" and its label in lower case.
std::string Uuid(const std::string& iLabel) {
  std::string uuid = "uuid-";
  for (char ch : iLabel) uuid += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return uuid;
}

std::vector<std::string> Sorted(std::vector<std::string> iNames) {
  std::sort(iNames.begin(), iNames.end());
  return iNames;
}

// The six lines the capture writes for one object with tracing on.
std::string ObjectTrace(const std::string& iAlias, const std::string& iUUID, int iEnable, int iShow,
                        int iCode) {
  const std::string op = "QOVTPSUSMToolbox::GrabLightObj ";
  return op + "Property creation:\n" + op + "Name = " + iAlias + "\n" + op + "UUID = " + iUUID +
         "\n" + op + "Enable = " + std::to_string(iEnable) + "\n" + op +
         "Show = " + std::to_string(iShow) + "\n" + op + "USMVis = " + std::to_string(iCode) +
         "\n\n";
}

void Fault(const std::string& iOp, const std::string& iTarget, const std::string& iArgs,
           qovsim::Fault iAction, int iNth = 1) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

// A representation "Rep" with its single instance "Rep.1", where the set "Set" is stored, and
// the overload that the scene state "Scene" holds for the representation.
class Capture : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    repInstance = &world->AddRepInstance(*rep, "Rep.1");
    set = &world->StoreSet(world->AddSet("Set", "uuid-set"), *repInstance);
    set->owner = repInstance;
    state = &world->AddState("Scene");
    overload = &state->OverloadFor(*rep);
  }

  // Members in every list: A holds A1, A2, A3; B holds B1; C holds C1, C2, C3; D holds D1.
  void FillLists() {
    for (const char* label : {"A1", "A2", "A3"}) Add('A', label);
    Add('B', "B1");
    for (const char* label : {"C1", "C2", "C3"}) Add('C', label);
    Add('D', "D1");
  }

  qovsim::Annotation& Add(char iList, const std::string& iLabel, int iShow = QOVShowAttributShow) {
    return world->AddAnnotation(*set, iList, iLabel, Uuid(iLabel), iShow);
  }

  HRESULT GrabRep() {
    qovsim::Journal::Clear();
    return QOVTPSUSMToolbox::GrabRepRef(overload);
  }

  HRESULT GrabTheSet() {
    QOVBaseUnknown_var handle(set->RootObject());
    qovsim::Journal::Clear();
    return Toolbox::GrabSet(handle, overload);
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::RepInstance* repInstance = nullptr;
  qovsim::LightSet* set = nullptr;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// ---------------------------------------------------------------------------------------------
// What is captured
// ---------------------------------------------------------------------------------------------
TEST_F(Capture, RepresentationWithoutSetsGetsNoProperty) {
  qovsim::RepRef& bare = world->AddRep("Bare");
  world->AddRepInstance(bare, "Bare.1");
  qovsim::Overload& bareOverload = state->OverloadFor(bare);
  qovsim::Journal::Clear();

  EXPECT_EQ(QOVTPSUSMToolbox::GrabRepRef(&bareOverload), S_OK);

  EXPECT_EQ(bareOverload.PropertyCount(), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMOverload::GetProperty"), 0u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(Capture, SetWithEmptyListsGetsOnePropertyHoldingItsRecord) {
  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_EQ(overload->Codes(), (std::map<std::string, int32_t>{{"uuid-set", 2}}));
  const qovsim::Property* property = overload->Find("uuid-set");
  ASSERT_NE(property, nullptr);
  ASSERT_EQ(property->names.Size(), 1);
  EXPECT_STREQ(property->names[1].CastToCharPtr(), "uuid-set");
  EXPECT_EQ(property->namesNumber, 1);
  EXPECT_EQ(property->valueNumber, 1);
  // Created in mode 0; each list asked once, in the order A, B, C, D, its count read once.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene:Rep] uuid-set mode=0"));
  EXPECT_THAT(
      qovsim::Journal::Lines({"QOVITPSSetMembers::GetMemberListA",
                              "QOVITPSSetMembers::GetMemberListB",
                              "QOVITPSSetMembers::GetMemberListC",
                              "QOVITPSSetMembers::GetMemberListD", "QOVITPSMemberList::GetCount"}),
      ElementsAre(
          "QOVITPSSetMembers::GetMemberListA [Set]", "QOVITPSMemberList::GetCount [Set.listA]",
          "QOVITPSSetMembers::GetMemberListB [Set]", "QOVITPSMemberList::GetCount [Set.listB]",
          "QOVITPSSetMembers::GetMemberListC [Set]", "QOVITPSMemberList::GetCount [Set.listC]",
          "QOVITPSSetMembers::GetMemberListD [Set]", "QOVITPSMemberList::GetCount [Set.listD]"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(Capture, WritesTheSetFirstThenListsAToDInIndexOrder) {
  FillLists();
  world->AddAnnotation(*set, 'A', "A4", "uuid-a4", QOVShowAttributNoShow);

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(qovsim::Journal::Lines({kSetValue}),
              ElementsAre("QOVUSMProperty::SetValue [uuid-set] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a1] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a2] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a3] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a4] code=3 n=1",
                          "QOVUSMProperty::SetValue [uuid-b1] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-c1] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-c2] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-c3] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-d1] code=2 n=1"));
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSMemberList::GetCount"), 4u);
  EXPECT_EQ(overload->PropertyCount(), 10u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// The codes of the set and of a shown and a hidden member in each list, by the set's flags
// and its own show attribute.
struct VisibilityCase {
  const char* name;
  unsigned char enable;
  unsigned char visu;
  int setShow;
  int setCode;
  int shownCode;
  int hiddenCode;
};

std::ostream& operator<<(std::ostream& oStream, const VisibilityCase& iCase) {
  return oStream << iCase.name;
}

const VisibilityCase kVisibilityCases[] = {
    {/*name=*/"EnabledSet", /*enable=*/1, /*visu=*/1, /*setShow=*/QOVShowAttributShow,
     /*setCode=*/2, /*shownCode=*/2, /*hiddenCode=*/3},
    {/*name=*/"EnabledHiddenSet", /*enable=*/1, /*visu=*/1, /*setShow=*/QOVShowAttributNoShow,
     /*setCode=*/3, /*shownCode=*/2, /*hiddenCode=*/3},
    {/*name=*/"DisabledSet", /*enable=*/0, /*visu=*/1, /*setShow=*/QOVShowAttributShow,
     /*setCode=*/1, /*shownCode=*/1, /*hiddenCode=*/1},
    {/*name=*/"SetNotVisualised", /*enable=*/1, /*visu=*/0, /*setShow=*/QOVShowAttributNoShow,
     /*setCode=*/1, /*shownCode=*/1, /*hiddenCode=*/1},
    {/*name=*/"SetWithBothFlagsOff", /*enable=*/0, /*visu=*/0, /*setShow=*/QOVShowAttributShow,
     /*setCode=*/1, /*shownCode=*/1, /*hiddenCode=*/1},
};

class CaptureVisibility : public Capture, public ::testing::WithParamInterface<VisibilityCase> {};

TEST_P(CaptureVisibility, RecordsTheCodeOfTheSetAndOfEveryMember) {
  const VisibilityCase& c = GetParam();
  set->enable = c.enable;
  set->visu = c.visu;
  set->show = c.setShow;
  for (char list : {'A', 'B', 'C', 'D'}) {
    const std::string lower(1, static_cast<char>(list - 'A' + 'a'));
    world->AddAnnotation(*set, list, std::string(1, list) + "shown", "uuid-" + lower + "shown");
    world->AddAnnotation(*set, list, std::string(1, list) + "hidden", "uuid-" + lower + "hidden",
                         QOVShowAttributNoShow);
  }

  EXPECT_EQ(GrabRep(), S_OK);

  const std::map<std::string, int32_t> expected = {
      {"uuid-set", c.setCode},        {"uuid-ashown", c.shownCode},
      {"uuid-ahidden", c.hiddenCode}, {"uuid-bshown", c.shownCode},
      {"uuid-bhidden", c.hiddenCode}, {"uuid-cshown", c.shownCode},
      {"uuid-chidden", c.hiddenCode}, {"uuid-dshown", c.shownCode},
      {"uuid-dhidden", c.hiddenCode},
  };
  EXPECT_EQ(overload->Codes(), expected);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The capture only reads the set.
  EXPECT_EQ(set->enable, c.enable);
  EXPECT_EQ(set->visu, c.visu);
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSSetEnable::SetEnable"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVIKORSetVisuForDisplay::SetVisuForDisplay"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureVisibility, ::testing::ValuesIn(kVisibilityCases), NameOf());

TEST_F(Capture, ObjectStandingTwiceIsWrittenForEachAppearance) {
  qovsim::Annotation& twice = Add('A', "A1");
  Add('A', "A2");
  world->AddMember(*set, 'A', &twice);
  world->AddMember(*set, 'C', &twice);

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(qovsim::Journal::Lines({kSetValue}),
              ElementsAre("QOVUSMProperty::SetValue [uuid-set] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a1] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a2] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a1] code=2 n=1",
                          "QOVUSMProperty::SetValue [uuid-a1] code=2 n=1"));
  EXPECT_THAT(Names(*overload), ElementsAre("uuid-a1", "uuid-a2", "uuid-set"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Objects that cannot be captured
// ---------------------------------------------------------------------------------------------
TEST_F(Capture, ObjectWithEmptyUUIDIsSkippedAndItsSiblingsCaptured) {
  Add('A', "A1");
  world->AddAnnotation(*set, 'A', "A2", "");
  Add('A', "A3");
  Add('B', "B1");

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(Names(*overload), ElementsAre("uuid-a1", "uuid-a3", "uuid-b1", "uuid-set"));
  // The UUID's own report, then the object's, then the set's.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMOverload::GetProperty"), 4u);
}

class CaptureAliasSwitch : public Capture, public ::testing::WithParamInterface<bool> {};

TEST_P(CaptureAliasSwitch, ObjectWithoutAliasIsCapturedWhateverTheTraceSwitch) {
  const bool tracing = GetParam();
  qovsim::ScopedEnv traces(kTraces, tracing ? "1" : nullptr);
  Add('A', "A1");
  Add('A', "A2").SetAlias("");
  Add('B', "B1");

  const auto [result, err] = CaptureResult([&] { return GrabRep(); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(Names(*overload), ElementsAre("uuid-a1", "uuid-a2", "uuid-b1", "uuid-set"));
  if (tracing) {
    // The alias's own report, then the object's; its lines name it with an empty text.
    EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse));
    EXPECT_EQ(err, ObjectTrace("Set", "uuid-set", 1, 1, 2) + ObjectTrace("A1", "uuid-a1", 1, 1, 2) +
                       ObjectTrace("", "uuid-a2", 1, 1, 2) + ObjectTrace("B1", "uuid-b1", 1, 1, 2));
  } else {
    EXPECT_THAT(ReportTexts(), IsEmpty());
    EXPECT_EQ(err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Tracing, CaptureAliasSwitch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& iInfo) {
                           return std::string(iInfo.param ? "On" : "Off");
                         });

TEST_F(Capture, TracesSixLinesPerObjectWithItsAliasUUIDValuesAndCode) {
  Add('A', "A1", QOVShowAttributNoShow).SetAlias("Front note");
  Add('C', "C1");

  {
    const std::string err = CaptureStderr([&] { EXPECT_EQ(GrabRep(), S_OK); });
    EXPECT_EQ(err, "");
  }
  qovsim::ScopedEnv traces(kTraces, "1");
  const std::string err = CaptureStderr([&] { EXPECT_EQ(GrabRep(), S_OK); });

  EXPECT_EQ(err,
            "QOVTPSUSMToolbox::GrabLightObj Property creation:\n"
            "QOVTPSUSMToolbox::GrabLightObj Name = Set\n"
            "QOVTPSUSMToolbox::GrabLightObj UUID = uuid-set\n"
            "QOVTPSUSMToolbox::GrabLightObj Enable = 1\n"
            "QOVTPSUSMToolbox::GrabLightObj Show = 1\n"
            "QOVTPSUSMToolbox::GrabLightObj USMVis = 2\n\n"
            "QOVTPSUSMToolbox::GrabLightObj Property creation:\n"
            "QOVTPSUSMToolbox::GrabLightObj Name = Front note\n"
            "QOVTPSUSMToolbox::GrabLightObj UUID = uuid-a1\n"
            "QOVTPSUSMToolbox::GrabLightObj Enable = 1\n"
            "QOVTPSUSMToolbox::GrabLightObj Show = 0\n"
            "QOVTPSUSMToolbox::GrabLightObj USMVis = 3\n\n"
            "QOVTPSUSMToolbox::GrabLightObj Property creation:\n"
            "QOVTPSUSMToolbox::GrabLightObj Name = C1\n"
            "QOVTPSUSMToolbox::GrabLightObj UUID = uuid-c1\n"
            "QOVTPSUSMToolbox::GrabLightObj Enable = 1\n"
            "QOVTPSUSMToolbox::GrabLightObj Show = 1\n"
            "QOVTPSUSMToolbox::GrabLightObj USMVis = 2\n\n");
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(Capture, DisabledSetTracesEnableZero) {
  set->enable = 0;
  Add('B', "B1", QOVShowAttributNoShow);
  qovsim::ScopedEnv traces(kTraces, "1");

  const std::string err = CaptureStderr([&] { EXPECT_EQ(GrabRep(), S_OK); });

  EXPECT_EQ(err, ObjectTrace("Set", "uuid-set", 0, 1, 1) + ObjectTrace("B1", "uuid-b1", 0, 0, 1));
}

// ---------------------------------------------------------------------------------------------
// Several sets under one representation
// ---------------------------------------------------------------------------------------------
// The representation lists no instances; two occurrences stand for it, each with a set.
class CaptureTwoSets : public Capture {
 protected:
  void SetUp() override {
    Capture::SetUp();
    rep->listsInstances = false;
    repInstance->storedSet = nullptr;
    first = &world->AddOccurrence(nullptr, *rep, "Occ1");
    second = &world->AddOccurrence(nullptr, *rep, "Occ2");
    world->StoreSet(*set, *first);
    set->owner = first;
    other = &world->StoreSet(world->AddSet("Other", "uuid-other"), *second);
    other->owner = second;
    world->AddAnnotation(*other, 'A', "O1", "uuid-o1");
    world->AddAnnotation(*other, 'B', "O2", "uuid-o2", QOVShowAttributNoShow);
  }

  qovsim::Occurrence* first = nullptr;
  qovsim::Occurrence* second = nullptr;
  qovsim::LightSet* other = nullptr;
};

TEST_F(CaptureTwoSets, NullEntryInListAEndsThatSetAndTheNextSetIsCaptured) {
  Add('A', "A1");
  world->AddMember(*set, 'A', nullptr);
  Add('A', "A3");
  Add('B', "B1");

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_EQ(
      overload->Codes(),
      (std::map<std::string, int32_t>{
          {"uuid-set", 2}, {"uuid-a1", 2}, {"uuid-other", 2}, {"uuid-o1", 2}, {"uuid-o2", 3}}));
  // The entry's report, then the representation's for the set that failed.
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullPointer, kFalse));
  ASSERT_EQ(qovsim::Reports::Size(), 2u);
  EXPECT_EQ(qovsim::Reports::All()[1].file, kToolboxFile);
  // The other lists of the first set are not asked for.
  EXPECT_THAT(qovsim::Journal::Lines(
                  {"QOVITPSSetMembers::GetMemberListA", "QOVITPSSetMembers::GetMemberListB",
                   "QOVITPSSetMembers::GetMemberListC", "QOVITPSSetMembers::GetMemberListD"}),
              ElementsAre("QOVITPSSetMembers::GetMemberListA [Set]",
                          "QOVITPSSetMembers::GetMemberListA [Other]",
                          "QOVITPSSetMembers::GetMemberListB [Other]",
                          "QOVITPSSetMembers::GetMemberListC [Other]",
                          "QOVITPSSetMembers::GetMemberListD [Other]"));
}

TEST_F(CaptureTwoSets, NullEntryInListCIsSkipped) {
  Add('A', "A1");
  Add('C', "C1");
  world->AddMember(*set, 'C', nullptr);
  Add('C', "C3");
  Add('D', "D1");

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(Names(*overload), ElementsAre("uuid-a1", "uuid-c1", "uuid-c3", "uuid-d1", "uuid-o1",
                                            "uuid-o2", "uuid-other", "uuid-set"));
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullPointer));
}

TEST_F(CaptureTwoSets, SetTheServiceGivesAsMissingIsSkippedAndTheOtherCaptured) {
  Add('A', "A1");
  Fault("QOVITPSStreamUnstreamServices::FindLightSet", "", "Occ1", qovsim::Fault::NullOut);

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(Names(*overload), ElementsAre("uuid-o1", "uuid-o2", "uuid-other"));
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullPointer));
}

TEST_F(CaptureTwoSets, SetWhoseOwnCaptureFailsGetsNothingAndTheNextSetIsCaptured) {
  Add('A', "A1");
  Fault("QOVITPSLightObj::GetUUID", "Set", "", qovsim::Fault::Fail);

  EXPECT_EQ(GrabRep(), S_OK);

  EXPECT_THAT(Names(*overload), ElementsAre("uuid-o1", "uuid-o2", "uuid-other"));
  // The UUID's report, the object's, the set's, then the representation's.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse, kFalse));
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSSetMembers::GetMemberListA"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The representation's own checks
// ---------------------------------------------------------------------------------------------
struct RepFailureCase {
  const char* name;
  bool nullOverload;
  bool onProduct;
  const char* faultOp;
  qovsim::Fault fault;
  std::vector<std::string> reports;
};

std::ostream& operator<<(std::ostream& oStream, const RepFailureCase& iCase) {
  return oStream << iCase.name;
}

const std::vector<RepFailureCase> kRepFailureCases = {
    {/*name=*/"NullOverload", /*nullOverload=*/true, /*onProduct=*/false, /*faultOp=*/"",
     /*fault=*/qovsim::Fault::None, /*reports=*/{kNullPointer}},
    {/*name=*/"EmptyPhysicalObject",
     /*nullOverload=*/false,
     /*onProduct=*/false,
     /*faultOp=*/"QOVUSMOverload::GetPhysicalObject",
     /*fault=*/qovsim::Fault::NullOut,
     /*reports=*/{kNullHandle}},
    {/*name=*/"SetLookupFails",
     /*nullOverload=*/false,
     /*onProduct=*/false,
     /*faultOp=*/"QOVInstantiateComponent",
     /*fault=*/qovsim::Fault::Fail,
     /*reports=*/{kFalse, kFalse, kFalse}},
    {/*name=*/"PhysicalObjectIsAProduct",
     /*nullOverload=*/false,
     /*onProduct=*/true,
     /*faultOp=*/"",
     /*fault=*/qovsim::Fault::None,
     /*reports=*/{kNullHandle, kFalse, kFalse}},
    // The service cannot say whether a set is there: nothing is recorded, so that applying
    // the scene later cannot take the set for one without a record.
    {/*name=*/"SetSearchFails",
     /*nullOverload=*/false,
     /*onProduct=*/false,
     /*faultOp=*/"QOVITPSStreamUnstreamServices::FindLightSet",
     /*fault=*/qovsim::Fault::Fail,
     /*reports=*/{kFalse, kFalse, kFalse}},
};

class CaptureRefused : public Capture, public ::testing::WithParamInterface<RepFailureCase> {};

TEST_P(CaptureRefused, ReturnsUnexpectedAndWritesNothing) {
  const RepFailureCase& c = GetParam();
  Add('A', "A1");
  qovsim::Overload* target = overload;
  if (c.onProduct) {
    target = &state->OverloadFor(world->AddProduct("Product"));
  }
  if (c.fault != qovsim::Fault::None) Fault(c.faultOp, "", "", c.fault);
  qovsim::ScopedEnv traces(kTraces, "1");

  HRESULT result = S_OK;
  const std::string err = CaptureStderr(
      [&] { result = QOVTPSUSMToolbox::GrabRepRef(c.nullOverload ? nullptr : target); });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  ASSERT_FALSE(qovsim::Reports::All().empty());
  EXPECT_EQ(qovsim::Reports::All().back().file, kToolboxFile);
  EXPECT_EQ(target->PropertyCount(), 0u);
  EXPECT_EQ(overload->PropertyCount(), 0u);
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureRefused, ::testing::ValuesIn(kRepFailureCases), NameOf());

// On the occurrence way every occurrence is asked, and one that cannot answer refuses the
// whole capture: the set found at the other gets no record either.
TEST_F(Capture, SetSearchFailingAtOneOccurrenceWritesNothing) {
  qovsim::RepRef& shared = world->AddRep("Shared");
  shared.listsInstances = false;
  qovsim::Occurrence& first = world->AddOccurrence(nullptr, shared, "Occ1");
  qovsim::Occurrence& second = world->AddOccurrence(nullptr, shared, "Occ2");
  world->StoreSet(world->AddSet("S1", "uuid-s1"), first);
  world->StoreSet(world->AddSet("S2", "uuid-s2"), second);
  qovsim::Overload& sharedOverload = state->OverloadFor(shared);
  Fault("QOVITPSStreamUnstreamServices::FindLightSet", "", "Occ1", qovsim::Fault::Fail);
  qovsim::Journal::Clear();

  EXPECT_EQ(QOVTPSUSMToolbox::GrabRepRef(&sharedOverload), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSStreamUnstreamServices::FindLightSet"), 2u);
  EXPECT_EQ(sharedOverload.PropertyCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// One set's capture: its own checks, its lists, and the checks of each entry
// ---------------------------------------------------------------------------------------------
// A host call made to misbehave while one set is captured, and what the capture gives then.
struct SetFaultCase {
  const char* name;
  const char* op;
  const char* target;
  const char* args;
  qovsim::Fault fault;
  HRESULT result;
  std::vector<std::string> reports;
  std::vector<std::string> captured;  // labels of the objects with a property; "Set" for the set
};

std::ostream& operator<<(std::ostream& oStream, const SetFaultCase& iCase) {
  return oStream << iCase.name;
}

const std::vector<std::string> kAll = {"Set", "A1", "A2", "A3", "B1", "C1", "C2", "C3", "D1"};

std::vector<std::string> AllBut(const std::string& iLabel) {
  std::vector<std::string> labels;
  for (const std::string& label : kAll)
    if (label != iLabel) labels.push_back(label);
  return labels;
}

const qovsim::Fault kFail = qovsim::Fault::Fail;
const qovsim::Fault kNull = qovsim::Fault::NullOut;
const char* const kLightObj = "QOVITPSLightObj";
const char* const kRoot = "QOVBaseUnknown";

const std::vector<SetFaultCase> kSetLevelCases = {
    {/*name=*/"SetIsNoLightObj", /*op=*/"QueryInterface", /*target=*/"Set", /*args=*/kLightObj,
     /*fault=*/kFail, /*result=*/E_UNEXPECTED, /*reports=*/{kFalse}, /*captured=*/{}},
    {/*name=*/"SetLightObjIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"Set",
     /*args=*/kLightObj,
     /*fault=*/kNull,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*captured=*/{}},
    {/*name=*/"SetRootQueryFails", /*op=*/"QueryInterface", /*target=*/"Set", /*args=*/kRoot,
     /*fault=*/kFail, /*result=*/E_UNEXPECTED, /*reports=*/{kFalse}, /*captured=*/{}},
    {/*name=*/"SetRootIsNull", /*op=*/"QueryInterface", /*target=*/"Set", /*args=*/kRoot,
     /*fault=*/kNull, /*result=*/E_UNEXPECTED, /*reports=*/{kNullPointer}, /*captured=*/{}},
    {/*name=*/"SetOwnCaptureFails",
     /*op=*/"QOVITPSLightObj::GetUUID",
     /*target=*/"Set",
     /*args=*/"",
     /*fault=*/kFail,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*captured=*/{}},
    {/*name=*/"SetPropertyCannotBeMade",
     /*op=*/"QOVUSMOverload::GetProperty",
     /*target=*/"",
     /*args=*/"uuid-set",
     /*fault=*/kFail,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*captured=*/{}},
    {/*name=*/"NoMemberInterface",
     /*op=*/"QueryInterface",
     /*target=*/"Set",
     /*args=*/"QOVITPSSetMembers",
     /*fault=*/kFail,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*captured=*/{"Set"}},
    {/*name=*/"MemberInterfaceIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"Set",
     /*args=*/"QOVITPSSetMembers",
     /*fault=*/kNull,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*captured=*/{"Set"}},
    {/*name=*/"ListBFails",
     /*op=*/"QOVITPSSetMembers::GetMemberListB",
     /*target=*/"Set",
     /*args=*/"",
     /*fault=*/kFail,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*captured=*/{"Set", "A1", "A2", "A3"}},
    {/*name=*/"ListBIsNull",
     /*op=*/"QOVITPSSetMembers::GetMemberListB",
     /*target=*/"Set",
     /*args=*/"",
     /*fault=*/kNull,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*captured=*/{"Set", "A1", "A2", "A3"}},
    {/*name=*/"CountOfListCFails",
     /*op=*/"QOVITPSMemberList::GetCount",
     /*target=*/"Set.listC",
     /*args=*/"",
     /*fault=*/kFail,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*captured=*/{"Set", "A1", "A2", "A3", "B1"}},
};

// The second entry of list A, or of list C, misbehaves.
const std::vector<SetFaultCase> kEntryCases = {
    {/*name=*/"ItemOfListAFails",
     /*op=*/"QOVITPSMemberList::GetItem",
     /*target=*/"Set.listA",
     /*args=*/"1",
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse},
     /*captured=*/AllBut("A2")},
    {/*name=*/"ItemOfListCFails",
     /*op=*/"QOVITPSMemberList::GetItem",
     /*target=*/"Set.listC",
     /*args=*/"1",
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse},
     /*captured=*/AllBut("C2")},
    {/*name=*/"ItemOfListAIsNull",
     /*op=*/"QOVITPSMemberList::GetItem",
     /*target=*/"Set.listA",
     /*args=*/"1",
     /*fault=*/kNull,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*captured=*/{"Set", "A1"}},
    {/*name=*/"ItemOfListCIsNull",
     /*op=*/"QOVITPSMemberList::GetItem",
     /*target=*/"Set.listC",
     /*args=*/"1",
     /*fault=*/kNull,
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*captured=*/AllBut("C2")},
    {/*name=*/"EntryOfListAIsNoLightObj",
     /*op=*/"QueryInterface",
     /*target=*/"A2",
     /*args=*/kLightObj,
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse},
     /*captured=*/AllBut("A2")},
    {/*name=*/"EntryOfListCIsNoLightObj",
     /*op=*/"QueryInterface",
     /*target=*/"C2",
     /*args=*/kLightObj,
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse},
     /*captured=*/AllBut("C2")},
    {/*name=*/"LightObjOfListAIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"A2",
     /*args=*/kLightObj,
     /*fault=*/kNull,
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*captured=*/AllBut("A2")},
    {/*name=*/"LightObjOfListCIsNull",
     /*op=*/"QueryInterface",
     /*target=*/"C2",
     /*args=*/kLightObj,
     /*fault=*/kNull,
     /*result=*/S_OK,
     /*reports=*/{kNullPointer},
     /*captured=*/AllBut("C2")},
    {/*name=*/"RootQueryOfListAFails", /*op=*/"QueryInterface", /*target=*/"A2", /*args=*/kRoot,
     /*fault=*/kFail, /*result=*/S_OK, /*reports=*/{kFalse}, /*captured=*/AllBut("A2")},
    {/*name=*/"RootQueryOfListCFails", /*op=*/"QueryInterface", /*target=*/"C2", /*args=*/kRoot,
     /*fault=*/kFail, /*result=*/S_OK, /*reports=*/{kFalse}, /*captured=*/AllBut("C2")},
    {/*name=*/"RootOfListAIsNull", /*op=*/"QueryInterface", /*target=*/"A2", /*args=*/kRoot,
     /*fault=*/kNull, /*result=*/S_OK, /*reports=*/{kNullHandle}, /*captured=*/AllBut("A2")},
    {/*name=*/"RootOfListCIsNull", /*op=*/"QueryInterface", /*target=*/"C2", /*args=*/kRoot,
     /*fault=*/kNull, /*result=*/S_OK, /*reports=*/{kNullPointer}, /*captured=*/AllBut("C2")},
    {/*name=*/"ObjectOfListAFails",
     /*op=*/"QOVITPSLightObj::GetUUID",
     /*target=*/"A2",
     /*args=*/"",
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*captured=*/AllBut("A2")},
    {/*name=*/"ObjectOfListDFails",
     /*op=*/"QOVIVisProperties::GetPropertiesAtt",
     /*target=*/"D1",
     /*args=*/"",
     /*fault=*/kFail,
     /*result=*/S_OK,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*captured=*/AllBut("D1")},
};

class CaptureSetFault : public Capture, public ::testing::WithParamInterface<SetFaultCase> {};

TEST_P(CaptureSetFault, IsReportedAndTheRestCapturedAsDescribed) {
  const SetFaultCase& c = GetParam();
  FillLists();
  Fault(c.op, c.target, c.args, c.fault);
  const uint32_t setReferences = qovsim::Ledger::RefCountOf(set->RootObject());

  EXPECT_EQ(GrabTheSet(), c.result);

  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1) << qovsim::FaultPlan::FiredText();
  std::vector<std::string> uuids;
  for (const std::string& label : c.captured) uuids.push_back(Uuid(label));
  EXPECT_THAT(Names(*overload), ElementsAreArray(Sorted(uuids)));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(set->RootObject()), setReferences);
}

INSTANTIATE_TEST_SUITE_P(SetChecks, CaptureSetFault, ::testing::ValuesIn(kSetLevelCases), NameOf());
INSTANTIATE_TEST_SUITE_P(EntryChecks, CaptureSetFault, ::testing::ValuesIn(kEntryCases), NameOf());

struct ArgumentCase {
  const char* name;
  bool emptySet;
  bool nullOverload;
  const char* report;
};

std::ostream& operator<<(std::ostream& oStream, const ArgumentCase& iCase) {
  return oStream << iCase.name;
}

const ArgumentCase kArgumentCases[] = {
    {/*name=*/"EmptySet", /*emptySet=*/true, /*nullOverload=*/false, /*report=*/kNullHandle},
    {/*name=*/"NullOverload", /*emptySet=*/false, /*nullOverload=*/true, /*report=*/kNullPointer},
    {/*name=*/"Both", /*emptySet=*/true, /*nullOverload=*/true, /*report=*/kNullHandle},
};

class CaptureArguments : public Capture, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CaptureArguments, OfASetAreCheckedBeforeAnyCall) {
  const ArgumentCase& c = GetParam();
  Add('A', "A1");
  QOVBaseUnknown_var setHandle;
  if (!c.emptySet) setHandle = set->RootObject();
  QOVBaseUnknown_var object(set->RootObject());
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GrabSet(setHandle, c.nullOverload ? nullptr : overload), E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  qovsim::Reports::Clear();
  EXPECT_EQ(Toolbox::GrabLightObj(c.emptySet ? QOVBaseUnknown_var() : object, object,
                                  c.nullOverload ? nullptr : overload),
            E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));

  // No host call but the development stage that each of the two reports asks.
  EXPECT_THAT(qovsim::Journal::Lines(),
              ElementsAre("QOVDevelopmentStage 0", "QOVDevelopmentStage 0"));
  EXPECT_EQ(overload->PropertyCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaptureArguments, ::testing::ValuesIn(kArgumentCases), NameOf());

}  // namespace
