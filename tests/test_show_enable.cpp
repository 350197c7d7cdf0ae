// Show and enable status: the enable and display-visualisation flags of a set, the enable value
// of any annotation object (a set's own, or that of the set holding an annotation), writing the
// two flags, and the show value of an object's visualization properties.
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

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

// The host calls that read or write a status.
const std::vector<std::string> kStatusOps = {
    "QOVITPSSetEnable::GetEnable",
    "QOVITPSSetEnable::SetEnable",
    "QOVITPSSetEnable::ApplyEnable",
    "QOVIKORSetVisuForDisplay::GetVisuForDisplay",
    "QOVIKORSetVisuForDisplay::SetVisuForDisplay",
    "QOVIVisProperties::GetPropertiesAtt",
    "QOVVisPropertiesValues::GetShow",
};
const char* const kGetEnable = "QOVITPSSetEnable::GetEnable [Set]";
const char* const kGetVisu = "QOVIKORSetVisuForDisplay::GetVisuForDisplay [Set]";
const char* const kReadShow = "QOVIVisProperties::GetPropertiesAtt [Note] type=7 0,0,0";
const char* const kGetShow = "QOVVisPropertiesValues::GetShow";

void Fault(const char* iOp, const std::string& iTarget, const std::string& iArgs,
           qovsim::Fault iAction, int iNth = 0) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

// The set "Set" holding the annotations "Note" and "Other"; "Thing" is no annotation object.
struct Scene {
  explicit Scene(qovsim::World& iWorld)
      : set(iWorld.AddSet("Set", "uuid-set")),
        note(iWorld.AddAnnotation(set, 'A', "Note", "uuid-note")),
        other(iWorld.AddAnnotation(set, 'B', "Other", "uuid-other")),
        thing(iWorld.AddThing("Thing")) {}
  qovsim::LightSet& set;
  qovsim::Annotation& note;
  qovsim::Annotation& other;
  qovsim::PlainNode& thing;
};

class ShowEnableTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    scene = std::make_unique<Scene>(*world);
  }
  std::unique_ptr<Scene> scene;
};

