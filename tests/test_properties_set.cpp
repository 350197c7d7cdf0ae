// The display property filter, change side: SetPropertiesAtt rewrites the record a capture made
// for an annotation object from the object's enable status and the show attribute of the
// caller's values, and the query and the restore use the new code afterwards.
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kGetOverload = "QOVIUSMState::GetOverload";
const char* const kGetProperty = "QOVUSMOverload::GetProperty";
const char* const kSetNameList = "QOVUSMProperty::SetNameList";
const char* const kSetValue = "QOVUSMProperty::SetValue";

const char* const kNoteUuid = "NOTE-UUID-1";
const char* const kSetUuid = "SET-UUID-1";

// The code a record holds before a change: one no rule gives, so any write shows.
const int32_t kOldCode = 9;
// The values carry no show attribute at all.
const int kNoAttribute = -1;

std::vector<std::string> NamesOf(const qovsim::Property& iProperty) {
  std::vector<std::string> names;
  for (int i = 1; i <= iProperty.names.Size(); ++i)
    names.push_back(iProperty.names[i].ConvertToChar());
  return names;
}

QOVVisPropertiesValues ValuesWith(int iAttribute) {
  QOVVisPropertiesValues values;
  if (iAttribute != kNoAttribute) values.FillShow(static_cast<QOVShowAttribut>(iAttribute));
  return values;
}

