// Scene visibility of an annotation object: the code an overload holds for the object, found by
// the object's UUID, with every check on the property's content and the trace lines.
#include <functional>
#include <new>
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

// The host calls that read the overload and its property.
const std::vector<std::string> kPropertyOps = {
    "QOVUSMOverload::GetProperty", "QOVUSMProperty::GetNameList", "QOVUSMProperty::GetValue",
    "QOVUSMProperty::SetNameList", "QOVUSMProperty::SetValue",
};
const char* const kAskNote = "QOVUSMOverload::GetProperty [State:Rep] uuid-note mode=1";
const char* const kNames = "QOVUSMProperty::GetNameList [uuid-note]";
const char* const kValue = "QOVUSMProperty::GetValue [uuid-note]";

std::string PropertyTrace(const std::string& iAlias, int iCode) {
  return "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n"
         "QOVTPSUSMToolbox::GetLightObjUSMVis Name = " +
         iAlias +
         "\n"
         "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = " +
         std::to_string(iCode) + "\n\n";
}

std::string NoPropertyTrace(const std::string& iAlias) {
  return "QOVTPSUSMToolbox::GetLightObjUSMVis No property defined for = " + iAlias + "\n\n";
}

// A representation "Rep" holding the set "Set" with the annotation "Note", and the overload of
// "Rep" in the scene state "State". Aliases are the labels, so they differ from the UUIDs.
struct Scene {
  explicit Scene(qovsim::World& iWorld)
      : rep(iWorld.AddRep("Rep")),
        set(iWorld.AddSet("Set", "uuid-set")),
        note(iWorld.AddAnnotation(set, 'A', "Note", "uuid-note")),
        thing(iWorld.AddThing("Thing")),
        state(iWorld.AddState("State")),
        overload(state.OverloadFor(rep)) {
    set.owner = &rep;
  }
  qovsim::RepRef& rep;
  qovsim::LightSet& set;
  qovsim::Annotation& note;
  qovsim::PlainNode& thing;
  qovsim::SceneState& state;
  qovsim::Overload& overload;
};

class USMVisTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    scene = std::make_unique<Scene>(*world);
  }
  std::unique_ptr<Scene> scene;
};

