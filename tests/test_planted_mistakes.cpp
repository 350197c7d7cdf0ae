// Mistakes a real host punishes while the object is still alive to us: a use after release, a
// leak, a double free, a free of the wrong form, a reference entry without its implementation,
// a notification never destroyed.
// Each case plays, on one small scene, the step of the module where the mistake would sit, and
// names the violation the stand-in records when the module makes it. The unchanged module makes
// none; a module with the mistake fails its case with that violation, at the call, in every
// build (not a crash, nor a sanitizer's finding only).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::Each;
using ::testing::IsEmpty;

// A representation "Rep" with its instance, where a set of two annotations is found, one of
// them hidden; a scene state "Scene", current.
class PlantedScene : public HostTest {
 public:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
    set = &world->AddSet("Set", "uuid-set");
    set->owner = &instance;
    world->StoreSet(*set, instance);
    shown = &world->AddAnnotation(*set, 'A', "Shown", "uuid-shown");
    hidden = &world->AddAnnotation(*set, 'B', "Hidden", "uuid-hidden", QOVShowAttributNoShow);
    state = &world->AddState("Scene");
    world->SetCurrentState(state);
  }

  // The scene framework captures the scene through the grabber.
  void Capture() {
    const auto steps = qovsim::SceneFramework::Capture(*state, {rep});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].result, S_OK);
    ASSERT_NE(state->Find(rep), nullptr);
    EXPECT_EQ(
        state->Find(rep)->Codes(),
        (std::map<std::string, int32_t>{{"uuid-set", 2}, {"uuid-shown", 2}, {"uuid-hidden", 3}}));
  }

  // Then applies it back through the updater: the set is switched on, its owner notified.
  void CaptureAndApply() {
    Capture();
    set->enable = 0;
    const auto steps = qovsim::SceneFramework::Apply(*state, {rep});
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].result, S_OK);
    EXPECT_EQ(set->enable, 1);
    EXPECT_EQ(world->Notifications().size(), 1u);
  }

  qovsim::World& TheWorld() { return *world; }

  // What the stand-in found wrong: the violations of the module's load and of the play, then the
  // objects made since the start that outlive the scene.
  std::vector<std::string> FoundWrong() {
    std::vector<std::string> found = qovsim::Violations::AtTheStart();
    for (const std::string& text : qovsim::Violations::TakeSince(violations)) found.push_back(text);
    world.reset();
    if (qovsim::Ledger::BalancedSince(mark)) return found;
    std::istringstream table(qovsim::Ledger::TableSince(mark));
    std::string line;
    std::getline(table, line);  // its heading
    while (std::getline(table, line)) found.push_back(line);
    return found;
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::LightSet* set = nullptr;
  qovsim::Annotation* shown = nullptr;
  qovsim::Annotation* hidden = nullptr;
  qovsim::SceneState* state = nullptr;
  const qovsim::Display display{&QOVTPSUSMToolbox::GetPropertiesAtt,
                                &QOVTPSUSMToolbox::SetPropertiesAtt};
};

