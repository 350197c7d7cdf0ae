// Object, set and representation links: the set of an annotation object, whether it is a set,
// its UUID, and the representation reference under which a set (and so each of its annotations)
// is stored, for owners of each kind.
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

// The module's holder of host references, used here on its own.
#include "../QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVTPSUSMChecks.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

void Fault(const char* iOp, const std::string& iTarget, const std::string& iArgs,
           qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, 0, iAction});
}

// A representation "Rep" with its instance "Rep.1"; the set "Set" stored under "Rep", holding
// the annotation "Note"; and "Thing", which is no annotation object at all.
struct Scene {
  explicit Scene(qovsim::World& iWorld)
      : world(iWorld),
        rep(iWorld.AddRep("Rep")),
        repInst(iWorld.AddRepInstance(rep, "Rep.1")),
        set(iWorld.AddSet("Set", "uuid-set")),
        note(iWorld.AddAnnotation(set, 'A', "Note", "uuid-note")),
        thing(iWorld.AddThing("Thing")) {
    set.owner = &rep;
  }
  qovsim::World& world;
  qovsim::RepRef& rep;
  qovsim::RepInstance& repInst;
  qovsim::LightSet& set;
  qovsim::Annotation& note;
  qovsim::PlainNode& thing;
};

class LightObjLinksTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    scene = std::make_unique<Scene>(*world);
  }
  void TearDown() override {
    scene.reset();
    HostTest::TearDown();
  }
  std::unique_ptr<Scene> scene;
};

TEST_F(LightObjLinksTest, SetOfAnAnnotationIsTheRootOfTheSetHoldingIt) {
  const QOVBaseUnknown_var note = Root(scene->note);
  QOVBaseUnknown_var set = Root(scene->thing);
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetLightSetFromLightObj(note, set), S_OK);

  EXPECT_EQ(static_cast<QOVBaseUnknown*>(set), scene->set.RootObject());
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(
      qovsim::Journal::Lines(),
      ElementsAre("QueryInterface [Note] QOVITPSLightSet", "QueryInterface [Note] QOVITPSLightObj",
                  "QOVITPSLightObj::GetLightSet [Note]", "QueryInterface [Set] QOVBaseUnknown"));
  // What the handle held before was let go; the set is held by the world and the result only.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene->thing.RootObject()), 1u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene->set.RootObject()), 2u);
}

TEST_F(LightObjLinksTest, HolderFilledAgainGivesBackWhatItHeldFirst) {
  QOVBaseUnknown* const first = scene->thing.RootObject();
  QOVBaseUnknown* const second = scene->note.RootObject();
  const uint32_t firstCount = qovsim::Ledger::RefCountOf(first);
  {
    QOVHeld<QOVBaseUnknown> held;
    first->AddRef();
    held.Reset(first);

    QOVBaseUnknown*& slot = held.Out();
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(qovsim::Ledger::RefCountOf(first), firstCount);

    second->AddRef();
    slot = second;
    EXPECT_EQ(held.Get(), second);
  }
  EXPECT_EQ(qovsim::Ledger::RefCountOf(first), firstCount);
}

TEST_F(LightObjLinksTest, ListHolderFilledAgainGivesBackWhatItHeldFirst) {
  // The host fills only an empty list, and every entry it puts there is the caller's to give
  // back: a second fill through one holder must find the list empty and leak nothing.
  const QOVIPLMNavRepReference_var repRef(Root(scene->rep));
  ASSERT_TRUE(!!repRef);
  QOVBaseUnknown* const instance = scene->repInst.RootObject();
  const uint32_t count = qovsim::Ledger::RefCountOf(instance);
  {
    QOVListEntries<QOVIPLMNavRepInstance, QOVListPtrQOVIPLMNavRepInstance> held;
    ASSERT_EQ(repRef->ListRepInstances(held.Out()), S_OK);
    ASSERT_EQ(held.Size(), 1);

    QOVListPtrQOVIPLMNavRepInstance& again = held.Out();
    EXPECT_EQ(again.Size(), 0);
    EXPECT_EQ(qovsim::Ledger::RefCountOf(instance), count);
    EXPECT_EQ(repRef->ListRepInstances(again), S_OK);
    EXPECT_EQ(held.Size(), 1);
  }
  EXPECT_EQ(qovsim::Ledger::RefCountOf(instance), count);
}