// The representation "Rep.1" with its instance "Rep.1.1", where the set "Set.1" is stored
// (its owner is the representation); the set holds the annotation "Note.1". The scene state
// "Scene.1" holds an overload for the representation.
class PropertyChange : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep.1");
    repInst = &world->AddRepInstance(*rep, "Rep.1.1");
    set = &world->AddSet("Set.1", kSetUuid);
    world->StoreSet(*set, *repInst);
    set->owner = rep;
    note = &world->AddAnnotation(*set, 'A', "Note.1", kNoteUuid);
    state = &world->AddState("Scene.1");
    overload = &state->OverloadFor(*rep);
    qovsim::Journal::Clear();
  }

  // A record as a capture leaves it, but with a stale name and a code no rule gives, so that
  // a rewrite of either item shows.
  qovsim::Property& StaleRecord(const std::string& iUuid) {
    qovsim::Property& property = overload->Put(iUuid, kOldCode);
    property.names.RemoveAll();
    property.names.Append(QOVUnicodeString("STALE"));
    return property;
  }

  HRESULT Change(qovsim::Node& iObject, QOVVisPropertiesValues& iValues,
                 qovsim::SceneState* iState = nullptr,
                 QOVVisPropertyType iType = QOVVisPropertyShow) {
    QOVBaseUnknown_var object(iObject.RootObject());
    QOVBaseUnknown_var scene((iState != nullptr ? iState : state)->RootObject());
    return QOVTPSUSMToolbox::SetPropertiesAtt(object, scene, iValues, iType, 0, 0, 0);
  }

  qovsim::LightObjectNode& ObjectOf(bool iOfSet) {
    return iOfSet ? static_cast<qovsim::LightObjectNode&>(*set) : *note;
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::RepInstance* repInst = nullptr;
  qovsim::LightSet* set = nullptr;
  qovsim::Annotation* note = nullptr;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The code written
// ---------------------------------------------------------------------------------------------
struct ChangeCase {
  const char* name;
  bool ofSet;  // the object changed is the set, else the annotation
  unsigned char enable;
  unsigned char visu;
  int attribute;  // the show attribute of the values; kNoAttribute: none
  int32_t code;
};

void PrintTo(const ChangeCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const ChangeCase kChangeCases[] = {
    {/*name=*/"NoteShownInEnabledSet", /*ofSet=*/false, /*enable=*/1, /*visu=*/1, /*attribute=*/0,
     /*code=*/2},
    {/*name=*/"NoteHiddenInEnabledSet", /*ofSet=*/false, /*enable=*/1, /*visu=*/1, /*attribute=*/1,
     /*code=*/3},
    {/*name=*/"NoteWithAttributeTwoCountsAsHidden", /*ofSet=*/false, /*enable=*/1, /*visu=*/1,
     /*attribute=*/2, /*code=*/3},
    {/*name=*/"NoteWithoutAttributeCountsAsShown", /*ofSet=*/false, /*enable=*/1, /*visu=*/1,
     /*attribute=*/kNoAttribute, /*code=*/2},
    {/*name=*/"NoteShownInDisabledSet", /*ofSet=*/false, /*enable=*/0, /*visu=*/0, /*attribute=*/0,
     /*code=*/1},
    {/*name=*/"NoteHiddenInDisabledSet", /*ofSet=*/false, /*enable=*/0, /*visu=*/0, /*attribute=*/1,
     /*code=*/1},
    {/*name=*/"NoteShownInSetWithDisplayFlagOff", /*ofSet=*/false, /*enable=*/1, /*visu=*/0,
     /*attribute=*/0, /*code=*/1},
    {/*name=*/"EnabledSetShown", /*ofSet=*/true, /*enable=*/1, /*visu=*/1, /*attribute=*/0,
     /*code=*/2},
    {/*name=*/"EnabledSetHidden", /*ofSet=*/true, /*enable=*/1, /*visu=*/1, /*attribute=*/1,
     /*code=*/3},
    {/*name=*/"DisabledSetShown", /*ofSet=*/true, /*enable=*/0, /*visu=*/1, /*attribute=*/0,
     /*code=*/1},
};

class CodeWritten : public PropertyChange, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(CodeWritten, RewritesNameListThenValueOfTheExistingRecord) {
  const ChangeCase& c = GetParam();
  set->enable = c.enable;
  set->visu = c.visu;
  const std::string uuid = c.ofSet ? kSetUuid : kNoteUuid;
  const std::string otherUuid = c.ofSet ? kNoteUuid : kSetUuid;
  qovsim::Property& record = StaleRecord(uuid);
  overload->Put(otherUuid, 2);
  QOVVisPropertiesValues values = ValuesWith(c.attribute);

  const auto [result, err] = CaptureResult([&] { return Change(ObjectOf(c.ofSet), values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(err, "");
  EXPECT_EQ(record.Code(), c.code);
  EXPECT_EQ(record.valueNumber, 1);
  EXPECT_THAT(NamesOf(record), ElementsAre(uuid));
  EXPECT_EQ(record.namesNumber, 1);
  EXPECT_THAT(qovsim::Journal::Lines({kSetNameList, kSetValue}),
              ElementsAre("QOVUSMProperty::SetNameList [" + uuid + "] names=" + uuid + " n=1",
                          "QOVUSMProperty::SetValue [" + uuid + "] code=" + std::to_string(c.code) +
                              " n=1"));
  // Only that record changed, and it was looked up, not made.
  EXPECT_THAT(qovsim::Journal::Lines({kGetOverload, kGetProperty}),
              ElementsAre("QOVIUSMState::GetOverload [Scene.1] Rep.1 mode=1",
                          "QOVUSMOverload::GetProperty [Scene.1:Rep.1] " + uuid + " mode=1"));
  EXPECT_EQ(overload->PropertyCount(), 2u);
  EXPECT_EQ(overload->Find(otherUuid)->Code(), 2);
  // The values, the object and its set are only read.
  EXPECT_EQ(values.HasShow(), c.attribute != kNoAttribute);
  EXPECT_EQ(values.PeekShow(), c.attribute == kNoAttribute ? 0 : c.attribute);
  EXPECT_EQ(qovsim::Journal::Count("QOVVisPropertiesValues::SetShowAttr"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSSetEnable::SetEnable"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVIKORSetVisuForDisplay::SetVisuForDisplay"), 0u);
  EXPECT_EQ(set->enable, c.enable);
  EXPECT_EQ(set->visu, c.visu);
  EXPECT_EQ(note->show, QOVShowAttributShow);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodeWritten, ::testing::ValuesIn(kChangeCases), NameOf());

// ---------------------------------------------------------------------------------------------
// Trace lines
// ---------------------------------------------------------------------------------------------
struct TraceCase {
  const char* name;
  bool ofSet;
  unsigned char enable;
  int attribute;
  const char* trace;
};

void PrintTo(const TraceCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const TraceCase kTraceCases[] = {
    {/*name=*/"HiddenNote", /*ofSet=*/false, /*enable=*/1, /*attribute=*/1,
     /*trace=*/
     "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Name = Note.1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt UUID = NOTE-UUID-1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Enable = 1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Show = 0\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = 3\n\n"},
    // The show value is written, not the attribute 2.
    {/*name=*/"NoteWithAttributeTwo", /*ofSet=*/false, /*enable=*/1, /*attribute=*/2,
     /*trace=*/
     "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Name = Note.1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt UUID = NOTE-UUID-1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Enable = 1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Show = 0\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = 3\n\n"},
    {/*name=*/"ShownNoteInDisabledSet", /*ofSet=*/false, /*enable=*/0, /*attribute=*/0,
     /*trace=*/
     "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Name = Note.1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt UUID = NOTE-UUID-1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Enable = 0\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Show = 1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = 1\n\n"},
    {/*name=*/"ShownSet", /*ofSet=*/true, /*enable=*/1, /*attribute=*/0,
     /*trace=*/
     "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Name = Set.1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt UUID = SET-UUID-1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Enable = 1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt Show = 1\n"
     "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = 2\n\n"},
};

class ChangeTraces : public PropertyChange, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ChangeTraces, AreTheSixQuotedLinesExactly) {
  const TraceCase& c = GetParam();
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  set->enable = c.enable;
  StaleRecord(c.ofSet ? kSetUuid : kNoteUuid);
  QOVVisPropertiesValues values = ValuesWith(c.attribute);

  const auto [result, err] = CaptureResult([&] { return Change(ObjectOf(c.ofSet), values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(err, c.trace);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeTraces, ::testing::ValuesIn(kTraceCases), NameOf());

// The alias for the lines is asked after the record was rewritten: reported, the name written
// empty, and the call succeeds as with tracing off.
TEST_F(PropertyChange, AliasMissingForTheLinesLeavesTheResultAsWithTracingOff) {
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  note->SetAlias("");
  qovsim::Property& record = StaleRecord(kNoteUuid);
  QOVVisPropertiesValues values = ValuesWith(1);

  const auto [result, err] = CaptureResult([&] { return Change(*note, values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse));
  EXPECT_EQ(err,
            "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n"
            "QOVTPSUSMToolbox::SetPropertiesAtt Name = \n"
            "QOVTPSUSMToolbox::SetPropertiesAtt UUID = NOTE-UUID-1\n"
            "QOVTPSUSMToolbox::SetPropertiesAtt Enable = 1\n"
            "QOVTPSUSMToolbox::SetPropertiesAtt Show = 0\n"
            "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = 3\n\n");
  EXPECT_EQ(record.Code(), 3);
  EXPECT_THAT(NamesOf(record), ElementsAre(kNoteUuid));
}

// ---------------------------------------------------------------------------------------------
// Refused changes
// ---------------------------------------------------------------------------------------------
struct RefusalCase {
  const char* name;
  bool emptyObject;
  bool emptyState;
  bool stateWithoutOverload;  // a state that never captured the representation
  bool noteRecorded;
  int type;
  const char* report;
  std::vector<std::string> lookups;  // the GetOverload and GetProperty calls
  bool anyHostCall;
};

void PrintTo(const RefusalCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const RefusalCase kRefusalCases[] = {
    {/*name=*/"EmptyObjectHandle", /*emptyObject=*/true, /*emptyState=*/false,
     /*stateWithoutOverload=*/false, /*noteRecorded=*/true, /*type=*/QOVVisPropertyShow,
     /*report=*/kNullHandle, /*lookups=*/{}, /*anyHostCall=*/false},
    {/*name=*/"EmptyStateHandle", /*emptyObject=*/false, /*emptyState=*/true,
     /*stateWithoutOverload=*/false, /*noteRecorded=*/true, /*type=*/QOVVisPropertyShow,
     /*report=*/kNullHandle, /*lookups=*/{}, /*anyHostCall=*/false},
    {/*name=*/"LayerProperties", /*emptyObject=*/false, /*emptyState=*/false,
     /*stateWithoutOverload=*/false, /*noteRecorded=*/true, /*type=*/QOVVisPropertyLayer,
     /*report=*/kFalse, /*lookups=*/{}, /*anyHostCall=*/false},
    {/*name=*/"PickProperties", /*emptyObject=*/false, /*emptyState=*/false,
     /*stateWithoutOverload=*/false, /*noteRecorded=*/true, /*type=*/QOVVisPropertyPick,
     /*report=*/kFalse, /*lookups=*/{}, /*anyHostCall=*/false},
    {/*name=*/"NoteNeverCaptured",
     /*emptyObject=*/false,
     /*emptyState=*/false,
     /*stateWithoutOverload=*/false,
     /*noteRecorded=*/false,
     /*type=*/QOVVisPropertyShow,
     /*report=*/kFalse,
     /*lookups=*/
     {"QOVIUSMState::GetOverload [Scene.1] Rep.1 mode=1",
      "QOVUSMOverload::GetProperty [Scene.1:Rep.1] NOTE-UUID-1 mode=1"},
     /*anyHostCall=*/true},
    // Unlike the query, which answers E_FAIL without a report.
    {/*name=*/"NoOverloadForTheRepresentation",
     /*emptyObject=*/false,
     /*emptyState=*/false,
     /*stateWithoutOverload=*/true,
     /*noteRecorded=*/true,
     /*type=*/QOVVisPropertyShow,
     /*report=*/kFalse,
     /*lookups=*/{"QOVIUSMState::GetOverload [Scene.2] Rep.1 mode=1"},
     /*anyHostCall=*/true},
};

class ChangeRefused : public PropertyChange, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ChangeRefused, WritesNothing) {
  const RefusalCase& c = GetParam();
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  qovsim::SceneState& empty = world->AddState("Scene.2");
  overload->Put(kSetUuid, 2);
  if (c.noteRecorded) StaleRecord(kNoteUuid);
  const std::size_t properties = overload->PropertyCount();
  QOVVisPropertiesValues values = ValuesWith(1);

  HRESULT result = S_OK;
  const std::string err = CaptureStderr([&] {
    QOVBaseUnknown_var object;
    QOVBaseUnknown_var scene;
    if (!c.emptyObject) object = note->RootObject();
    if (!c.emptyState) scene = (c.stateWithoutOverload ? &empty : state)->RootObject();
    qovsim::Journal::Clear();
    result = QOVTPSUSMToolbox::SetPropertiesAtt(object, scene, values,
                                                static_cast<QOVVisPropertyType>(c.type), 0, 0, 0);
  });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  EXPECT_EQ(err, "");
  if (!c.anyHostCall) {
    // No host call but the development stage that the report asks.
    EXPECT_THAT(qovsim::Journal::Lines(), ElementsAre("QOVDevelopmentStage 0"));
  }
  EXPECT_THAT(qovsim::Journal::Lines({kGetOverload, kGetProperty}), ElementsAreArray(c.lookups));
  EXPECT_EQ(qovsim::Journal::Count(kSetNameList), 0u);
  EXPECT_EQ(qovsim::Journal::Count(kSetValue), 0u);
  EXPECT_EQ(overload->PropertyCount(), properties);
  EXPECT_EQ(empty.Find(rep), nullptr);
  EXPECT_EQ(overload->Find(kSetUuid)->Code(), 2);
  if (c.noteRecorded) {
    EXPECT_EQ(overload->Find(kNoteUuid)->Code(), kOldCode);
    EXPECT_THAT(NamesOf(*overload->Find(kNoteUuid)), ElementsAre("STALE"));
  }
  EXPECT_EQ(values.PeekShow(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangeRefused, ::testing::ValuesIn(kRefusalCases), NameOf());

// ---------------------------------------------------------------------------------------------
// Failing lookups come before the first write
// ---------------------------------------------------------------------------------------------
struct LookupFailure {
  const char* name;
  qovsim::FaultRule rule;
  std::vector<std::string> reports;
};

void PrintTo(const LookupFailure& iCase, std::ostream* oStream) { *oStream << iCase.name; }

qovsim::FaultRule Rule(const char* iOp, const char* iTarget, const char* iArgs,
                       qovsim::Fault iAction) {
  return {iOp, iTarget, iArgs, 0, iAction};
}

const LookupFailure kLookupFailures[] = {
    {"UuidFails",
     Rule("QOVITPSLightObj::GetUUID", "Note.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse}},
    {"UuidEmpty",
     Rule("QOVITPSLightObj::GetUUID", "Note.1", "", qovsim::Fault::NullOut),
     {kFalse, kFalse}},
    {"SetOfNoteFails",
     Rule("QOVITPSLightObj::GetLightSet", "Note.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse}},
    {"SetOfNoteIsNull",
     Rule("QOVITPSLightObj::GetLightSet", "Note.1", "", qovsim::Fault::NullOut),
     {kNullPointer, kFalse}},
    {"OwnerOfSetFails",
     Rule("QOVITPSLightSet::GetOwner", "Set.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse}},
    {"OwnerOfSetIsNull",
     Rule("QOVITPSLightSet::GetOwner", "Set.1", "", qovsim::Fault::NullOut),
     {kNullPointer, kFalse, kFalse}},
    {"StateInterfaceMissing",
     Rule("QueryInterface", "Scene.1", "QOVIUSMState", qovsim::Fault::Fail),
     {kFalse}},
    {"StateInterfaceNull",
     Rule("QueryInterface", "Scene.1", "QOVIUSMState", qovsim::Fault::NullOut),
     {kNullPointer}},
    {"OverloadFails", Rule(kGetOverload, "", "", qovsim::Fault::Fail), {kFalse}},
    {"OverloadNull", Rule(kGetOverload, "", "", qovsim::Fault::NullOut), {kNullPointer}},
    {"PropertyFails", Rule(kGetProperty, "", "", qovsim::Fault::Fail), {kFalse}},
    {"PropertyNull", Rule(kGetProperty, "", "", qovsim::Fault::NullOut), {kNullPointer}},
    // The set's flag read fails: its own report, the set's enable status, the annotation's, the
    // change's.
    {"EnableFlagFails",
     Rule("QOVITPSSetEnable::GetEnable", "Set.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse, kFalse}},
    {"DisplayFlagFails",
     Rule("QOVIKORSetVisuForDisplay::GetVisuForDisplay", "Set.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse, kFalse}},
    {"ShowAttributeUnreadable",
     Rule("QOVVisPropertiesValues::GetShowAttr", "", "", qovsim::Fault::Fail),
     {kFalse}},
};

class ChangeLookupFails : public PropertyChange,
                          public ::testing::WithParamInterface<LookupFailure> {};

TEST_P(ChangeLookupFails, LeavesTheRecordUnchanged) {
  const LookupFailure& c = GetParam();
  qovsim::Property& record = StaleRecord(kNoteUuid);
  qovsim::FaultPlan::Add(c.rule);
  QOVVisPropertiesValues values = ValuesWith(1);

  EXPECT_EQ(Change(*note, values), E_UNEXPECTED);

  EXPECT_GE(qovsim::FaultPlan::Fired(), 1);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(qovsim::Journal::Count(kSetNameList), 0u);
  EXPECT_EQ(qovsim::Journal::Count(kSetValue), 0u);
  EXPECT_EQ(record.Code(), kOldCode);
  EXPECT_THAT(NamesOf(record), ElementsAre("STALE"));
  EXPECT_EQ(overload->PropertyCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rules, ChangeLookupFails, ::testing::ValuesIn(kLookupFailures), NameOf());

// Each host call before the first write made to fail, and to succeed with a null result, in
// turn: either the change goes through cleanly, or it fails with a report and the record is
// as it was; no reference is kept or lost either way.
TEST_F(PropertyChange, EveryCallBeforeTheFirstWriteFailingLeavesTheRecordOrWritesItWhole) {
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  qovsim::Property& record = StaleRecord(kNoteUuid);
  const std::vector<QOVBaseUnknown*> objects = {
      rep->RootObject(),   repInst->RootObject(),  set->RootObject(),  note->RootObject(),
      state->RootObject(), overload->RootObject(), record.RootObject()};
  auto counts = [&objects] {
    std::vector<uint32_t> result;
    for (QOVBaseUnknown* object : objects) result.push_back(qovsim::Ledger::RefCountOf(object));
    return result;
  };
  const std::vector<uint32_t> before = counts();

  std::size_t firstWrite = 0;
  {
    QOVVisPropertiesValues values = ValuesWith(1);
    CaptureStderr([&] { ASSERT_EQ(Change(*note, values), S_OK); });
    const std::vector<qovsim::Call>& calls = qovsim::Journal::Calls();
    for (std::size_t i = 0; i < calls.size() && firstWrite == 0; ++i)
      if (calls[i].op == kSetNameList) firstWrite = i + 1;
  }
  ASSERT_GT(firstWrite, 1u);

  for (std::size_t call = 1; call < firstWrite; ++call) {
    for (qovsim::Fault fault : {qovsim::Fault::Fail, qovsim::Fault::NullOut}) {
      StaleRecord(kNoteUuid);
      qovsim::Reports::Clear();
      qovsim::FaultPlan::Clear();
      qovsim::Journal::Clear();
      qovsim::FaultPlan::AtCall(call, fault);
      QOVVisPropertiesValues values = ValuesWith(1);

      HRESULT result = S_OK;
      CaptureStderr([&] { result = Change(*note, values); });
      const std::string where = qovsim::FaultPlan::FiredText();

      EXPECT_EQ(qovsim::FaultPlan::Fired(), 1) << "call " << call;
      EXPECT_EQ(counts(), before) << where;
      EXPECT_EQ(values.PeekShow(), 1) << where;
      if (result == S_OK) {
        EXPECT_THAT(ReportTexts(), IsEmpty()) << where;
        EXPECT_THAT(NamesOf(record), ElementsAre(kNoteUuid)) << where;
        EXPECT_TRUE(record.Code() >= 1 && record.Code() <= 3) << where;
      } else {
        EXPECT_EQ(result, E_UNEXPECTED) << where;
        EXPECT_FALSE(ReportTexts().empty()) << where;
        EXPECT_EQ(qovsim::Journal::Count(kSetNameList), 0u) << where;
        EXPECT_EQ(record.Code(), kOldCode) << where;
        EXPECT_THAT(NamesOf(record), ElementsAre("STALE")) << where;
      }
    }
  }
  qovsim::FaultPlan::Clear();
}

// ---------------------------------------------------------------------------------------------
// Failing writes
// ---------------------------------------------------------------------------------------------
TEST_F(PropertyChange, NameListRefusedWritesNothingElse) {
  qovsim::Property& record = StaleRecord(kNoteUuid);
  qovsim::FaultPlan::Add(Rule(kSetNameList, "", "", qovsim::Fault::Fail));
  QOVVisPropertiesValues values = ValuesWith(1);

  EXPECT_EQ(Change(*note, values), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse));
  EXPECT_EQ(qovsim::Journal::Count(kSetValue), 0u);
  EXPECT_EQ(record.Code(), kOldCode);
  EXPECT_THAT(NamesOf(record), ElementsAre("STALE"));
}

TEST_F(PropertyChange, ValueRefusedLeavesTheNewNameListWithTheOldValue) {
  qovsim::Property& record = StaleRecord(kNoteUuid);
  qovsim::FaultPlan::Add(Rule(kSetValue, "", "", qovsim::Fault::Fail));
  QOVVisPropertiesValues values = ValuesWith(1);

  EXPECT_EQ(Change(*note, values), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse));
  EXPECT_THAT(qovsim::Journal::Lines({kSetNameList, kSetValue}),
              ElementsAre("QOVUSMProperty::SetNameList [NOTE-UUID-1] names=NOTE-UUID-1 n=1",
                          "QOVUSMProperty::SetValue [NOTE-UUID-1] code=3 n=1"));
  EXPECT_EQ(record.Code(), kOldCode);
  EXPECT_THAT(NamesOf(record), ElementsAre(kNoteUuid));
}

// ---------------------------------------------------------------------------------------------
// Round trip with a capture, through the display and the scene framework
// ---------------------------------------------------------------------------------------------
class ChangeAfterCapture : public PropertyChange {
 protected:
  qovsim::Display display{&QOVTPSUSMToolbox::GetPropertiesAtt, &QOVTPSUSMToolbox::SetPropertiesAtt};

  void Capture(qovsim::SceneState& iState) {
    const std::vector<qovsim::SceneFramework::Step> steps =
        qovsim::SceneFramework::Capture(iState, {rep});
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0].result, S_OK);
  }
};

TEST_F(ChangeAfterCapture, TheQueryGivesTheChangedAttributeUnderThatStateOnly) {
  qovsim::SceneState& other = world->AddState("Scene.2");
  Capture(*state);
  Capture(other);
  ASSERT_EQ(overload->Codes(), (std::map<std::string, int32_t>{{kNoteUuid, 2}, {kSetUuid, 2}}));
  const qovsim::Display::Shown captured = display.ShowOf(*note, *state);
  EXPECT_EQ(captured.result, S_OK);
  EXPECT_EQ(captured.show, QOVShowAttributShow);

  EXPECT_EQ(display.ChangeShow(*note, *state, QOVShowAttributNoShow), S_OK);

  EXPECT_EQ(overload->Find(kNoteUuid)->Code(), 3);
  EXPECT_EQ(other.Find(rep)->Find(kNoteUuid)->Code(), 2);
  const qovsim::Display::Shown changed = display.ShowOf(*note, *state);
  EXPECT_EQ(changed.result, S_OK);
  EXPECT_TRUE(changed.hasShow);
  EXPECT_EQ(changed.show, QOVShowAttributNoShow);
  // The object itself now hides; the other state still records it shown.
  const qovsim::Display::Shown elsewhere = display.ShowOf(*note, other);
  EXPECT_EQ(elsewhere.result, S_OK);
  EXPECT_EQ(elsewhere.show, QOVShowAttributShow);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

struct RestoreCase {
  const char* name;
  unsigned char enableAtCapture;
  unsigned char enableAtChange;
  int32_t codeChanged;
  unsigned char flagsRestored;
};

void PrintTo(const RestoreCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const RestoreCase kRestoreCases[] = {
    {/*name=*/"SetDisabledAfterCaptureIsRestoredDisabled", /*enableAtCapture=*/1,
     /*enableAtChange=*/0, /*codeChanged=*/1, /*flagsRestored=*/0},
    {/*name=*/"SetEnabledAfterCaptureIsRestoredEnabled", /*enableAtCapture=*/0,
     /*enableAtChange=*/1, /*codeChanged=*/2, /*flagsRestored=*/1},
};

class RestoreAfterChange : public ChangeAfterCapture,
                           public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreAfterChange, UsesTheChangedCodeOfTheSet) {
  const RestoreCase& c = GetParam();
  set->enable = set->visu = c.enableAtCapture;
  Capture(*state);
  ASSERT_EQ(overload->Find(kSetUuid)->Code(), c.enableAtCapture != 0 ? 2 : 1);

  set->enable = set->visu = c.enableAtChange;
  EXPECT_EQ(display.ChangeShow(*set, *state, QOVShowAttributShow), S_OK);
  EXPECT_EQ(overload->Find(kSetUuid)->Code(), c.codeChanged);

  // Switched back outside the scene, so that the restore's write shows.
  set->enable = set->visu = c.enableAtCapture;
  qovsim::Journal::Clear();
  const std::vector<qovsim::SceneFramework::Step> steps =
      qovsim::SceneFramework::Apply(*state, {rep});

  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].result, S_OK);
  const std::string flag = std::to_string(c.flagsRestored);
  EXPECT_THAT(qovsim::Journal::Lines(
                  {"QOVITPSSetEnable::SetEnable", "QOVIKORSetVisuForDisplay::SetVisuForDisplay"}),
              ElementsAre("QOVITPSSetEnable::SetEnable [Set.1] " + flag,
                          "QOVIKORSetVisuForDisplay::SetVisuForDisplay [Set.1] " + flag));
  EXPECT_EQ(set->enable, c.flagsRestored);
  EXPECT_EQ(set->visu, c.flagsRestored);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreAfterChange, ::testing::ValuesIn(kRestoreCases), NameOf());

}  // namespace