TEST_F(USMVisTest, StoredCodeIsGivenAndTracedUnderTheAlias) {
  qovsim::Property& property = scene->overload.Put("uuid-note", QOVTPSUSMVisHidden);
  const void* const buffer = property.value;
  const QOVBaseUnknown_var note = Root(scene->note);

  for (const char* tracing : {"1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(tracing != nullptr ? "tracing on" : "tracing off");
    qovsim::ScopedEnv traces(kTraces, tracing);
    QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
    qovsim::Journal::Clear();

    const auto [result, err] =
        CaptureResult([&] { return Toolbox::GetLightObjUSMVis(note, &scene->overload, code); });

    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(code, QOVTPSUSMVisHidden);
    EXPECT_EQ(err, tracing != nullptr ? PropertyTrace("Note", 3) : std::string());
    // The name list is read before the value; nothing is written.
    EXPECT_THAT(qovsim::Journal::Lines(kPropertyOps), ElementsAre(kAskNote, kNames, kValue));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The property was released and its buffer is still its own.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(&property), 1u);
  EXPECT_EQ(property.value, buffer);
  EXPECT_EQ(property.Code(), QOVTPSUSMVisHidden);
}

TEST_F(USMVisTest, ObjectWithoutPropertyHasCodeZero) {
  scene->overload.Put("uuid-set", QOVTPSUSMVisShown);  // another object's property
  const QOVBaseUnknown_var note = Root(scene->note);

  for (const char* tracing : {"1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(tracing != nullptr ? "tracing on" : "tracing off");
    qovsim::ScopedEnv traces(kTraces, tracing);
    QOVTPSUSMVisEnum code = QOVTPSUSMVisShown;
    qovsim::Journal::Clear();

    const auto [result, err] =
        CaptureResult([&] { return Toolbox::GetLightObjUSMVis(note, &scene->overload, code); });

    EXPECT_EQ(result, S_OK);
    EXPECT_EQ(code, QOVTPSUSMVisNone);
    EXPECT_EQ(err, tracing != nullptr ? NoPropertyTrace("Note") : std::string());
    EXPECT_THAT(qovsim::Journal::Lines(kPropertyOps), ElementsAre(kAskNote));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // Nothing was created by asking.
  EXPECT_EQ(scene->overload.PropertyCount(), 1u);
}

TEST_F(USMVisTest, SetIsFoundByItsOwnUUID) {
  scene->overload.Put("uuid-set", QOVTPSUSMVisDisabled);
  scene->overload.Put("uuid-note", QOVTPSUSMVisShown);
  qovsim::ScopedEnv traces(kTraces, "1");
  const QOVBaseUnknown_var set = Root(scene->set);
  QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
  qovsim::Journal::Clear();

  const auto [result, err] =
      CaptureResult([&] { return Toolbox::GetLightObjUSMVis(set, &scene->overload, code); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(code, QOVTPSUSMVisDisabled);
  EXPECT_EQ(err, PropertyTrace("Set", 1));
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [State:Rep] uuid-set mode=1"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Property contents and failures, with tracing on. The code is 5 before each call.
// ---------------------------------------------------------------------------------------------
struct VisCase {
  const char* name;
  // Arranges the property, faults or the object, and gives the object to ask about.
  std::function<QOVBaseUnknown_var(Scene&)> object;
  bool nullOverload;
  HRESULT result;
  std::vector<std::string> reports;
  int code;
  std::vector<std::string> calls;  // among kPropertyOps
  std::string err;
};

void PrintTo(const VisCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

// The note's property as a capture writes it, with code 3, changed by iChange.
std::function<QOVBaseUnknown_var(Scene&)> NoteWith(
    const std::function<void(qovsim::Property&)>& iChange) {
  return [iChange](Scene& s) {
    iChange(s.overload.Put("uuid-note", QOVTPSUSMVisHidden));
    return Root(s.note);
  };
}

void Fault(const char* iOp, qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, "", "", 0, iAction});
}

const VisCase kVisCases[] = {
    {/*name=*/"TwoNames",
     /*object=*/NoteWith([](qovsim::Property& p) { p.names.Append(QOVUnicodeString("more")); }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames},
     /*err=*/""},
    {/*name=*/"NameIntegerTwo",
     /*object=*/NoteWith([](qovsim::Property& p) { p.namesNumber = 2; }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames},
     /*err=*/""},
    {/*name=*/"NoName",
     /*object=*/NoteWith([](qovsim::Property& p) { p.names.RemoveAll(); }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames},
     /*err=*/""},
    {/*name=*/"EmptyName",
     /*object=*/NoteWith([](qovsim::Property& p) {
       p.names.RemoveAll();
       p.names.Append(QOVUnicodeString(""));
     }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames},
     /*err=*/""},
    // The name is not compared with the UUID.
    {/*name=*/"OtherNonEmptyNameIsAccepted",
     /*object=*/NoteWith([](qovsim::Property& p) {
       p.names.RemoveAll();
       p.names.Append(QOVUnicodeString("not-the-uuid"));
     }),
     /*nullOverload=*/false,
     /*result=*/S_OK,
     /*reports=*/{},
     /*code=*/3,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/PropertyTrace("Note", 3)},
    {/*name=*/"ValueIntegerTwo",
     /*object=*/NoteWith([](qovsim::Property& p) { p.valueNumber = 2; }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/""},
    {/*name=*/"MissingValueBuffer",
     /*object=*/NoteWith([](qovsim::Property& p) {
       ::operator delete(p.value);
       p.value = nullptr;
     }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/""},
    {/*name=*/"ValueZero",
     /*object=*/NoteWith([](qovsim::Property& p) { p.PutCode(0); }),
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/""},
    {/*name=*/"ValueSevenIsGivenUnchanged",
     /*object=*/NoteWith([](qovsim::Property& p) { p.PutCode(7); }),
     /*nullOverload=*/false,
     /*result=*/S_OK,
     /*reports=*/{},
     /*code=*/7,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/PropertyTrace("Note", 7)},
    {/*name=*/"PropertyGivenNull",
     /*object=*/
     [](Scene& s) {
       s.overload.Put("uuid-note", QOVTPSUSMVisHidden);
       Fault("QOVUSMOverload::GetProperty", qovsim::Fault::NullOut);
       return Root(s.note);
     },
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*code=*/0,
     /*calls=*/{kAskNote},
     /*err=*/""},

    // Before the property is asked for.
    {/*name=*/"EmptyObject",
     /*object=*/[](Scene&) { return QOVBaseUnknown_var(); },
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullHandle},
     /*code=*/5,
     /*calls=*/{},
     /*err=*/""},
    {/*name=*/"NullOverload",
     /*object=*/[](Scene& s) { return Root(s.note); },
     /*nullOverload=*/true,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kNullPointer},
     /*code=*/5,
     /*calls=*/{},
     /*err=*/""},
    {/*name=*/"NoAnnotationObject",
     /*object=*/[](Scene& s) { return Root(s.thing); },
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*code=*/0,
     /*calls=*/{},
     /*err=*/""},
    {/*name=*/"EmptyUUID",
     /*object=*/
     [](Scene& s) {
       s.note.uuid.clear();
       return Root(s.note);
     },
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*code=*/0,
     /*calls=*/{},
     /*err=*/""},
    {/*name=*/"UUIDCannotBeRead",
     /*object=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetUUID", qovsim::Fault::Fail);
       return Root(s.note);
     },
     /*nullOverload=*/false,
     /*result=*/E_UNEXPECTED,
     /*reports=*/{kFalse, kFalse},
     /*code=*/0,
     /*calls=*/{},
     /*err=*/""},

    // The alias for a trace line cannot be had: reported, the line written with an empty
    // name, and the result as with tracing off.
    {/*name=*/"NoPropertyAndNoAlias",
     /*object=*/
     [](Scene& s) {
       s.note.Lack(IID_QOVIAlias);
       return Root(s.note);
     },
     /*nullOverload=*/false,
     /*result=*/S_OK,
     /*reports=*/{kFalse, kFalse},
     /*code=*/0,
     /*calls=*/{kAskNote},
     /*err=*/NoPropertyTrace("")},
    {/*name=*/"CodeReadButNoAlias",
     /*object=*/
     [](Scene& s) {
       s.overload.Put("uuid-note", QOVTPSUSMVisHidden);
       s.note.Lack(IID_QOVIAlias);
       return Root(s.note);
     },
     /*nullOverload=*/false,
     /*result=*/S_OK,
     /*reports=*/{kFalse, kFalse},
     /*code=*/3,
     /*calls=*/{kAskNote, kNames, kValue},
     /*err=*/PropertyTrace("", 3)},
};

class USMVisCaseTest : public USMVisTest, public ::testing::WithParamInterface<VisCase> {};

TEST_P(USMVisCaseTest, ResultReportsCodeAndTrace) {
  const VisCase& vis = GetParam();
  const QOVBaseUnknown_var object = vis.object(*scene);
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVTPSUSMVisEnum code = static_cast<QOVTPSUSMVisEnum>(5);
  qovsim::Journal::Clear();

  HRESULT result = S_FALSE;
  const std::string err = CaptureStderr([&] {
    result =
        Toolbox::GetLightObjUSMVis(object, vis.nullOverload ? nullptr : &scene->overload, code);
  });

  EXPECT_EQ(result, vis.result);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(vis.reports));
  EXPECT_EQ(static_cast<int>(code), vis.code);
  EXPECT_THAT(qovsim::Journal::Lines(kPropertyOps), ElementsAreArray(vis.calls));
  EXPECT_EQ(err, vis.err);
}

INSTANTIATE_TEST_SUITE_P(Cases, USMVisCaseTest, ::testing::ValuesIn(kVisCases), NameOf());

}  // namespace