TEST_F(LightObjLinksTest, SetOfASetIsItself) {
  // Handed over through another of its interfaces, the set still gives its root.
  const QOVBaseUnknown_var set(
      static_cast<QOVIKORSetVisuForDisplay*>(scene->set.FacetFor(IID_QOVIKORSetVisuForDisplay)));
  QOVBaseUnknown_var result;
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetLightSetFromLightObj(set, result), S_OK);

  EXPECT_EQ(static_cast<QOVBaseUnknown*>(result), scene->set.RootObject());
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(), ElementsAre("QueryInterface [Set] QOVITPSLightSet",
                                                    "QueryInterface [Set] QOVBaseUnknown"));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene->set.RootObject()), 3u);
}

TEST_F(LightObjLinksTest, OnlyASetIsASet) {
  struct Row {
    qovsim::Node* object;
    unsigned char expected;
  };
  for (const Row& row : {Row{&scene->set, 1}, Row{&scene->note, 0}, Row{&scene->thing, 0}}) {
    SCOPED_TRACE(row.object->Label());
    const QOVBaseUnknown_var object = Root(*row.object);
    unsigned char isASet = 7;
    qovsim::Journal::Clear();

    EXPECT_EQ(Toolbox::IsLightObjALightSet(object, isASet), S_OK);

    EXPECT_EQ(isASet, row.expected);
    EXPECT_THAT(qovsim::Journal::Lines(),
                ElementsAre("QueryInterface [" + row.object->Label() + "] QOVITPSLightSet"));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene->set.RootObject()), 1u);
}