struct PlantedCase {
  const char* name;
  const char* mistake;  // the line of the module gone wrong
  std::function<void(PlantedScene&)> play;
  // What the stand-in records when the module makes the mistake, once for each object it is
  // made on (a regular expression).
  const char* violation;
};
void PrintTo(const PlantedCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class PlantedMistakes : public PlantedScene, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedMistakes, TheUnchangedModuleMakesNoneOfThem) {
  const PlantedCase& c = GetParam();
  c.play(*this);
  qovsim::Buffers::EndOfCall();
  const std::vector<std::string> found = FoundWrong();
  // A module with the mistake gives the case's violation; the unchanged module none.
  EXPECT_THAT(found, Each(ContainsRegex(c.violation))) << "the mistake: " << c.mistake;
  EXPECT_THAT(found, IsEmpty()) << "the mistake: " << c.mistake;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlantedMistakes,
    ::testing::Values(
        PlantedCase{"UuidBufferNeverFreed", "GetLightObjUUID does not free the UUID buffer",
                    [](PlantedScene& ioScene) { ioScene.Capture(); },
                    "QOVITPSLightObj::GetUUID: the buffer it gave \\((Set|Shown|Hidden)\\) is not "
                    "freed at the end of the call; the contract expects freed by the caller with "
                    "array delete"},
        PlantedCase{"UuidBufferFreedWithScalarDelete",
                    "GetLightObjUUID frees the UUID buffer with scalar delete",
                    [](PlantedScene& ioScene) { ioScene.Capture(); },
                    "operator delete: the buffer QOVITPSLightObj::GetUUID gave "
                    "\\((Set|Shown|Hidden)\\) is freed with scalar delete; the contract expects "
                    "array delete"},
        PlantedCase{"UuidBufferFreedTwice",
                    "GetLightObjUUID frees an empty UUID's buffer a second time",
                    [](PlantedScene& ioScene) {
                      ioScene.TheWorld().AddAnnotation(*ioScene.set, 'C', "Blank", "");
                      ioScene.Capture();
                    },
                    "operator delete: the buffer QOVITPSLightObj::GetUUID gave \\(Blank\\) is "
                    "freed a second time"},
        PlantedCase{"MemberQueriedAfterItsRelease",
                    "GrabSet gives back a member list's entry, then asks it for its interface",
                    [](PlantedScene& ioScene) { ioScene.Capture(); },
                    "QueryInterface: the interface pointer \\((Shown|Hidden)\\) is dead"},
        PlantedCase{"PropertyWrittenAfterItsRelease",
                    "CreateOverloadProperty releases the property, then writes its record",
                    [](PlantedScene& ioScene) { ioScene.Capture(); },
                    "SetNameList: the interface pointer \\(uuid-(set|shown|hidden)\\) is dead"},
        PlantedCase{"OverloadReadAfterItsRelease",
                    "GetPropertiesAtt releases the overload, then reads the object's code in it",
                    [](PlantedScene& ioScene) {
                      ioScene.Capture();
                      const qovsim::Display::Shown got =
                          ioScene.display.ShowOf(*ioScene.hidden, *ioScene.state);
                      EXPECT_EQ(got.result, S_OK);
                      EXPECT_EQ(got.show, QOVShowAttributNoShow);
                    },
                    "GetProperty: the interface pointer \\(Scene:Rep\\) is dead"},
        PlantedCase{"TieReferencedWithoutItsImplementation",
                    "the TIE's AddRef gives Tie_AddRef a null implementation",
                    [](PlantedScene& ioScene) { ioScene.Capture(); },
                    "Tie_AddRef: iImpl is null; the contract expects the TIE's implementation"},
        PlantedCase{"NotificationNeverDestroyed",
                    "UpdateRepInstOfRepRef builds the owner's notification with new, and keeps it",
                    [](PlantedScene& ioScene) { ioScene.CaptureAndApply(); },
                    "QOVModify::~QOVModify: the notifications built is 1 not destroyed"},
        PlantedCase{"OwnerImplementationAskedAfterItsRelease",
                    "UpdateRepInstOfRepRef gives back the owner's root, then asks it for its "
                    "implementation",
                    [](PlantedScene& ioScene) {
                      // The owner comes through its entity pointer: the root is the module's own.
                      ioScene.TheWorld().navigationGivesFacets = true;
                      ioScene.CaptureAndApply();
                    },
                    "GetImpl: the interface pointer \\(Rep.1\\) is dead"},
        PlantedCase{
            "ValueBufferTooShort",
            "WriteOverloadRecord allocates 2 bytes for the value and writes its code in them",
            [](PlantedScene& ioScene) { ioScene.Capture(); },
            "QOVUSMProperty::SetValue: the value buffer \\(uuid-(set|shown|hidden)\\) is "
            "2 bytes long; the contract expects 4 bytes long, 4 for each of its iNumber \\(1\\) "
            "codes"},
        PlantedCase{"ServiceUsedAfterItsRelease",
                    "GetLightSetOfRepRef keeps the stream service of its first call in a static, "
                    "without a reference, and asks it again in the later calls",
                    [](PlantedScene& ioScene) {
                      ioScene.Capture();
                      ioScene.Capture();
                    },
                    "FindLightSet: the interface pointer \\(stream service\\) is dead"},
        PlantedCase{"OverloadKeptPastItsCall",
                    "Grab keeps the overload of its first call in a static and captures into it "
                    "in the later calls",
                    [](PlantedScene& ioScene) {
                      ioScene.Capture();
                      ioScene.TheWorld().SetCurrentState(&ioScene.TheWorld().AddState("Other"));
                      qovsim::SceneFramework::Capture(*ioScene.TheWorld().CurrentState(),
                                                      {ioScene.rep});
                    },
                    "the interface pointer \\(Scene:Rep\\) is dead"},
        PlantedCase{"DisplayFlagOfTwo",
                    "SetLightSetEnableStatus writes the display flag shifted, 2 for 1",
                    [](PlantedScene& ioScene) { ioScene.CaptureAndApply(); },
                    "QOVIKORSetVisuForDisplay::SetVisuForDisplay: iVisu is 2; the contract expects "
                    "0 or 1, a flag"},
        PlantedCase{"IteratorMadeBeforeTheSwitchIsAsked",
                    "CreateIterator makes the iterator, then gives it only while the feature "
                    "switch is set",
                    [](PlantedScene& ioScene) {
                      // The switch is unset: no iterator, and nothing enumerated.
                      EXPECT_THAT(
                          qovsim::SceneFramework::Enumerate(ioScene.TheWorld().AddThing("Context")),
                          IsEmpty());
                    },
                    "^  iterator QOVEUSMEnumeratorIteratorVorex: 1, 0$"},
        PlantedCase{"InterfaceEnteredTwice",
                    "a load entry copied from the light set's enters its interface a second time",
                    [](PlantedScene&) {},
                    "QOVFillDictionary: iDescription is QOVITPSLightSet, entered a second time; "
                    "the contract expects each interface entered once"},
        PlantedCase{"ValueBufferFreedByItsReader",
                    "GetLightObjUSMVis frees the value buffer it read, which the property keeps",
                    [](PlantedScene& ioScene) { ioScene.CaptureAndApply(); },
                    "operator delete: the buffer the object keeps \\(uuid-set\\), taken by "
                    "QOVUSMProperty::SetValue is freed by a caller while the object keeps it"}),
    NameOf());

}  // namespace
