// What only a process of its own shows: the contract checks of the registrations the module
// makes while it is loaded, before any test runs, and the failure of an allocation that the
// module makes once per process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"

namespace {

using ::testing::IsEmpty;

// The registrations ran at load: every violation recorded in this process so far is theirs.
// The test program holds this one test before the others (the file's first), and CTest runs
// it in a process of its own anyway.
TEST(ModuleLoad, RegistrationKeepsTheContract) {
  EXPECT_THAT(qovsim::Violations::TakeSince(0), IsEmpty());
  // The registrations were made, and so checked: the enumerator, the grabber and the updater,
  // and the two interface descriptions.
  int extensions = 0;
  int interfaces = 0;
  for (const qovsim::DictionaryEntry& entry : qovsim::Dictionary::Entries()) {
    extensions += entry.kind == "extension";
    interfaces += entry.kind == "interface";
  }
  EXPECT_EQ(extensions, 3);
  EXPECT_EQ(interfaces, 2);
}

// The grabber's interface class description is made at the first creation of a grabber in the
// process. When that allocation fails, the creation gives nothing, and the next one tries
// again. The body runs in a new process (a death test in the thread-safe style re-executes
// the program), where no grabber was made before.
TEST(OncePerProcess, FailedInterfaceClassDescriptionIsMadeAtTheNextCreation) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qovsim::World world;
        qovsim::RepRef& rep = world.AddRep("Rep");
        // The TIE object (through the root class's non-throwing new), then its description.
        qovsim::FaultPlan::FailNothrowNew(2);
        void* found = nullptr;
        const HRESULT first = rep.RootObject()->QueryInterface(IID_QOVIUSMGrabber, &found);
        const bool failedCleanly = FAILED(first) && found == nullptr &&
                                   qovsim::FaultPlan::Fired() == 1 && qovsim::Reports::Size() == 0;
        qovsim::FaultPlan::Clear();
        const HRESULT second = rep.RootObject()->QueryInterface(IID_QOVIUSMGrabber, &found);
        const bool madeNext = SUCCEEDED(second) && found != nullptr;
        if (madeNext) static_cast<QOVIUSMGrabber*>(found)->Release();
        const bool clean = qovsim::Violations::Since(0).empty();
        std::exit(failedCleanly && madeNext && clean ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The capture's record buffer is the module's own non-throwing allocation: when it gives null,
// the record is reported and left without a value, and the capture goes on.
class RecordBuffer : public HostTest {};

TEST_F(RecordBuffer, FailedAllocationIsReportedAndTheCaptureGoesOn) {
  qovsim::RepRef& rep = world->AddRep("Rep");
  qovsim::RepInstance& instance = world->AddRepInstance(rep, "Rep.1");
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  set.owner = &rep;
  world->StoreSet(set, instance);
  world->AddAnnotation(set, 'A', "Note", "uuid-note");
  qovsim::Overload& overload = world->AddState("Scene").OverloadFor(rep);

  // The first non-throwing new of the capture is the set's record buffer.
  qovsim::FaultPlan::FailNothrowNew(1);
  EXPECT_EQ(QOVTPSUSMToolbox::GrabRepRef(&overload), 0);
  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  ASSERT_FALSE(ReportTexts().empty());
  EXPECT_EQ(ReportTexts()[0], "ON POINTER /");
  // The set's record has its name list and no value; its members are not captured.
  ASSERT_NE(overload.Find("uuid-set"), nullptr);
  EXPECT_EQ(overload.Find("uuid-set")->value, nullptr);
  EXPECT_EQ(overload.Find("uuid-note"), nullptr);

  // The next capture writes both records.
  qovsim::Reports::Clear();
  EXPECT_EQ(QOVTPSUSMToolbox::GrabRepRef(&overload), 0);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(overload.Codes(), (std::map<std::string, int32_t>{{"uuid-note", 2}, {"uuid-set", 2}}));
}

}  // namespace