TEST_F(LightObjLinksTest, UUIDIsTheHostTextOfTheObject) {
  struct Row {
    qovsim::LightObjectNode* object;
    const char* uuid;
  };
  scene->note.uuid = u"uuid-\u00e9t\u00e9";  // two characters beyond ASCII
  for (const Row& row : {Row{&scene->set, "uuid-set"}, Row{&scene->note, "uuid-\u00e9t\u00e9"}}) {
    SCOPED_TRACE(row.object->Label());
    const QOVBaseUnknown_var object = Root(*row.object);
    QOVUnicodeString uuid("old");
    qovsim::Journal::Clear();

    EXPECT_EQ(Toolbox::GetLightObjUUID(object, uuid), S_OK);

    EXPECT_STREQ(uuid.ConvertToChar(), row.uuid);
    EXPECT_THAT(qovsim::Journal::Lines(),
                ElementsAre("QueryInterface [" + row.object->Label() + "] QOVITPSLightObj",
                            "QOVITPSLightObj::GetUUID [" + row.object->Label() + "]"));
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// The owner kinds are tried in the order representation reference, representation instance,
// occurrence; each gives the reference its own way.
TEST_F(LightObjLinksTest, EachOwnerKindLeadsToTheRepresentationReference) {
  qovsim::Occurrence& occurrence = scene->world.AddOccurrence(nullptr, scene->rep, "Root/Rep.1");
  QOVBaseUnknown* const repRoot = scene->rep.RootObject();
  QOVBaseUnknown* const repFacet =
      static_cast<QOVIPLMNavRepReference*>(scene->rep.FacetFor(IID_QOVIPLMNavRepReference));
  struct Row {
    qovsim::Node* owner;
    QOVBaseUnknown* expected;
    std::vector<std::string> journal;
  };
  const Row rows[] = {
      {&scene->rep,
       repRoot,
       {"QueryInterface [Set] QOVITPSLightSet", "QOVITPSLightSet::GetOwner [Set]",
        "QueryInterface [Rep] QOVBaseUnknown", "QueryInterface [Rep] QOVIPLMNavRepReference"}},
      {&scene->repInst,
       repRoot,
       {"QueryInterface [Set] QOVITPSLightSet", "QOVITPSLightSet::GetOwner [Set]",
        "QueryInterface [Rep.1] QOVBaseUnknown", "QueryInterface [Rep.1] QOVIPLMNavRepReference",
        "QueryInterface [Rep.1] QOVIPLMNavRepInstance",
        "QueryInterface [Rep.1] QOVIPLMNavRepInstance",
        "QOVIPLMNavRepInstance::GetRepReference [Rep.1]"}},
      {&occurrence,
       repFacet,
       {"QueryInterface [Set] QOVITPSLightSet", "QOVITPSLightSet::GetOwner [Set]",
        "QueryInterface [Root/Rep.1] QOVBaseUnknown",
        "QueryInterface [Root/Rep.1] QOVIPLMNavRepReference",
        "QueryInterface [Root/Rep.1] QOVIPLMNavRepInstance",
        "QueryInterface [Root/Rep.1] QOVIPLMNavOccurrence",
        "QOVIPLMNavOccurrence::GetReference [Root/Rep.1]",
        "QueryInterface [Rep] QOVIPLMNavRepReference"}},
  };
  const QOVBaseUnknown_var set = Root(scene->set);
  const QOVBaseUnknown_var note = Root(scene->note);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.owner->Label());
    scene->set.owner = row.owner;
    QOVBaseUnknown_var ofSet;
    QOVBaseUnknown_var fromSet;
    QOVBaseUnknown_var fromNote;
    qovsim::Journal::Clear();

    EXPECT_EQ(Toolbox::GetRepRefOfLightSet(set, ofSet), S_OK);
    EXPECT_THAT(qovsim::Journal::Lines(), ElementsAreArray(row.journal));
    EXPECT_EQ(Toolbox::GetRepRefFromLightObj(set, fromSet), S_OK);
    EXPECT_EQ(Toolbox::GetRepRefFromLightObj(note, fromNote), S_OK);

    EXPECT_EQ(static_cast<QOVBaseUnknown*>(ofSet), row.expected);
    EXPECT_EQ(static_cast<QOVBaseUnknown*>(fromSet), row.expected);
    EXPECT_EQ(static_cast<QOVBaseUnknown*>(fromNote), row.expected);
    // The owner, its root and any reference on the way were given back.
    if (row.owner != &scene->rep) {
      EXPECT_EQ(qovsim::Ledger::RefCountOf(row.owner->RootObject()), 1u);
    }
    EXPECT_EQ(qovsim::Ledger::RefCountOf(repRoot), 4u);
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Failures: the report chain, E_UNEXPECTED, and the caller's result
// ---------------------------------------------------------------------------------------------
enum class Link { SetFromObj, UUID, RepRefOfSet, RepRefFromObj };

struct LinkFailure {
  const char* name;
  Link link;
  // Arranges the scene (faults, owners, missing interfaces) and gives the argument.
  std::function<QOVBaseUnknown_var(Scene&)> input;
  std::vector<std::string> reports;
  const char* uuid = "old";  // the UUID string after the call (UUID only)
};

void PrintTo(const LinkFailure& iCase, std::ostream* oStream) { *oStream << iCase.name; }

QOVBaseUnknown_var Empty(Scene&) { return QOVBaseUnknown_var(); }
QOVBaseUnknown_var TheNote(Scene& s) { return Root(s.note); }
QOVBaseUnknown_var TheSet(Scene& s) { return Root(s.set); }
QOVBaseUnknown_var TheThing(Scene& s) { return Root(s.thing); }

const LinkFailure kLinkFailures[] = {
    // The set of an object.
    {/*name=*/"SetOfEmptyHandle", /*link=*/Link::SetFromObj, /*input=*/Empty,
     /*reports=*/{kNullHandle}},
    {/*name=*/"SetOfNoAnnotationObject", /*link=*/Link::SetFromObj, /*input=*/TheThing,
     /*reports=*/{kFalse}},
    {/*name=*/"SetOfAnnotationWhoseObjectInterfaceIsNull",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Note", "QOVITPSLightObj", qovsim::Fault::NullOut);
       return TheNote(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"SetOfAnnotationCannotBeGiven",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetLightSet", "", "", qovsim::Fault::Fail);
       return TheNote(s);
     },
     /*reports=*/{kFalse}},
    {/*name=*/"SetOfAnnotationGivenNull",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetLightSet", "", "", qovsim::Fault::NullOut);
       return TheNote(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"SetWhoseSetInterfaceIsNull",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Set", "QOVITPSLightSet", qovsim::Fault::NullOut);
       return TheSet(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"SetRootCannotBeAskedFor",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Set", "QOVBaseUnknown", qovsim::Fault::Fail);
       return TheNote(s);
     },
     /*reports=*/{kFalse}},
    {/*name=*/"SetRootIsNull",
     /*link=*/Link::SetFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Set", "QOVBaseUnknown", qovsim::Fault::NullOut);
       return TheNote(s);
     },
     /*reports=*/{kNullPointer}},

    // The UUID of an object.
    {/*name=*/"UUIDOfEmptyHandle", /*link=*/Link::UUID, /*input=*/Empty, /*reports=*/{kNullHandle},
     /*uuid=*/"old"},
    {/*name=*/"UUIDOfNoAnnotationObject", /*link=*/Link::UUID, /*input=*/TheThing,
     /*reports=*/{kFalse}, /*uuid=*/"old"},
    {/*name=*/"UUIDWhoseObjectInterfaceIsNull",
     /*link=*/Link::UUID,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Note", "QOVITPSLightObj", qovsim::Fault::NullOut);
       return TheNote(s);
     },
     /*reports=*/{kNullPointer},
     /*uuid=*/"old"},
    // The host hands its buffer over although the call fails: it is freed all the same.
    {/*name=*/"UUIDCallFailsWithABuffer",
     /*link=*/Link::UUID,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetUUID", "", "", qovsim::Fault::Fail);
       return TheNote(s);
     },
     /*reports=*/{kFalse},
     /*uuid=*/"old"},
    {/*name=*/"UUIDIsEmpty",
     /*link=*/Link::UUID,
     /*input=*/
     [](Scene& s) {
       s.note.uuid.clear();
       return TheNote(s);
     },
     /*reports=*/{kFalse},
     /*uuid=*/""},
    {/*name=*/"UUIDGivenWithoutBuffer",
     /*link=*/Link::UUID,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetUUID", "", "", qovsim::Fault::NullOut);
       return TheNote(s);
     },
     /*reports=*/{kFalse},
     /*uuid=*/""},

    // The representation reference of a set.
    {/*name=*/"RepRefOfEmptyHandle", /*link=*/Link::RepRefOfSet, /*input=*/Empty,
     /*reports=*/{kNullHandle}},
    {/*name=*/"RepRefOfAnAnnotationThatIsNoSet", /*link=*/Link::RepRefOfSet, /*input=*/TheNote,
     /*reports=*/{kFalse}},
    {/*name=*/"RepRefOfSetWhoseSetInterfaceIsNull",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Set", "QOVITPSLightSet", qovsim::Fault::NullOut);
       return TheSet(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"OwnerCannotBeGiven",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightSet::GetOwner", "", "", qovsim::Fault::Fail);
       return TheSet(s);
     },
     /*reports=*/{kFalse}},
    {/*name=*/"NullOwner",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = nullptr;
       return TheSet(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"OwnerRootCannotBeAskedFor",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Rep", "QOVBaseUnknown", qovsim::Fault::Fail);
       return TheSet(s);
     },
     /*reports=*/{kFalse}},
    {/*name=*/"OwnerRootIsNull",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       Fault("QueryInterface", "Rep", "QOVBaseUnknown", qovsim::Fault::NullOut);
       return TheSet(s);
     },
     /*reports=*/{kNullPointer}},
    {/*name=*/"OwnerIsAnOccurrenceOfAProduct",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       qovsim::Product& product = s.world.AddProduct("Product");
       s.set.owner = &s.world.AddOccurrence(nullptr, product, "Root/Product");
       return TheSet(s);
     },
     /*reports=*/{kNullHandle}},
    {/*name=*/"OwnerIsOfNoKind",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.thing;
       return TheSet(s);
     },
     /*reports=*/{kNullHandle}},
    {/*name=*/"OwnerInstanceCannotGiveItsReference",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.repInst;
       Fault("QOVIPLMNavRepInstance::GetRepReference", "", "", qovsim::Fault::Fail);
       return TheSet(s);
     },
     /*reports=*/{kFalse, kFalse}},
    {/*name=*/"OwnerInstanceGivesNullReference",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.repInst;
       Fault("QOVIPLMNavRepInstance::GetRepReference", "", "", qovsim::Fault::NullOut);
       return TheSet(s);
     },
     /*reports=*/{kNullPointer, kFalse}},
    {/*name=*/"OwnerOccurrenceCannotGiveItsReference",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.world.AddOccurrence(nullptr, s.rep, "Root/Rep.1");
       Fault("QOVIPLMNavOccurrence::GetReference", "", "", qovsim::Fault::Fail);
       return TheSet(s);
     },
     /*reports=*/{kFalse}},
    {/*name=*/"OwnerOccurrenceGivesNullReference",
     /*link=*/Link::RepRefOfSet,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.world.AddOccurrence(nullptr, s.rep, "Root/Rep.1");
       Fault("QOVIPLMNavOccurrence::GetReference", "", "", qovsim::Fault::NullOut);
       return TheSet(s);
     },
     /*reports=*/{kNullPointer}},

    // The representation reference of an object: its own report after the inner one.
    {/*name=*/"RepRefFromEmptyHandle", /*link=*/Link::RepRefFromObj, /*input=*/Empty,
     /*reports=*/{kNullHandle}},
    {/*name=*/"RepRefFromNoAnnotationObject", /*link=*/Link::RepRefFromObj, /*input=*/TheThing,
     /*reports=*/{kFalse, kFalse}},
    {/*name=*/"RepRefFromAnnotationWhoseSetCannotBeGiven",
     /*link=*/Link::RepRefFromObj,
     /*input=*/
     [](Scene& s) {
       Fault("QOVITPSLightObj::GetLightSet", "", "", qovsim::Fault::Fail);
       return TheNote(s);
     },
     /*reports=*/{kFalse, kFalse}},
    {/*name=*/"RepRefFromAnnotationOfASetOwnedByAProductOccurrence",
     /*link=*/Link::RepRefFromObj,
     /*input=*/
     [](Scene& s) {
       qovsim::Product& product = s.world.AddProduct("Product");
       s.set.owner = &s.world.AddOccurrence(nullptr, product, "Root/Product");
       return TheNote(s);
     },
     /*reports=*/{kNullHandle, kFalse}},
    {/*name=*/"RepRefFromSetOwnedByNoKind",
     /*link=*/Link::RepRefFromObj,
     /*input=*/
     [](Scene& s) {
       s.set.owner = &s.thing;
       return TheSet(s);
     },
     /*reports=*/{kNullHandle, kFalse}},
};

