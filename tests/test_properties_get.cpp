// The display property filter, query side: the show attribute that GetPropertiesAtt gives an
// annotation object (a set or an annotation) from the code a scene state recorded for it.
#include <climits>
#include <cstdint>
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

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// The caller's values start with an attribute the module never writes, so that "left as it
// was" and "written" can be told apart.
const int kCallerShow = 5;
// No property for the object in the overload.
const int kNoRecord = 0;

const char* const kGetOverload = "QOVIUSMState::GetOverload";
const char* const kGetProperty = "QOVUSMOverload::GetProperty";
const char* const kSetShowAttr = "QOVVisPropertiesValues::SetShowAttr";

QOVVisPropertiesValues CallerValues() {
  QOVVisPropertiesValues values;
  values.FillShow(static_cast<QOVShowAttribut>(kCallerShow));
  return values;
}

// The representation "Rep.1" with its instance "Rep.1.1", where the set "Set.1" is stored
// (its owner is the representation); the set holds the annotation "Note.1". The scene state
// "Scene.1" holds an overload for the representation, empty until a test puts codes in it.
class PropertyQuery : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep.1");
    repInst = &world->AddRepInstance(*rep, "Rep.1.1");
    set = &world->AddSet("Set.1", "SET-UUID-1");
    world->StoreSet(*set, *repInst);
    set->owner = rep;
    note = &world->AddAnnotation(*set, 'A', "Note.1", "NOTE-UUID-1");
    state = &world->AddState("Scene.1");
    overload = &state->OverloadFor(*rep);
    qovsim::Journal::Clear();
  }

  // GetPropertiesAtt for the object under the scenario's state, with handles that live only
  // for the call.
  HRESULT Query(qovsim::Node& iObject, QOVVisPropertiesValues& ioValues,
                QOVVisPropertyType iType = QOVVisPropertyShow, int iA = 0, unsigned int iB = 0,
                int iC = 0) {
    QOVBaseUnknown_var object(iObject.RootObject());
    QOVBaseUnknown_var scene(state->RootObject());
    return QOVTPSUSMToolbox::GetPropertiesAtt(object, scene, ioValues, iType, iA, iB, iC);
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::RepInstance* repInst = nullptr;
  qovsim::LightSet* set = nullptr;
  qovsim::Annotation* note = nullptr;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The attribute written for each recorded code
// ---------------------------------------------------------------------------------------------
struct AttributeCase {
  const char* name;
  bool ofSet;  // the object asked about is the set, else the annotation
  int code;    // recorded for the object; kNoRecord: none
  int decoy;   // recorded for the other object, and giving another attribute if read
  int show;    // the attribute the values hold afterwards
};

void PrintTo(const AttributeCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const AttributeCase kAttributeCases[] = {
    {/*name=*/"SetWithoutRecordKeepsCallersAttribute", /*ofSet=*/true, /*code=*/kNoRecord,
     /*decoy=*/3, /*show=*/kCallerShow},
    {/*name=*/"SetDisabledKeepsCallersAttribute", /*ofSet=*/true, /*code=*/1, /*decoy=*/3,
     /*show=*/kCallerShow},
    {/*name=*/"SetShownIsShown", /*ofSet=*/true, /*code=*/2, /*decoy=*/1, /*show=*/0},
    {/*name=*/"SetHiddenIsShownToo", /*ofSet=*/true, /*code=*/3, /*decoy=*/1, /*show=*/0},
    {/*name=*/"SetWithUnknownCodeKeepsCallersAttribute", /*ofSet=*/true, /*code=*/7, /*decoy=*/3,
     /*show=*/kCallerShow},
    {/*name=*/"NoteWithoutRecordKeepsCallersAttribute", /*ofSet=*/false, /*code=*/kNoRecord,
     /*decoy=*/3, /*show=*/kCallerShow},
    {/*name=*/"NoteOfDisabledSetIsShown", /*ofSet=*/false, /*code=*/1, /*decoy=*/3, /*show=*/0},
    {/*name=*/"NoteShownIsShown", /*ofSet=*/false, /*code=*/2, /*decoy=*/3, /*show=*/0},
    {/*name=*/"NoteHiddenIsHidden", /*ofSet=*/false, /*code=*/3, /*decoy=*/2, /*show=*/1},
    {/*name=*/"NoteWithUnknownCodeKeepsCallersAttribute", /*ofSet=*/false, /*code=*/7, /*decoy=*/3,
     /*show=*/kCallerShow},
};

class AttributeForCode : public PropertyQuery,
                         public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeForCode, IsWrittenOnlyWhereTheTableSays) {
  const AttributeCase& c = GetParam();
  qovsim::LightObjectNode& object = c.ofSet ? static_cast<qovsim::LightObjectNode&>(*set) : *note;
  qovsim::LightObjectNode& other = c.ofSet ? static_cast<qovsim::LightObjectNode&>(*note) : *set;
  const std::string uuid = c.ofSet ? "SET-UUID-1" : "NOTE-UUID-1";
  const std::string otherUuid = c.ofSet ? "NOTE-UUID-1" : "SET-UUID-1";
  if (c.code != kNoRecord) overload->Put(uuid, c.code);
  overload->Put(otherUuid, c.decoy);
  const std::size_t properties = overload->PropertyCount();
  QOVVisPropertiesValues values = CallerValues();

  const auto [result, err] = CaptureResult([&] { return Query(object, values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(err, "");
  EXPECT_TRUE(values.HasShow());
  EXPECT_EQ(values.PeekShow(), c.show);
  // Where the attribute stays, nothing at all is written into the values.
  EXPECT_EQ(qovsim::Journal::Count(kSetShowAttr), c.show == kCallerShow ? 0u : 1u);
  // Only existing records are looked up, by the object's own UUID; none is created.
  EXPECT_THAT(qovsim::Journal::Lines({kGetOverload, kGetProperty}),
              ElementsAre("QOVIUSMState::GetOverload [Scene.1] Rep.1 mode=1",
                          "QOVUSMOverload::GetProperty [Scene.1:Rep.1] " + uuid + " mode=1"));
  EXPECT_EQ(overload->PropertyCount(), properties);
  EXPECT_EQ(object.show, QOVShowAttributShow);
  EXPECT_EQ(other.show, QOVShowAttributShow);
}

INSTANTIATE_TEST_SUITE_P(Codes, AttributeForCode, ::testing::ValuesIn(kAttributeCases), NameOf());

// A set that an occurrence owns leads to the representation through the occurrence's
// reference; the holder the query keeps it in takes a reference of its own, and gives it back:
// the representation's count is what it was, and no release goes below what was taken.
TEST_F(PropertyQuery, SetOwnedByAnOccurrenceReadsTheRepresentationsRecord) {
  set->owner = &world->AddOccurrence(nullptr, *rep, "Root/Rep.1.1");
  overload->Put("NOTE-UUID-1", 3);
  const uint32_t before = qovsim::Ledger::RefCountOf(rep->RootPointer());
  QOVVisPropertiesValues values = CallerValues();

  EXPECT_EQ(Query(*note, values), S_OK);

  EXPECT_EQ(values.PeekShow(), 1);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines({"QOVIPLMNavOccurrence::GetReference", kGetOverload}),
              ElementsAre("QOVIPLMNavOccurrence::GetReference [Root/Rep.1.1]",
                          "QOVIUSMState::GetOverload [Scene.1] Rep.1 mode=1"));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(rep->RootPointer()), before);
  EXPECT_THAT(qovsim::Violations::TakeSince(violations), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// No overload for the object's representation
// ---------------------------------------------------------------------------------------------
// A second state that never captured the representation.
class WithEmptyState : public PropertyQuery {
 protected:
  void SetUp() override {
    PropertyQuery::SetUp();
    empty = &world->AddState("Scene.2");
    qovsim::Journal::Clear();
  }
  HRESULT QueryEmpty(qovsim::Node& iObject, QOVVisPropertiesValues& ioValues) {
    QOVBaseUnknown_var object(iObject.RootObject());
    QOVBaseUnknown_var scene(empty->RootObject());
    return QOVTPSUSMToolbox::GetPropertiesAtt(object, scene, ioValues, QOVVisPropertyShow, 0, 0, 0);
  }
  qovsim::SceneState* empty = nullptr;
};

class NoOverload : public WithEmptyState, public ::testing::WithParamInterface<bool> {};

TEST_P(NoOverload, FailsWithoutReportAndLeavesTheValues) {
  const bool traces = GetParam();
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", traces ? "1" : nullptr);
  overload->Put("NOTE-UUID-1", 3);
  QOVVisPropertiesValues values = CallerValues();

  const auto [result, err] = CaptureResult([&] { return QueryEmpty(*note, values); });

  EXPECT_EQ(result, E_FAIL);
  EXPECT_EQ(static_cast<uint32_t>(result), 0x80004005u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(values.PeekShow(), kCallerShow);
  EXPECT_EQ(qovsim::Journal::Count(kSetShowAttr), 0u);
  EXPECT_EQ(
      err, traces ? "QOVTPSUSMToolbox::GetPropertiesAtt No overload defined for = Note.1\n\n" : "");
  // The lookup is made for existing overloads only: none was created, no property asked.
  EXPECT_THAT(qovsim::Journal::Lines({kGetOverload}),
              ElementsAre("QOVIUSMState::GetOverload [Scene.2] Rep.1 mode=1"));
  EXPECT_EQ(qovsim::Journal::Count(kGetProperty), 0u);
  EXPECT_EQ(empty->Find(rep), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tracing, NoOverload, ::testing::Bool(), [](const auto& iInfo) {
  return std::string(iInfo.param ? "TracesOn" : "TracesOff");
});

// With tracing on, the alias for the line must be found: an object without one turns the
// answer into a failure. With tracing off the alias is never asked for.
struct AliasCase {
  const char* name;
  bool lackAliasInterface;  // else the alias is empty
};

TEST_F(WithEmptyState, NoOverloadForAnObjectWithoutAliasGivesFailWhateverTheTraceSwitch) {
  for (const AliasCase& c : {AliasCase{"EmptyAlias", false}, AliasCase{"NoAliasInterface", true}}) {
    SCOPED_TRACE(c.name);
    if (c.lackAliasInterface) {
      note->SetAlias("Note.1").Lack(IID_QOVIAlias);
    } else {
      note->Restore(IID_QOVIAlias).SetAlias("");
    }
    {
      qovsim::Reports::Clear();
      qovsim::Journal::Clear();
      QOVVisPropertiesValues values = CallerValues();
      EXPECT_EQ(QueryEmpty(*note, values), E_FAIL);
      EXPECT_THAT(ReportTexts(), IsEmpty());
      EXPECT_THAT(qovsim::Journal::Lines({"QueryInterface"}),
                  Not(Contains("QueryInterface [Note.1] QOVIAlias")));
    }
    {
      qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
      qovsim::Reports::Clear();
      QOVVisPropertiesValues values = CallerValues();
      const auto [result, err] = CaptureResult([&] { return QueryEmpty(*note, values); });

      EXPECT_EQ(result, E_FAIL);
      // The alias lookup's own report, then the query's; the line names nobody.
      EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse));
      EXPECT_EQ(err, "QOVTPSUSMToolbox::GetPropertiesAtt No overload defined for = \n\n");
      EXPECT_EQ(values.PeekShow(), kCallerShow);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Refused before anything is looked up
// ---------------------------------------------------------------------------------------------
struct RefusalCase {
  const char* name;
  bool emptyObject;
  bool emptyState;
  int type;
  const char* report;
};

void PrintTo(const RefusalCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const RefusalCase kRefusalCases[] = {
    {/*name=*/"EmptyObjectHandle", /*emptyObject=*/true, /*emptyState=*/false,
     /*type=*/QOVVisPropertyShow, /*report=*/kNullHandle},
    {/*name=*/"EmptyStateHandle", /*emptyObject=*/false, /*emptyState=*/true,
     /*type=*/QOVVisPropertyShow, /*report=*/kNullHandle},
    {/*name=*/"LayerProperties", /*emptyObject=*/false, /*emptyState=*/false,
     /*type=*/QOVVisPropertyLayer, /*report=*/kFalse},
    {/*name=*/"PickProperties", /*emptyObject=*/false, /*emptyState=*/false,
     /*type=*/QOVVisPropertyPick, /*report=*/kFalse},
    {/*name=*/"ColorProperties", /*emptyObject=*/false, /*emptyState=*/false,
     /*type=*/QOVVisPropertyColor, /*report=*/kFalse},
};

class QueryRefused : public PropertyQuery, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QueryRefused, BeforeAnyHostCall) {
  const RefusalCase& c = GetParam();
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  overload->Put("NOTE-UUID-1", 3);
  QOVVisPropertiesValues values = CallerValues();

  HRESULT result = S_OK;
  const std::string err = CaptureStderr([&] {
    QOVBaseUnknown_var object;
    QOVBaseUnknown_var scene;
    if (!c.emptyObject) object = note->RootObject();
    if (!c.emptyState) scene = state->RootObject();
    qovsim::Journal::Clear();
    result = QOVTPSUSMToolbox::GetPropertiesAtt(object, scene, values,
                                                static_cast<QOVVisPropertyType>(c.type), 0, 0, 0);
  });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  ASSERT_EQ(qovsim::Reports::Size(), 1u);
  EXPECT_EQ(qovsim::Reports::All()[0].file, kToolboxFile);
  // No host call but the development stage that the report asks.
  EXPECT_THAT(qovsim::Journal::Lines(), ElementsAre("QOVDevelopmentStage 0"));
  EXPECT_EQ(values.PeekShow(), kCallerShow);
  EXPECT_EQ(err, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryRefused, ::testing::ValuesIn(kRefusalCases), NameOf());

// ---------------------------------------------------------------------------------------------
// The three trailing integers
// ---------------------------------------------------------------------------------------------
struct IntegersCase {
  const char* name;
  int a;
  unsigned int b;
  int c;
};

void PrintTo(const IntegersCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const IntegersCase kIntegersCases[] = {
    {/*name=*/"Small", /*a=*/1, /*b=*/2u, /*c=*/3},
    {/*name=*/"Negative", /*a=*/-1, /*b=*/0u, /*c=*/-7},
    {/*name=*/"Extremes", /*a=*/INT_MIN, /*b=*/UINT_MAX, /*c=*/INT_MAX},
    {/*name=*/"OthersSwapped", /*a=*/INT_MAX, /*b=*/1u, /*c=*/INT_MIN},
};

class TrailingIntegers : public PropertyQuery,
                         public ::testing::WithParamInterface<IntegersCase> {};

TEST_P(TrailingIntegers, HaveNoEffect) {
  const IntegersCase& c = GetParam();
  overload->Put("NOTE-UUID-1", 3);
  overload->Put("SET-UUID-1", 1);

  for (qovsim::LightObjectNode* object :
       {static_cast<qovsim::LightObjectNode*>(note), static_cast<qovsim::LightObjectNode*>(set)}) {
    SCOPED_TRACE(object->Label());
    QOVVisPropertiesValues zeros = CallerValues();
    qovsim::Journal::Clear();
    const HRESULT zerosResult = Query(*object, zeros);
    const std::vector<std::string> zerosCalls = qovsim::Journal::Lines();

    QOVVisPropertiesValues values = CallerValues();
    qovsim::Journal::Clear();
    EXPECT_EQ(Query(*object, values, QOVVisPropertyShow, c.a, c.b, c.c), zerosResult);

    EXPECT_EQ(zerosResult, S_OK);
    EXPECT_EQ(values.PeekShow(), zeros.PeekShow());
    EXPECT_THAT(qovsim::Journal::Lines(), ElementsAreArray(zerosCalls));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Values, TrailingIntegers, ::testing::ValuesIn(kIntegersCases), NameOf());

// ---------------------------------------------------------------------------------------------
// Trace lines of a successful query
// ---------------------------------------------------------------------------------------------
struct TraceCase {
  const char* name;
  bool ofSet;
  int code;
  int show;
  const char* trace;
};

void PrintTo(const TraceCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

const TraceCase kTraceCases[] = {
    {/*name=*/"HiddenNote", /*ofSet=*/false, /*code=*/3, /*show=*/1,
     /*trace=*/
     "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n"
     "QOVTPSUSMToolbox::GetLightObjUSMVis Name = Note.1\n"
     "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = 3\n\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Property Get:\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Name = Note.1\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt USMVis = 3\n\n"},
    {/*name=*/"DisabledSet", /*ofSet=*/true, /*code=*/1, /*show=*/kCallerShow,
     /*trace=*/
     "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n"
     "QOVTPSUSMToolbox::GetLightObjUSMVis Name = Set.1\n"
     "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = 1\n\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Property Get:\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Name = Set.1\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt USMVis = 1\n\n"},
    {/*name=*/"NoteWithoutRecord", /*ofSet=*/false, /*code=*/kNoRecord, /*show=*/kCallerShow,
     /*trace=*/
     "QOVTPSUSMToolbox::GetLightObjUSMVis No property defined for = Note.1\n\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Property Get:\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt Name = Note.1\n"
     "QOVTPSUSMToolbox::GetPropertiesAtt USMVis = 0\n\n"},
};

class QueryTraces : public PropertyQuery, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(QueryTraces, AreTheQuotedLinesExactly) {
  const TraceCase& c = GetParam();
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  if (c.code != kNoRecord) overload->Put(c.ofSet ? "SET-UUID-1" : "NOTE-UUID-1", c.code);
  QOVVisPropertiesValues values = CallerValues();
  qovsim::LightObjectNode& object = c.ofSet ? static_cast<qovsim::LightObjectNode&>(*set) : *note;

  const auto [result, err] = CaptureResult([&] { return Query(object, values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(err, c.trace);
  EXPECT_EQ(values.PeekShow(), c.show);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryTraces, ::testing::ValuesIn(kTraceCases), NameOf());

// An alias that cannot be found for the query's own lines comes after the attribute was
// written: the attribute stays written and the query fails.
TEST_F(PropertyQuery, AliasMissingForTheLastLinesLeavesTheResultAsWithTracingOff) {
  qovsim::ScopedEnv tracing("QOV_KOR_DMU_SLIDE_TRACES", "1");
  overload->Put("NOTE-UUID-1", 3);
  // The record's reader asks for the alias first; the query's own lines ask second.
  qovsim::FaultPlan::Add({"QOVIAlias::GetAlias", "Note.1", "", 2, qovsim::Fault::NullOut});
  QOVVisPropertiesValues values = CallerValues();

  const auto [result, err] = CaptureResult([&] { return Query(*note, values); });

  EXPECT_EQ(result, S_OK);
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse));
  EXPECT_EQ(values.PeekShow(), 1);
  EXPECT_EQ(err,
            "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n"
            "QOVTPSUSMToolbox::GetLightObjUSMVis Name = Note.1\n"
            "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = 3\n\n"
            "QOVTPSUSMToolbox::GetPropertiesAtt Property Get:\n"
            "QOVTPSUSMToolbox::GetPropertiesAtt Name = \n"
            "QOVTPSUSMToolbox::GetPropertiesAtt USMVis = 3\n\n");
}

// ---------------------------------------------------------------------------------------------
// Failing lookups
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
    {"SetOfNoteFails",
     Rule("QOVITPSLightObj::GetLightSet", "Note.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse}},
    {"SetOfNoteIsNull",
     Rule("QOVITPSLightObj::GetLightSet", "Note.1", "", qovsim::Fault::NullOut),
     {kNullPointer, kFalse, kFalse}},
    {"OwnerOfSetFails",
     Rule("QOVITPSLightSet::GetOwner", "Set.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse}},
    {"StateInterfaceMissing",
     Rule("QueryInterface", "Scene.1", "QOVIUSMState", qovsim::Fault::Fail),
     {kFalse}},
    {"StateInterfaceNull",
     Rule("QueryInterface", "Scene.1", "QOVIUSMState", qovsim::Fault::NullOut),
     {kNullPointer}},
    {"OverloadNull", Rule(kGetOverload, "", "", qovsim::Fault::NullOut), {kNullPointer, kFalse}},
    {"UuidFails",
     Rule("QOVITPSLightObj::GetUUID", "Note.1", "", qovsim::Fault::Fail),
     {kFalse, kFalse, kFalse}},
    {"PropertyNull", Rule(kGetProperty, "", "", qovsim::Fault::NullOut), {kNullPointer, kFalse}},
    {"ValueMissing",
     Rule("QOVUSMProperty::GetValue", "", "", qovsim::Fault::NullOut),
     {kNullPointer, kFalse}},
};

class QueryLookupFails : public PropertyQuery,
                         public ::testing::WithParamInterface<LookupFailure> {};

TEST_P(QueryLookupFails, ReportsTheChainAndLeavesTheValues) {
  const LookupFailure& c = GetParam();
  overload->Put("NOTE-UUID-1", 3);
  qovsim::FaultPlan::Add(c.rule);
  QOVVisPropertiesValues values = CallerValues();

  EXPECT_EQ(Query(*note, values), E_UNEXPECTED);

  EXPECT_GE(qovsim::FaultPlan::Fired(), 1);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_EQ(values.PeekShow(), kCallerShow);
  EXPECT_EQ(qovsim::Journal::Count(kSetShowAttr), 0u);
  EXPECT_EQ(overload->Find("NOTE-UUID-1")->Code(), 3);
}

INSTANTIATE_TEST_SUITE_P(Rules, QueryLookupFails, ::testing::ValuesIn(kLookupFailures), NameOf());

}  // namespace