TEST_F(ShowEnableTest, EnableValueNeedsBothFlagsOfTheSet) {
  struct Row {
    unsigned char enable;
    unsigned char visu;
    unsigned char expected;
  };
  const QOVBaseUnknown_var set = Root(scene->set);
  const QOVBaseUnknown_var note = Root(scene->note);
  for (const Row& row : {Row{1, 1, 1}, Row{1, 0, 0}, Row{0, 1, 0}, Row{0, 0, 0}, Row{2, 5, 1}}) {
    SCOPED_TRACE(std::to_string(row.enable) + "/" + std::to_string(row.visu));
    scene->set.enable = row.enable;
    scene->set.visu = row.visu;

    unsigned char enable = 9;
    unsigned char visu = 9;
    EXPECT_EQ(Toolbox::GetLightSetEnableStatus(set, enable, visu), S_OK);
    EXPECT_EQ(enable, row.enable);
    EXPECT_EQ(visu, row.visu);

    unsigned char ofSet = 9;
    EXPECT_EQ(Toolbox::GetLightObjEnableStatus(set, set, ofSet), S_OK);
    EXPECT_EQ(ofSet, row.expected);

    unsigned char ofNote = 9;
    qovsim::Journal::Clear();
    EXPECT_EQ(Toolbox::GetLightObjEnableStatus(note, set, ofNote), S_OK);
    EXPECT_EQ(ofNote, row.expected);
    // The annotation's value is read from its set's two flags.
    EXPECT_THAT(qovsim::Journal::Lines(kStatusOps), ElementsAre(kGetEnable, kGetVisu));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(ShowEnableTest, WritingFlagsSetsEnableThenAppliesItThenSetsTheDisplayFlag) {
  struct Row {
    unsigned char enable;
    unsigned char visu;
  };
  const QOVBaseUnknown_var set = Root(scene->set);
  for (const Row& row : {Row{1, 1}, Row{0, 0}, Row{1, 0}, Row{0, 1}}) {
    const std::string enable = std::to_string(row.enable);
    const std::string visu = std::to_string(row.visu);
    SCOPED_TRACE(enable + "/" + visu);
    scene->set.enable = row.enable == 0 ? 1 : 0;
    scene->set.visu = row.visu == 0 ? 1 : 0;
    qovsim::Journal::Clear();

    EXPECT_EQ(Toolbox::SetLightSetEnableStatus(set, row.enable, row.visu), S_OK);

    EXPECT_THAT(qovsim::Journal::Lines(kStatusOps),
                ElementsAre("QOVITPSSetEnable::SetEnable [Set] " + enable,
                            "QOVITPSSetEnable::ApplyEnable [Set] " + enable,
                            "QOVIKORSetVisuForDisplay::SetVisuForDisplay [Set] " + visu));
    EXPECT_EQ(scene->set.enable, row.enable);
    EXPECT_EQ(scene->set.visu, row.visu);
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(ShowEnableTest, OnlyTheHidingShowAttributeGivesShowZero) {
  struct Row {
    int attribute;
    unsigned char expected;
  };
  const QOVBaseUnknown_var note = Root(scene->note);
  const QOVBaseUnknown_var set = Root(scene->set);
  for (const Row& row : {Row{QOVShowAttributNoShow, 0}, Row{QOVShowAttributShow, 1}, Row{2, 1}}) {
    SCOPED_TRACE(row.attribute);
    scene->note.show = row.attribute;
    unsigned char show = 9;
    qovsim::Journal::Clear();

    EXPECT_EQ(Toolbox::GetLightObjShowStatus(note, set, show), S_OK);

    EXPECT_EQ(show, row.expected);
    EXPECT_THAT(qovsim::Journal::Lines(kStatusOps), ElementsAre(kReadShow, kGetShow));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(ShowEnableTest, ASetHasAShowValueOfItsOwn) {
  scene->set.show = QOVShowAttributNoShow;
  const QOVBaseUnknown_var set = Root(scene->set);
  unsigned char show = 9;

  EXPECT_EQ(Toolbox::GetLightObjShowStatus(set, set, show), S_OK);

  EXPECT_EQ(show, 0);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(ShowEnableTest, UnreadableShowAttributeIsShownWithoutReport) {
  scene->note.show = QOVShowAttributNoShow;
  Fault("QOVVisPropertiesValues::GetShow", "", "", qovsim::Fault::Fail);
  const QOVBaseUnknown_var note = Root(scene->note);
  const QOVBaseUnknown_var set = Root(scene->set);
  unsigned char show = 9;
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetLightObjShowStatus(note, set, show), S_OK);

  EXPECT_EQ(show, 1);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(kStatusOps), ElementsAre(kReadShow, kGetShow));
}

// An annotation passed as its own set is no set: the question ends, it is not asked again.
TEST_F(ShowEnableTest, AnnotationAsItsOwnSetFailsWithoutAskingAgainAndAgain) {
  const QOVBaseUnknown_var note = Root(scene->note);
  unsigned char enable = 9;

  EXPECT_EQ(Toolbox::GetLightObjEnableStatus(note, note, enable), E_UNEXPECTED);

  EXPECT_EQ(enable, 0);
  EXPECT_THAT(ReportTexts(), Not(IsEmpty()));
  EXPECT_THAT(ReportTexts(), Each(kFalse));
  EXPECT_THAT(qovsim::Journal::Lines(kStatusOps), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Failures: the report chain, E_UNEXPECTED, the out values, and what was read or written
// ---------------------------------------------------------------------------------------------
enum class Status { Show, GetSetFlags, SetSetFlags, ObjectEnable };

struct StatusFailure {
  const char* name;
  Status status;
  std::function<void(Scene&)> arrange;  // faults, missing interfaces
  std::function<QOVBaseUnknown_var(Scene&)> object;
  std::function<QOVBaseUnknown_var(Scene&)> setArgument;  // Show and ObjectEnable only
  std::vector<std::string> reports;
  // The out values after the call, each 9 before it; for SetSetFlags the set's enable and
  // display flags after writing 0 and 0 over 1 and 1.
  std::vector<int> outputs;
  std::vector<std::string> calls;  // among kStatusOps
};

void PrintTo(const StatusFailure& iCase, std::ostream* oStream) { *oStream << iCase.name; }

void Nothing(Scene&) {}
QOVBaseUnknown_var Empty(Scene&) { return QOVBaseUnknown_var(); }
QOVBaseUnknown_var TheSet(Scene& s) { return Root(s.set); }
QOVBaseUnknown_var TheNote(Scene& s) { return Root(s.note); }
QOVBaseUnknown_var TheOther(Scene& s) { return Root(s.other); }
QOVBaseUnknown_var TheThing(Scene& s) { return Root(s.thing); }

std::function<void(Scene&)> SetLacks(const IID& iIID) {
  return [iIID](Scene& s) { s.set.Lack(iIID); };
}
std::function<void(Scene&)> FaultOn(const char* iOp, const char* iTarget, const char* iArgs,
                                    qovsim::Fault iAction) {
  return [=](Scene&) { Fault(iOp, iTarget, iArgs, iAction); };
}

const char* const kSetEnable0 = "QOVITPSSetEnable::SetEnable [Set] 0";
const char* const kApplyEnable0 = "QOVITPSSetEnable::ApplyEnable [Set] 0";
const char* const kSetVisu0 = "QOVIKORSetVisuForDisplay::SetVisuForDisplay [Set] 0";
const qovsim::Fault kFail = qovsim::Fault::Fail;
const qovsim::Fault kNullOut = qovsim::Fault::NullOut;

const StatusFailure kStatusFailures[] = {
    // Show value: written 1 once both handles are there.
    {/*name=*/"ShowOfEmptyObject", /*status=*/Status::Show, /*arrange=*/Nothing, /*object=*/Empty,
     /*setArgument=*/TheSet, /*reports=*/{kNullHandle}, /*outputs=*/{9}, /*calls=*/{}},
    {/*name=*/"ShowWithEmptySetArgument", /*status=*/Status::Show, /*arrange=*/Nothing,
     /*object=*/TheNote, /*setArgument=*/Empty, /*reports=*/{kNullHandle}, /*outputs=*/{9},
     /*calls=*/{}},
    {/*name=*/"ShowOfASetWithEmptySetArgument",
     /*status=*/Status::Show,
     /*arrange=*/Nothing,
     /*object=*/TheSet,
     /*setArgument=*/Empty,
     /*reports=*/{kNullHandle},
     /*outputs=*/{9},
     /*calls=*/{}},
    {/*name=*/"ShowWithoutVisualizationProperties",
     /*status=*/Status::Show,
     /*arrange=*/[](Scene& s) { s.note.Lack(IID_QOVIVisProperties); },
     /*object=*/TheNote,
     /*setArgument=*/TheSet,
     /*reports=*/{kFalse},
     /*outputs=*/{1},
     /*calls=*/{}},
    {/*name=*/"ShowWithNullVisualizationProperties",
     /*status=*/Status::Show,
     /*arrange=*/FaultOn("QueryInterface", "Note", "QOVIVisProperties", kNullOut),
     /*object=*/TheNote,
     /*setArgument=*/TheSet,
     /*reports=*/{kNullPointer},
     /*outputs=*/{1},
     /*calls=*/{}},
    {/*name=*/"ShowPropertiesCannotBeRead",
     /*status=*/Status::Show,
     /*arrange=*/FaultOn("QOVIVisProperties::GetPropertiesAtt", "", "", kFail),
     /*object=*/TheNote,
     /*setArgument=*/TheSet,
     /*reports=*/{kFalse},
     /*outputs=*/{1},
     /*calls=*/{kReadShow}},

    // The two flags of a set: both 0 once the handle is there, the enable flag read first.
    {/*name=*/"FlagsOfEmptySet", /*status=*/Status::GetSetFlags, /*arrange=*/Nothing,
     /*object=*/Empty, /*setArgument=*/nullptr, /*reports=*/{kNullHandle}, /*outputs=*/{9, 9},
     /*calls=*/{}},
    {/*name=*/"FlagsWithoutEnableInterface",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/SetLacks(IID_QOVITPSSetEnable),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{0, 0},
     /*calls=*/{}},
    {/*name=*/"FlagsWithNullEnableInterface",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/FaultOn("QueryInterface", "Set", "QOVITPSSetEnable", kNullOut),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kNullPointer},
     /*outputs=*/{0, 0},
     /*calls=*/{}},
    {/*name=*/"EnableFlagCannotBeRead",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/FaultOn("QOVITPSSetEnable::GetEnable", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{0, 0},
     /*calls=*/{kGetEnable}},
    {/*name=*/"FlagsWithoutDisplayInterface",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/SetLacks(IID_QOVIKORSetVisuForDisplay),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{1, 0},
     /*calls=*/{kGetEnable}},
    {/*name=*/"FlagsWithNullDisplayInterface",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/FaultOn("QueryInterface", "Set", "QOVIKORSetVisuForDisplay", kNullOut),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kNullPointer},
     /*outputs=*/{1, 0},
     /*calls=*/{kGetEnable}},
    {/*name=*/"DisplayFlagCannotBeRead",
     /*status=*/Status::GetSetFlags,
     /*arrange=*/FaultOn("QOVIKORSetVisuForDisplay::GetVisuForDisplay", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{1, 0},
     /*calls=*/{kGetEnable, kGetVisu}},

    // Writing the two flags: what was written before a failure stays written.
    {/*name=*/"WriteToEmptySet", /*status=*/Status::SetSetFlags, /*arrange=*/Nothing,
     /*object=*/Empty, /*setArgument=*/nullptr, /*reports=*/{kNullHandle}, /*outputs=*/{1, 1},
     /*calls=*/{}},
    {/*name=*/"WriteWithoutEnableInterface",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/SetLacks(IID_QOVITPSSetEnable),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{1, 1},
     /*calls=*/{}},
    {/*name=*/"WriteWithNullEnableInterface",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/FaultOn("QueryInterface", "Set", "QOVITPSSetEnable", kNullOut),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kNullPointer},
     /*outputs=*/{1, 1},
     /*calls=*/{}},
    {/*name=*/"SetEnableFails",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/FaultOn("QOVITPSSetEnable::SetEnable", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{1, 1},
     /*calls=*/{kSetEnable0}},
    {/*name=*/"ApplyEnableFails",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/FaultOn("QOVITPSSetEnable::ApplyEnable", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{0, 1},
     /*calls=*/{kSetEnable0, kApplyEnable0}},
    {/*name=*/"WriteWithoutDisplayInterface",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/SetLacks(IID_QOVIKORSetVisuForDisplay),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{0, 1},
     /*calls=*/{kSetEnable0, kApplyEnable0}},
    {/*name=*/"WriteWithNullDisplayInterface",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/FaultOn("QueryInterface", "Set", "QOVIKORSetVisuForDisplay", kNullOut),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kNullPointer},
     /*outputs=*/{0, 1},
     /*calls=*/{kSetEnable0, kApplyEnable0}},
    {/*name=*/"SetVisuForDisplayFails",
     /*status=*/Status::SetSetFlags,
     /*arrange=*/FaultOn("QOVIKORSetVisuForDisplay::SetVisuForDisplay", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/nullptr,
     /*reports=*/{kFalse},
     /*outputs=*/{0, 1},
     /*calls=*/{kSetEnable0, kApplyEnable0, kSetVisu0}},

    // The enable value of an object: 0 once both handles are there.
    {/*name=*/"EnableOfEmptyObject", /*status=*/Status::ObjectEnable, /*arrange=*/Nothing,
     /*object=*/Empty, /*setArgument=*/TheSet, /*reports=*/{kNullHandle}, /*outputs=*/{9},
     /*calls=*/{}},
    {/*name=*/"EnableWithEmptySetArgument",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/Nothing,
     /*object=*/TheNote,
     /*setArgument=*/Empty,
     /*reports=*/{kNullHandle},
     /*outputs=*/{9},
     /*calls=*/{}},
    {/*name=*/"EnableOfASetWithEmptySetArgument",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/Nothing,
     /*object=*/TheSet,
     /*setArgument=*/Empty,
     /*reports=*/{kNullHandle},
     /*outputs=*/{9},
     /*calls=*/{}},
    {/*name=*/"EnableOfNoAnnotationObject",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/Nothing,
     /*object=*/TheThing,
     /*setArgument=*/TheSet,
     /*reports=*/{kFalse},
     /*outputs=*/{0},
     /*calls=*/{}},
    {/*name=*/"EnableWithSetArgumentOfNoAnnotationInterface",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/Nothing,
     /*object=*/TheNote,
     /*setArgument=*/TheThing,
     /*reports=*/{kFalse, kFalse},
     /*outputs=*/{0},
     /*calls=*/{}},
    {/*name=*/"EnableWithSetArgumentThatIsAnAnnotationOnly",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/Nothing,
     /*object=*/TheNote,
     /*setArgument=*/TheOther,
     /*reports=*/{kFalse, kFalse},
     /*outputs=*/{0},
     /*calls=*/{}},
    {/*name=*/"EnableOfASetWhoseSetInterfaceIsNull",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/FaultOn("QueryInterface", "Set", "QOVITPSLightSet", kNullOut),
     /*object=*/TheSet,
     /*setArgument=*/TheSet,
     /*reports=*/{kNullPointer},
     /*outputs=*/{0},
     /*calls=*/{}},
    {/*name=*/"EnableOfAnAnnotationWhoseObjectInterfaceIsNull",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/FaultOn("QueryInterface", "Note", "QOVITPSLightObj", kNullOut),
     /*object=*/TheNote,
     /*setArgument=*/TheSet,
     /*reports=*/{kNullPointer},
     /*outputs=*/{0},
     /*calls=*/{}},
    {/*name=*/"EnableOfASetWhoseFlagsCannotBeRead",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/FaultOn("QOVIKORSetVisuForDisplay::GetVisuForDisplay", "", "", kFail),
     /*object=*/TheSet,
     /*setArgument=*/TheSet,
     /*reports=*/{kFalse, kFalse},
     /*outputs=*/{0},
     /*calls=*/{kGetEnable, kGetVisu}},
    {/*name=*/"EnableOfAnAnnotationWhoseSetFlagsCannotBeRead",
     /*status=*/Status::ObjectEnable,
     /*arrange=*/SetLacks(IID_QOVITPSSetEnable),
     /*object=*/TheNote,
     /*setArgument=*/TheSet,
     /*reports=*/{kFalse, kFalse, kFalse},
     /*outputs=*/{0},
     /*calls=*/{}},
};

class StatusFailureTest : public ShowEnableTest,
                          public ::testing::WithParamInterface<StatusFailure> {};

TEST_P(StatusFailureTest, ReportsAndLeavesTheValuesAsStated) {
  const StatusFailure& failure = GetParam();
  failure.arrange(*scene);
  const QOVBaseUnknown_var object = failure.object(*scene);
  const QOVBaseUnknown_var setArgument =
      failure.setArgument ? failure.setArgument(*scene) : QOVBaseUnknown_var();
  qovsim::Journal::Clear();

  HRESULT result = S_FALSE;
  std::vector<int> outputs;
  unsigned char first = 9;
  unsigned char second = 9;
  switch (failure.status) {
    case Status::Show:
      result = Toolbox::GetLightObjShowStatus(object, setArgument, first);
      outputs = {first};
      break;
    case Status::GetSetFlags:
      result = Toolbox::GetLightSetEnableStatus(object, first, second);
      outputs = {first, second};
      break;
    case Status::SetSetFlags: {
      const unsigned char off = 0;
      result = Toolbox::SetLightSetEnableStatus(object, off, off);
      outputs = {scene->set.enable, scene->set.visu};
      break;
    }
    case Status::ObjectEnable:
      result = Toolbox::GetLightObjEnableStatus(object, setArgument, first);
      outputs = {first};
      break;
  }

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(failure.reports));
  EXPECT_THAT(outputs, ElementsAreArray(failure.outputs));
  EXPECT_THAT(qovsim::Journal::Lines(kStatusOps), ElementsAreArray(failure.calls));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusFailureTest, ::testing::ValuesIn(kStatusFailures), NameOf());

}  // namespace