class LightObjLinkFailureTest : public LightObjLinksTest,
                                public ::testing::WithParamInterface<LinkFailure> {};

TEST_P(LightObjLinkFailureTest, ReportsAndLeavesTheResult) {
  const LinkFailure& failure = GetParam();
  const QOVBaseUnknown_var input = failure.input(*scene);
  // The set handle is replaced on success only; the reference handles start empty, as the
  // callers pass them, and stay so.
  QOVBaseUnknown_var handle =
      failure.link == Link::SetFromObj ? Root(scene->thing) : QOVBaseUnknown_var();
  QOVUnicodeString uuid("old");

  HRESULT result = S_FALSE;
  switch (failure.link) {
    case Link::SetFromObj:
      result = Toolbox::GetLightSetFromLightObj(input, handle);
      break;
    case Link::UUID:
      result = Toolbox::GetLightObjUUID(input, uuid);
      break;
    case Link::RepRefOfSet:
      result = Toolbox::GetRepRefOfLightSet(input, handle);
      break;
    case Link::RepRefFromObj:
      result = Toolbox::GetRepRefFromLightObj(input, handle);
      break;
  }

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(failure.reports));
  if (failure.link == Link::SetFromObj)
    EXPECT_EQ(static_cast<QOVBaseUnknown*>(handle), scene->thing.RootObject());
  else
    EXPECT_TRUE(handle.IsNull());
  EXPECT_STREQ(uuid.ConvertToChar(), failure.link == Link::UUID ? failure.uuid : "old");
}

INSTANTIATE_TEST_SUITE_P(Cases, LightObjLinkFailureTest, ::testing::ValuesIn(kLinkFailures),
                         NameOf());

// Asking whether an empty handle is a set is the one failure of that question.
TEST_F(LightObjLinksTest, AnEmptyHandleIsNeitherSetNorAnnotation) {
  unsigned char isASet = 7;
  EXPECT_EQ(Toolbox::IsLightObjALightSet(QOVBaseUnknown_var(), isASet), E_UNEXPECTED);
  EXPECT_EQ(isASet, 7);
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullHandle));
}

}  // namespace
