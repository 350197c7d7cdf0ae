// The grabber and the updater of representation references: TIE extensions that the scene
// framework gets through the dictionary for the late type "BSMReference", forwarding Grab to
// the capture and Update to the restore, within their call contexts; and a scene captured and
// applied back end to end.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVEUSMGrabberRep.h"
#include "QOVEUSMUpdaterRep.h"
#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"
// The TIE shell itself, to build one whose implementation description a test controls.
#include "../QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVTPSUSMTie.h"

namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Holds one reference on an extension object and gives it back.
struct Releaser {
  void operator()(QOVBaseUnknown* iObject) const {
    if (iObject != nullptr) iObject->Release();
  }
};
using Held = std::unique_ptr<QOVBaseUnknown, Releaser>;

// Asks an object for an interface, as the scene framework does.
Held Ask(qovsim::Node& iNode, const IID& iIID, HRESULT* oResult = nullptr) {
  // QueryInterface hands back a pointer that already carries one reference, and Held takes that
  // reference over without an AddRef of its own. On a failed result the pointer is not looked at
  // and the Held is empty, so a test has to check it for null before using it.
  void* found = nullptr;
  const HRESULT result = iNode.RootObject()->QueryInterface(iIID, &found);
  if (oResult != nullptr) *oResult = result;
  return Held(SUCCEEDED(result) ? static_cast<QOVBaseUnknown*>(found) : nullptr);
}

// Both casts go unchecked: AsGrabber is valid only for a Held that was asked with
// IID_QOVIUSMGrabber, and AsUpdater only for one asked with IID_QOVIUSMUpdater. An empty Held
// gives a null pointer.
QOVIUSMGrabber* AsGrabber(const Held& iHeld) { return static_cast<QOVIUSMGrabber*>(iHeld.get()); }
QOVIUSMUpdater* AsUpdater(const Held& iHeld) { return static_cast<QOVIUSMUpdater*>(iHeld.get()); }

// The two flags as one text, enable first: a set with enable 1 and visu 0 gives "1/0". A failed
// comparison then shows both at once.
std::string Flags(const qovsim::LightSet& iSet) {
  return std::to_string(iSet.enable) + "/" + std::to_string(iSet.visu);
}

// What differs between the two extensions.
struct Extension {
  const char* name;
  const IID* iid;
  const char* interfaceName;
  const char* implName;
  const char* creatorName;
  QOVCreateFunction creator;
  QOVMetaClass* (*interfaceMeta)();
  // Compared whole with the file of a report, so it is the path as the module was compiled with
  // it, not just the file's name.
  const char* file;
  // The trace test puts this directly in front of the toolbox's output and compares the whole
  // text, so the two line ends count as much as the words.
  const char* traceLine;
  const char* toolboxFirstLine;
  // Calls the extension's main operation through its interface. The pointer is cast without a
  // check, so it must come from a query with the iid of the same row.
  HRESULT (*call)(QOVBaseUnknown* iExtension, QOVUSMOverload* iOverload);
  // The function the operation forwards to, called with no TIE in between. What it prints by
  // itself is what the extension must print after its own trace line.
  HRESULT (*toolbox)(QOVUSMOverload* iOverload);
};

// Lets GoogleTest print a failing parameter by its name; without it the struct's raw bytes would
// be printed.
std::ostream& operator<<(std::ostream& oStream, const Extension& iExtension) {
  return oStream << iExtension.name;
}

// The rows hold addresses of IIDs and functions, not their values, so building this table at
// start-up reads nothing that another source file may not have initialised yet. The lambdas
// capture nothing, which is what lets them convert to plain function pointers.
const Extension kExtensions[] = {
    {/*name=*/"Grabber", /*iid=*/&IID_QOVIUSMGrabber, /*interfaceName=*/"QOVIUSMGrabber",
     /*implName=*/"QOVEUSMGrabberRep",
     /*creatorName=*/"CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep",
     /*creator=*/&CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep,
     /*interfaceMeta=*/&QOVIUSMGrabber::MetaObject,
     /*file=*/"QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVEUSMGrabberRep.cpp",
     /*traceLine=*/"QOVEUSMGrabberRep::Grab Grabber call:\n\n",
     /*toolboxFirstLine=*/"QOVTPSUSMToolbox::GrabLightObj Property creation:\n",
     /*call=*/
     [](QOVBaseUnknown* iExtension, QOVUSMOverload* iOverload) {
       return static_cast<QOVIUSMGrabber*>(iExtension)->Grab(iOverload);
     },
     /*toolbox=*/&QOVTPSUSMToolbox::GrabRepRef},
    {/*name=*/"Updater", /*iid=*/&IID_QOVIUSMUpdater, /*interfaceName=*/"QOVIUSMUpdater",
     /*implName=*/"QOVEUSMUpdaterRep",
     /*creatorName=*/"CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep",
     /*creator=*/&CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep,
     /*interfaceMeta=*/&QOVIUSMUpdater::MetaObject,
     /*file=*/"QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVEUSMUpdaterRep.cpp",
     /*traceLine=*/"QOVEUSMUpdaterRep::Update Updater call:\n\n",
     /*toolboxFirstLine=*/"QOVTPSUSMToolbox::UpdateRepInstOfRepRef Update for RepRef:\n",
     /*call=*/
     [](QOVBaseUnknown* iExtension, QOVUSMOverload* iOverload) {
       // The integer is fixed at 0 here; UpdateGivesTheSameOutcomeWhateverItsInteger covers other
       // values.
       return static_cast<QOVIUSMUpdater*>(iExtension)->Update(iOverload, 0);
     },
     /*toolbox=*/&QOVTPSUSMToolbox::UpdateRepInstOfRepRef},
};

// A representation "Rep" with its instance "Rep.1", where the set "Set" is stored with the
// hidden annotation "A1"; the scene state "Scene" and its overload for the representation.
class Extensions : public HostTest {
 protected:
  // The base SetUp goes first because everything after it is built in world. Nothing is put into
  // the overload, so a test that needs stored values puts them there itself or runs the grabber.
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    repInstance = &world->AddRepInstance(*rep, "Rep.1");
    set = &world->StoreSet(world->AddSet("Set", "uuid-set"), *repInstance);
    // The owner is the object told when an update changes the set. NestedCalls replaces it with a
    // listener of its own.
    set->owner = repInstance;
    world->AddAnnotation(*set, 'A', "A1", "uuid-a1", QOVShowAttributNoShow);
    state = &world->AddState("Scene");
    overload = &state->OverloadFor(*rep);
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::RepInstance* repInstance = nullptr;
  qovsim::LightSet* set = nullptr;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

class EachExtension : public Extensions, public ::testing::WithParamInterface<Extension> {};

INSTANTIATE_TEST_SUITE_P(Extensions, EachExtension, ::testing::ValuesIn(kExtensions), NameOf());

// ---------------------------------------------------------------------------------------------
// Offered through the dictionary, described, and alive while referenced
// ---------------------------------------------------------------------------------------------
TEST_P(EachExtension, IsOfferedWhateverTheFeatureSwitchSays) {
  // A null value stands for the variable being unset, and each ScopedEnv lasts for one turn of the
  // loop. In the updater's case the overload holds no property, and an update from such an
  // overload must still give S_OK.
  const Extension& e = GetParam();
  for (const char* value : {static_cast<const char*>(nullptr), "1", "0"}) {
    SCOPED_TRACE(value != nullptr ? value : "unset");
    qovsim::ScopedEnv slide(kSlide, value);
    // Starts as a failure, so a result that Ask never wrote could not pass for S_OK.
    HRESULT asked = E_FAIL;
    Held extension = Ask(*rep, *e.iid, &asked);
    EXPECT_EQ(asked, S_OK);
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(e.call(extension.get(), overload), S_OK);
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_P(EachExtension, IsDescribedAndEnteredForTheLateTypeBSMReference) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);

  // Two descriptions are linked here: the TIE's own, which carries the interface's name and IID,
  // and through GetSecond the implementation's, which carries the late type and the framework. The
  // TIE's parent is the interface's class, the implementation's is the root class.
  const QOVMetaClass* tieClass = extension->GetMetaObject();
  ASSERT_NE(tieClass, nullptr);
  EXPECT_EQ(tieClass->GetTypeOfClass(), QOVTIEInterfaceClass);
  EXPECT_STREQ(tieClass->GetName(), e.interfaceName);
  EXPECT_EQ(tieClass->GetClassId(), *e.iid);
  EXPECT_EQ(tieClass->GetParent(), e.interfaceMeta());
  const QOVMetaClass* implClass = tieClass->GetSecond();
  ASSERT_NE(implClass, nullptr);
  EXPECT_STREQ(implClass->GetName(), e.implName);
  EXPECT_EQ(implClass->GetTypeOfClass(), QOVLateTypeExtension);
  EXPECT_EQ(implClass->GetParent(), QOVBaseUnknown::MetaObject());
  EXPECT_STREQ(implClass->GetLateType(), "BSMReference");
  EXPECT_STREQ(implClass->GetFWname(), "QOVTPSLightModelBase");
  EXPECT_EQ(implClass->GetNumber(), 32);

  // Counting the entries, not stopping at the first match, also catches an implementation
  // registered twice: that would give 2.
  int entries = 0;
  for (const qovsim::DictionaryEntry& entry : qovsim::Dictionary::Entries()) {
    if (entry.kind != "extension" || entry.name != e.implName) continue;
    ++entries;
    EXPECT_EQ(entry.lateType, "BSMReference");
    EXPECT_EQ(entry.interfaceName, e.interfaceName);
    EXPECT_EQ(entry.framework, "QOVTPSLightModelBase");
  }
  EXPECT_EQ(entries, 1);
}

TEST_P(EachExtension, LivesWhileReferencedAndItsLastReleaseDestroysItWithItsImplementation) {
  const Extension& e = GetParam();
  // Marked before the query, so that both objects the query creates are counted as live since this
  // point.
  const qovsim::Ledger::Checkpoint since = qovsim::Ledger::Mark();

  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  QOVBaseUnknown* tie = extension.get();
  // The TIE and the implementation it forwards to.
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 2u);
  EXPECT_THAT(qovsim::Ledger::TableSince(since), HasSubstr(e.implName));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(tie), 1u);

  // The count runs 1 after the query, 2 after AddRef, 3 after the second query, then back to 2 and
  // 1. Asking the TIE for its own interface must give the same pointer and one more reference, not
  // a second TIE.
  EXPECT_EQ(tie->AddRef(), 2u);
  void* again = nullptr;
  EXPECT_EQ(tie->QueryInterface(*e.iid, &again), S_OK);
  EXPECT_EQ(again, static_cast<void*>(tie));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(tie), 3u);
  EXPECT_EQ(tie->Release(), 2u);
  EXPECT_EQ(tie->Release(), 1u);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 2u);

  // release() takes the pointer out of the Held first, so its deleter does not release the object
  // a second time, and the test can see the final count of 0. That one release must also take the
  // implementation along, leaving no live object.
  EXPECT_EQ(extension.release()->Release(), 0u);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 0u);
  EXPECT_EQ(qovsim::Ledger::OverReleasesSince(since), 0u);
}

TEST_P(EachExtension, HandsLateBoundCallsToTheRuntimeAndNamesItsImplementation) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);

  // The late-bound operations are the runtime's, which this stand-in does not implement.
  unsigned int count = 7;
  // The 7 is there to be overwritten: a call that returned S_OK without writing the count would
  // leave it standing. The info pointer below starts as non-null for the same reason, since the
  // failing GetTypeInfo must still set it to null.
  EXPECT_EQ(extension->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 0u);
  void* info = &count;
  EXPECT_EQ(extension->GetTypeInfo(0, 0, &info), E_NOTIMPL);
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(extension->GetIDsOfNames(*e.iid, nullptr, 0, 0, nullptr), E_NOTIMPL);
  EXPECT_EQ(extension->Invoke(0, *e.iid, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL);

  // The implementation behind the TIE names its own class and derives from the root class.
  QOVBaseUnknown* impl = extension->GetImpl(0);
  ASSERT_NE(impl, nullptr);
  // Were the TIE to return itself, the class checks below would be made on the wrong object.
  ASSERT_NE(impl, extension.get());
  EXPECT_EQ(impl->GetMetaObject(), extension->GetMetaObject()->GetSecond());
  EXPECT_STREQ(impl->IsA(), e.implName);
  EXPECT_EQ(impl->IsAKindOf(e.implName), 1);
  EXPECT_EQ(impl->IsAKindOf("QOVBaseUnknown"), 1);
  // The implementation does not derive from the interface; only the TIE does, and it forwards the
  // calls. So the implementation is a kind of its own class and of the root, but not of the
  // interface.
  EXPECT_EQ(impl->IsAKindOf(e.interfaceName), 0);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_P(EachExtension, AnswersForTheRepresentationItExtends) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  // Read after the extension exists, so whatever its creation did to the representation's count is
  // already included. The difference of one measured below belongs to the query alone, and
  // repRef->Release() gives it back.
  const uint32_t repReferences = qovsim::Ledger::RefCountOf(rep->RootObject());

  void* found = nullptr;
  ASSERT_EQ(extension->QueryInterface(IID_QOVIPLMNavRepReference, &found), S_OK);
  QOVIPLMNavRepReference* repRef = static_cast<QOVIPLMNavRepReference*>(found);
  EXPECT_EQ(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(repRef)), rep);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(rep->RootObject()), repReferences + 1);
  repRef->Release();
}

TEST_P(EachExtension, ExportsItsCreationFunctionByItsPlainName) {
  const Extension& e = GetParam();
  const char* path = std::getenv("QOV_TEST_MODULE_PATH");
  ASSERT_NE(path, nullptr) << "QOV_TEST_MODULE_PATH is not set";
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  void* symbol = dlsym(module, e.creatorName);
  ASSERT_NE(symbol, nullptr) << dlerror();
  // The addresses can be equal only if the path names the very module this program is linked with:
  // dlopen then returns the copy already loaded. Another copy of the module would have its
  // functions elsewhere.
  EXPECT_EQ(symbol, reinterpret_cast<void*>(e.creator));

  // Created not yet referenced; the first reference is the caller's query.
  QOVBaseUnknown* tie = reinterpret_cast<QOVCreateFunction>(symbol)(rep->RootObject(), nullptr);
  ASSERT_NE(tie, nullptr);
  // A new TIE has count 0, so it must be referenced before it is released. The query below raises
  // the count to 1, and the single Release then brings it to 0 and destroys the TIE, before the
  // module handle is closed.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(tie), 0u);
  void* found = nullptr;
  EXPECT_EQ(tie->QueryInterface(*e.iid, &found), S_OK);
  EXPECT_EQ(found, static_cast<void*>(tie));
  EXPECT_EQ(tie->Release(), 0u);
  dlclose(module);
}

TEST_P(EachExtension, FailedAllocationGivesNoExtensionAndLeavesNothing) {
  const Extension& e = GetParam();
  const qovsim::Ledger::Checkpoint since = qovsim::Ledger::Mark();
  // Makes the first allocation through the root class's operator new fail, which is the TIE's own.
  qovsim::FaultPlan::Add({"QOVBaseUnknown::operator new", "", "", 1, qovsim::Fault::Fail});

  HRESULT asked = S_OK;
  Held extension = Ask(*rep, *e.iid, &asked);

  EXPECT_TRUE(FAILED(asked));
  EXPECT_EQ(extension, nullptr);
  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 0u);
  // The first fault has been used up by the query, so the direct call of the creation function
  // needs one of its own. It must return null and leave nothing live, just as the query did.
  qovsim::FaultPlan::Add({"QOVBaseUnknown::operator new", "", "", 1, qovsim::Fault::Fail});
  EXPECT_EQ(e.creator(rep->RootObject(), nullptr), nullptr);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 0u);
  EXPECT_THAT(ReportTexts(), IsEmpty());

  // Nothing is left broken: the next request gets a working extension.
  qovsim::FaultPlan::Clear();
  Held next = Ask(*rep, *e.iid);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(e.call(next.get(), overload), S_OK);
}

// An updater implementation whose class description a test can take away.
class DescribedOnDemand : public QOVBaseUnknown {
 public:
  // Shared by all instances and read through MetaObject() when a TIE is created; null means that
  // there is no description. It keeps its last value after a test, which is why the test sets it
  // to null itself before its first Create.
  static QOVMetaClass* description;
  static QOVMetaClass* MetaObject() { return description; }
  static QOVBaseUnknown* CreateInstance() { return new (std::nothrow) DescribedOnDemand(); }
  // Not virtual and not an override, because this class does not derive from the interface. The
  // TIE reaches it through the typed pointer that CallImpl passes to the lambda.
  HRESULT Update(QOVUSMOverload*, int) { return S_OK; }
};
QOVMetaClass* DescribedOnDemand::description = nullptr;

// The smallest TIE the shell allows: the template gets this class itself, the interface and the
// implementation, while the class adds the interface's IID and name and one forwarding method for
// the interface's operation.
class TIEOnDemand : public QOVTieOf<TIEOnDemand, QOVIUSMUpdater, DescribedOnDemand> {
 public:
  static const IID& InterfaceId() { return IID_QOVIUSMUpdater; }
  static const char* InterfaceName() { return "QOVIUSMUpdater"; }
  HRESULT Update(QOVUSMOverload* iOverload, int iFlag) override {
    return CallImpl([&](DescribedOnDemand* iImpl) { return iImpl->Update(iOverload, iFlag); });
  }
};

// Without a class description no TIE is given; its memory goes back before anything was built
// in it, so the runtime is asked to undo no binding it never made.
TEST_F(Extensions, TieWithoutItsClassDescriptionIsNotMadeAndNeverUndone) {
  const qovsim::Ledger::Checkpoint since = qovsim::Ledger::Mark();
  DescribedOnDemand::description = nullptr;
  qovsim::Journal::Clear();

  EXPECT_EQ(TIEOnDemand::Create(rep->RootObject(), nullptr), nullptr);

  // One allocation was made, yet no binding was constructed or destructed. So the missing
  // description is noticed after the memory is obtained and before the TIE is built in it, and the
  // ledger shows that nothing stayed behind.
  EXPECT_EQ(qovsim::Journal::Count("QOVBaseUnknown::operator new"), 1u);
  EXPECT_EQ(qovsim::Journal::Count("Tie_Construct"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("Tie_Destruct"), 0u);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 0u);
  EXPECT_THAT(ReportTexts(), IsEmpty());

  // Described, the same TIE is made, bound, and undone once when its last reference goes.
  DescribedOnDemand::description =
      fct_RetrieveMetaObject("DescribedOnDemand", QOVLateTypeExtension,
                             QOVBaseUnknown::MetaObject(), "BSMReference", "Tests", 32);
  QOVBaseUnknown* tie = TIEOnDemand::Create(rep->RootObject(), nullptr);
  ASSERT_NE(tie, nullptr);
  // Create gives a TIE with count 0. This AddRef makes it 1, so that the Release below is the last
  // one and undoes the binding.
  tie->AddRef();
  EXPECT_EQ(static_cast<QOVIUSMUpdater*>(tie)->Update(overload, 0), S_OK);
  EXPECT_EQ(tie->Release(), 0u);
  // The journal was not cleared between the two halves, so this counts both: 0 from the refused
  // creation plus 1 from this one. The same holds for Tie_Destruct.
  EXPECT_EQ(qovsim::Journal::Count("Tie_Construct"), 1u);
  EXPECT_EQ(qovsim::Journal::Count("Tie_Destruct"), 1u);
  EXPECT_EQ(qovsim::Ledger::LiveSince(since), 0u);
}

TEST_P(EachExtension, ImplementationThatCannotBeMadeFailsTheCallCleanly) {
  const Extension& e = GetParam();
  // The first allocation is the TIE's, the second its implementation's.
  qovsim::FaultPlan::Add({"QOVBaseUnknown::operator new", "", "", 2, qovsim::Fault::Fail});
  Held extension = Ask(*rep, *e.iid);
  // The query succeeds even though the implementation could not be made: the TIE exists with
  // nothing behind it. The fault has already fired at this point, and the failure shows only when
  // an operation is called.
  ASSERT_NE(extension, nullptr);
  ASSERT_EQ(qovsim::FaultPlan::Fired(), 1);
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();
  qovsim::Journal::Clear();

  EXPECT_EQ(e.call(extension.get(), overload), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(kNullPointer));
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  EXPECT_EQ(overload->PropertyCount(), 0u);
  // The physical object is the first thing the toolbox asks the overload for, so a count of 0
  // shows that the call ended before the toolbox was reached.
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMOverload::GetPhysicalObject"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Grab and Update
// ---------------------------------------------------------------------------------------------
TEST_P(EachExtension, NullOverloadGivesOneReportFromItsOwnFileAndNoTrace) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  // Traces are switched on so that the empty output means something: the null check has to come
  // before the trace line, not merely before the toolbox call.
  qovsim::ScopedEnv traces(kTraces, "1");
  qovsim::Journal::Clear();

  const auto [result, err] = CaptureResult([&] { return e.call(extension.get(), nullptr); });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullPointer));
  ASSERT_EQ(qovsim::Reports::Size(), 1u);
  EXPECT_EQ(qovsim::Reports::All()[0].file, e.file);
  EXPECT_EQ(err, "");
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMOverload::GetPhysicalObject"), 0u);
}

TEST_P(EachExtension, FailureOfTheToolboxAddsItsOwnReport) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  qovsim::FaultPlan::Add({"QOVUSMOverload::GetPhysicalObject", "", "", 1, qovsim::Fault::NullOut});

  EXPECT_EQ(e.call(extension.get(), overload), E_UNEXPECTED);

  // Two reports for one failure, in the order in which the calls unwind: the toolbox reports the
  // null handle first, then the extension reports from its own file that the toolbox failed.
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullHandle, kFalse));
  ASSERT_EQ(qovsim::Reports::Size(), 2u);
  EXPECT_EQ(qovsim::Reports::All()[0].file, kToolboxFile);
  EXPECT_EQ(qovsim::Reports::All()[1].file, e.file);
}

TEST_P(EachExtension, TracesItsCallOnceBeforeTheToolboxLines) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  {
    // Checks the silence with traces off, and comes first for another reason: in the grabber's
    // case it fills the overload, so the two traced calls below start from the same stored
    // properties and their texts can be compared.
    const std::string quiet =
        CaptureStderr([&] { EXPECT_EQ(e.call(extension.get(), overload), S_OK); });
    EXPECT_EQ(quiet, "");
  }
  qovsim::ScopedEnv traces(kTraces, "1");

  const std::string err =
      CaptureStderr([&] { EXPECT_EQ(e.call(extension.get(), overload), S_OK); });
  const std::string toolbox = CaptureStderr([&] { EXPECT_EQ(e.toolbox(overload), S_OK); });

  EXPECT_EQ(toolbox.rfind(e.toolboxFirstLine, 0), 0u) << toolbox;
  EXPECT_EQ(err, e.traceLine + toolbox);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_P(EachExtension, CallContextIsRestoredAfterTheCall) {
  const Extension& e = GetParam();
  Held extension = Ask(*rep, *e.iid);
  ASSERT_NE(extension, nullptr);
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();

  EXPECT_EQ(e.call(extension.get(), overload), S_OK);
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  // The second call fails on its null overload after the context was opened, so the early return
  // has to put the earlier implementation back as well.
  EXPECT_EQ(e.call(extension.get(), nullptr), E_UNEXPECTED);
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
}

TEST_F(Extensions, UpdateGivesTheSameOutcomeWhateverItsInteger) {
  overload->Put("uuid-set", 2);
  Held updater = Ask(*rep, IID_QOVIUSMUpdater);
  ASSERT_NE(updater, nullptr);

  std::vector<std::string> firstJournal;
  for (int flag : {0, 1, -1, 42, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(flag);
    // Both flags go back to 0 on each turn, so that "1/1" afterwards can only be the work of this
    // call. The journal, reports and notifications are cleared for the same reason.
    set->enable = 0;
    set->visu = 0;
    qovsim::Journal::Clear();
    qovsim::Reports::Clear();
    world->ClearNotifications();

    EXPECT_EQ(AsUpdater(updater)->Update(overload, flag), S_OK);

    EXPECT_EQ(Flags(*set), "1/1");
    EXPECT_EQ(world->Notifications().size(), 1u);
    EXPECT_THAT(ReportTexts(), IsEmpty());
    // The first turn's journal becomes the reference for the others. If every journal were empty,
    // each turn would land in this branch and nothing would be compared; the check after the loop
    // rules that out.
    if (firstJournal.empty())
      firstJournal = qovsim::Journal::Lines();
    else
      EXPECT_EQ(qovsim::Journal::Lines(), firstJournal);
  }
  EXPECT_FALSE(firstJournal.empty());
}

TEST_F(Extensions, GrabberOtherOperationsGiveFailAndCallNothing) {
  Held grabber = Ask(*rep, IID_QOVIUSMGrabber);
  ASSERT_NE(grabber, nullptr);
  QOVListValQOVBaseUnknown_var path;
  path.Append(QOVBaseUnknown_var(set->RootObject()));
  QOVListValQOVUnicodeString names;
  names.Append(QOVUnicodeString("uuid-set"));
  const QOVListValQOVBaseUnknown_var noPath;
  const QOVListValQOVUnicodeString noNames;
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();
  qovsim::ScopedEnv traces(kTraces, "1");
  qovsim::Journal::Clear();

  const std::string err = CaptureStderr([&] {
    EXPECT_EQ(AsGrabber(grabber)->GrabSubObjects(overload, path), E_FAIL);
    EXPECT_EQ(AsGrabber(grabber)->GrabSubObjects(nullptr, noPath), E_FAIL);
    EXPECT_EQ(AsGrabber(grabber)->GrabProperties(overload, names), E_FAIL);
    EXPECT_EQ(AsGrabber(grabber)->GrabProperties(nullptr, noNames), E_FAIL);
  });

  // Each operation opens the call context and nothing more.
  EXPECT_THAT(qovsim::Journal::Lines(), Each(std::string("Tie_StackCtx::Run [QOVEUSMGrabberRep]")));
  // Each also holds for an empty list, so the count is needed: four calls, one opened context
  // apiece, and no other host call.
  EXPECT_EQ(qovsim::Journal::Size(), 4u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(err, "");
  EXPECT_EQ(overload->PropertyCount(), 0u);
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
}

// ---------------------------------------------------------------------------------------------
// Call contexts of calls made from within a call
// ---------------------------------------------------------------------------------------------
// An owner whose listener notes the implementation the TIE call context names when it is told
// of a change, and may call another extension from there.
class WatchfulOwner : public qovsim::SimRoot<QOVBaseUnknown> {
 public:
  explicit WatchfulOwner(const std::string& iLabel)
      : qovsim::SimRoot<QOVBaseUnknown>("WatchfulOwner", iLabel) {
    // Runs in the constructor's body, when m_Events has already been built, so the address offered
    // is that of a finished member.
    Offer(IID_QOVIModelEvents, static_cast<QOVIModelEvents*>(&m_Events), &m_Events);
  }

  std::function<void()> onDispatch;
  std::vector<QOVBaseUnknown*> seen;  // before and after onDispatch, per notification

 private:
  class Events : public qovsim::Facet<QOVIModelEvents> {
   public:
    using Facet::Facet;
    // Notes the current implementation on both sides of the callback, so one notification adds two
    // entries: seen[0] is what the outer call had set, seen[1] what a nested call left behind. The
    // cast of m_Owner holds because this facet is only ever built inside a WatchfulOwner.
    HRESULT Dispatch(QOVModify&) override {
      WatchfulOwner& owner = static_cast<WatchfulOwner&>(m_Owner);
      owner.seen.push_back(qovsim::CurrentTieImplementation());
      // Calling an empty std::function would throw, so a watcher without a callback just notes the
      // same state twice.
      if (owner.onDispatch) owner.onDispatch();
      owner.seen.push_back(qovsim::CurrentTieImplementation());
      return S_OK;
    }
  } m_Events{*this};
};

// A second representation "Inner" with its set, whose extensions the watchful owner of "Set"
// calls while the updater of "Rep" notifies it.
class NestedCalls : public Extensions {
 protected:
  void SetUp() override {
    Extensions::SetUp();
    watcher = &world->Adopt(new WatchfulOwner("Watcher"));
    // From here on a change of "Set" is told to the watcher, no longer to the instance. The inner
    // set keeps its own instance as owner, so a nested update does not come back to the watcher.
    set->owner = watcher;
    overload->Put("uuid-set", 2);
    inner = &world->AddRep("Inner");
    qovsim::RepInstance& innerInstance = world->AddRepInstance(*inner, "Inner.1");
    innerSet = &world->StoreSet(world->AddSet("InnerSet", "uuid-inner"), innerInstance);
    innerSet->owner = &innerInstance;
    innerOverload = &state->OverloadFor(*inner);
  }

  WatchfulOwner* watcher = nullptr;
  qovsim::RepRef* inner = nullptr;
  qovsim::LightSet* innerSet = nullptr;
  qovsim::Overload* innerOverload = nullptr;
};

TEST_F(NestedCalls, UpdateRunsWithinItsContextAndAGrabFromWithinRestoresIt) {
  Held updater = Ask(*rep, IID_QOVIUSMUpdater);
  Held grabber = Ask(*inner, IID_QOVIUSMGrabber);
  ASSERT_NE(updater, nullptr);
  ASSERT_NE(grabber, nullptr);
  // This runs in the middle of the updater's call, at the moment it notifies the owner. It
  // captures locals by reference, which is fine as long as the update is called within the same
  // test body.
  watcher->onDispatch = [&] { EXPECT_EQ(AsGrabber(grabber)->Grab(innerOverload), S_OK); };
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();

  EXPECT_EQ(AsUpdater(updater)->Update(overload, 0), S_OK);

  ASSERT_EQ(watcher->seen.size(), 2u);
  ASSERT_NE(watcher->seen[0], nullptr);
  // The location names the implementation behind the TIE, not the TIE that the caller holds.
  EXPECT_NE(watcher->seen[0], updater.get());
  EXPECT_STREQ(watcher->seen[0]->IsA(), "QOVEUSMUpdaterRep");
  EXPECT_EQ(watcher->seen[1], watcher->seen[0]);
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  EXPECT_EQ(innerOverload->Codes(), (std::map<std::string, int32_t>{{"uuid-inner", 2}}));
}

// The grabber's call context cannot be opened (Tie_StackCtx::Run fails): the grab fails and
// the location keeps the value it had, whatever the context saved for an earlier call.
void FailTheGrabbersContext() {
  // The fault is limited to the grabber's implementation and to its first attempt, so the
  // updater's own context still opens as usual.
  qovsim::FaultPlan::Add({"Tie_StackCtx::Run", "QOVEUSMGrabberRep", "", 1, qovsim::Fault::Fail});
}

TEST_F(NestedCalls, AGrabFromWithinWhoseContextCannotOpenLeavesTheOuterCallsContext) {
  Held updater = Ask(*rep, IID_QOVIUSMUpdater);
  Held grabber = Ask(*inner, IID_QOVIUSMGrabber);
  ASSERT_NE(updater, nullptr);
  ASSERT_NE(grabber, nullptr);
  watcher->onDispatch = [&] {
    // The fault is planned from within the notification, when the updater's context is already
    // open. The grab must fail without touching the location, and the outer update must still
    // succeed with just the grabber's one report.
    FailTheGrabbersContext();
    EXPECT_EQ(AsGrabber(grabber)->Grab(innerOverload), E_UNEXPECTED);
  };
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();

  EXPECT_EQ(AsUpdater(updater)->Update(overload, 0), S_OK);

  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  ASSERT_EQ(watcher->seen.size(), 2u);
  ASSERT_NE(watcher->seen[0], nullptr);
  EXPECT_EQ(watcher->seen[1], watcher->seen[0]) << "the failed grab wrote the location";
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  EXPECT_EQ(innerOverload->PropertyCount(), 0u);
  EXPECT_THAT(ReportTexts(), ElementsAre("ON POINTER /"));
}

TEST_F(NestedCalls, AGrabWhoseContextCannotOpenWritesBackNothingAnEarlierCallSaved) {
  Held updater = Ask(*rep, IID_QOVIUSMUpdater);
  Held grabber = Ask(*inner, IID_QOVIUSMGrabber);
  ASSERT_NE(updater, nullptr);
  ASSERT_NE(grabber, nullptr);
  // Opened from within the update, the grabber's context saves the updater's implementation.
  watcher->onDispatch = [&] { EXPECT_EQ(AsGrabber(grabber)->Grab(innerOverload), S_OK); };
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();
  // Leaves the grabber with a saved value from a call that is over: the updater's implementation.
  // If the failed grab below closed a context it never opened, it would write that old value into
  // the location.
  ASSERT_EQ(AsUpdater(updater)->Update(overload, 0), S_OK);
  ASSERT_EQ(qovsim::CurrentTieImplementation(), before);

  FailTheGrabbersContext();
  EXPECT_EQ(AsGrabber(grabber)->Grab(innerOverload), E_UNEXPECTED);

  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before)
      << (qovsim::CurrentTieImplementation() == watcher->seen[0]
              ? "the location names the updater's implementation, which the earlier call saved"
              : "");
  EXPECT_THAT(ReportTexts(), ElementsAre("ON POINTER /"));
}

TEST_F(NestedCalls, UpdateFromWithinAnUpdateRestoresBothContexts) {
  // Code 1 switches a set off: the inner update turns it into the flags "0/0" checked at the end,
  // while code 2 in the outer overload stands for "1/1".
  innerOverload->Put("uuid-inner", 1);
  Held updater = Ask(*rep, IID_QOVIUSMUpdater);
  Held innerUpdater = Ask(*inner, IID_QOVIUSMUpdater);
  ASSERT_NE(updater, nullptr);
  ASSERT_NE(innerUpdater, nullptr);
  watcher->onDispatch = [&] { EXPECT_EQ(AsUpdater(innerUpdater)->Update(innerOverload, 0), S_OK); };
  QOVBaseUnknown* before = qovsim::CurrentTieImplementation();

  EXPECT_EQ(AsUpdater(updater)->Update(overload, 0), S_OK);

  // Two entries mean one notification, the outer set's. The inner update notifies "Inner.1" and
  // leaves no trace here.
  ASSERT_EQ(watcher->seen.size(), 2u);
  ASSERT_NE(watcher->seen[0], nullptr);
  EXPECT_EQ(watcher->seen[1], watcher->seen[0]);
  // The outer call gives the location back what it named before that call.
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before)
      << (qovsim::CurrentTieImplementation() == watcher->seen[0]
              ? "the location still names the outer updater's implementation"
              : "");
  EXPECT_EQ(Flags(*innerSet), "0/0");
}

// ---------------------------------------------------------------------------------------------
// A scene captured on a product and applied back
// ---------------------------------------------------------------------------------------------
// The product "Car" aggregates the representations "Body", "Trim" and "Bare" and an instance
// of "Wheel", which aggregates "Hub". Body, Trim and Hub each store one set at their instance;
// Trim's set is switched off; Bare has none.
class SceneRoundTrip : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qovsim::Product& car = world->AddProduct("Car");
    qovsim::Product& wheel = world->AddProduct("Wheel");
    body = &Notes(car, "Body", "uuid-body");
    trim = &Notes(car, "Trim", "uuid-trim");
    qovsim::RepRef& bare = world->AddRep("Bare");
    world->Aggregate(car, bare, "Bare.1");
    world->Instantiate(car, wheel, "Wheel.1");
    hub = &Notes(wheel, "Hub", "uuid-hub");
    world->AddAnnotation(*body, 'A', "A1", "uuid-a1");
    a2 = &world->AddAnnotation(*body, 'B', "A2", "uuid-a2", QOVShowAttributNoShow);
    world->AddAnnotation(*body, 'D', "A3", "uuid-a3");
    trim->enable = 0;
    world->AddAnnotation(*trim, 'C', "T1", "uuid-t1", QOVShowAttributNoShow);
    h1 = &world->AddAnnotation(*hub, 'A', "H1", "uuid-h1");
    world->AddAnnotation(*hub, 'A', "H2", "uuid-h2", QOVShowAttributNoShow);
    // Built once the product tree is complete, since the enumeration starts from this context.
    // "Hub" is reached only through the instance "Wheel.1".
    context = &world->BuildOccurrences(car);
    scene = &world->AddState("Scene");
  }

  // A representation aggregated by iProduct, with a set stored at its instance.
  qovsim::LightSet& Notes(qovsim::Product& iProduct, const std::string& iRep,
                          const std::string& iUUID) {
    // All names come from iRep: "Body" gives the instance "Body.1" and the set "BodyNotes". The
    // instance is also the set's owner, so "Body.1" is the target that the notifications name.
    qovsim::RepRef& repRef = world->AddRep(iRep);
    qovsim::RepInstance& instance = world->Aggregate(iProduct, repRef, iRep + ".1");
    qovsim::LightSet& notes = world->AddSet(iRep + "Notes", iUUID);
    world->StoreSet(notes, instance);
    notes.owner = &instance;
    return notes;
  }

  qovsim::LightSet* body = nullptr;
  qovsim::LightSet* trim = nullptr;
  qovsim::LightSet* hub = nullptr;
  qovsim::Annotation* a2 = nullptr;
  qovsim::Annotation* h1 = nullptr;
  qovsim::Occurrence* context = nullptr;
  qovsim::SceneState* scene = nullptr;
};

TEST_F(SceneRoundTrip, AppliedSceneRestoresEverySetAndKeepsEveryPropertyAsCaptured) {
  qovsim::ScopedEnv slide(kSlide, "1");
  std::vector<qovsim::Node*> offered;
  std::vector<std::string> labels;
  // The captured text is dropped; the capture only keeps what the enumeration writes to stderr out
  // of the test's output.
  CaptureStderr([&] {
    for (const QOVBaseUnknown_var& object : qovsim::SceneFramework::Enumerate(*context)) {
      offered.push_back(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(object)));
      labels.push_back(qovsim::LabelOf(object));
    }
  });
  // "Bare" is missing because it stores no set. The order of the enumeration is left open, which
  // is why later checks go by label and not by position.
  ASSERT_THAT(labels, UnorderedElementsAre("Body", "Trim", "Hub"));

  for (const qovsim::SceneFramework::Step& step : qovsim::SceneFramework::Capture(*scene, offered))
    EXPECT_EQ(step.result, S_OK) << step.object;

  std::map<std::string, std::map<std::string, int32_t>> captured;
  for (qovsim::Node* object : offered) captured[object->Label()] = scene->Find(object)->Codes();
  // In a set that is on, the set itself and a shown annotation get 2 and a hidden annotation gets
  // 3: A2 is hidden, so "uuid-a2" is 3. "Trim" is off, so both its set and its hidden annotation
  // get 1.
  EXPECT_EQ(captured["Body"],
            (std::map<std::string, int32_t>{
                {"uuid-body", 2}, {"uuid-a1", 2}, {"uuid-a2", 3}, {"uuid-a3", 2}}));
  EXPECT_EQ(captured["Trim"], (std::map<std::string, int32_t>{{"uuid-trim", 1}, {"uuid-t1", 1}}));
  EXPECT_EQ(captured["Hub"],
            (std::map<std::string, int32_t>{{"uuid-hub", 2}, {"uuid-h1", 2}, {"uuid-h2", 3}}));

  // The display changes after the capture.
  body->enable = 0;
  body->visu = 0;
  trim->enable = 1;
  hub->visu = 0;
  a2->show = QOVShowAttributShow;
  h1->show = QOVShowAttributNoShow;
  // Drops what was notified before, so the list checked at the end holds only what the apply
  // caused.
  world->ClearNotifications();

  // Each set is now off its captured state in a different way: "Body" has both flags at 0, "Trim"
  // is enabled, "Hub" has only visu at 0. The apply has to bring them back to 1/1, 0/0 and 1/1.
  const std::vector<qovsim::SceneFramework::Step> applied =
      qovsim::SceneFramework::Apply(*scene, offered);

  ASSERT_EQ(applied.size(), 3u);
  for (const qovsim::SceneFramework::Step& step : applied)
    EXPECT_EQ(step.result, S_OK) << step.object;
  EXPECT_EQ(Flags(*body), "1/1");
  EXPECT_EQ(Flags(*trim), "0/0");
  EXPECT_EQ(Flags(*hub), "1/1");
  // Applying must only read the overloads. Codes taken anew from the changed display would differ:
  // A2 was made visible after the capture, and a shown annotation in a set that is on has code 2,
  // not the stored 3.
  for (qovsim::Node* object : offered)
    EXPECT_EQ(scene->Find(object)->Codes(), captured[object->Label()]) << object->Label();
  // One notification per set, sent to the instance that owns it, however many properties its
  // overload holds: "Body" has four and is still named once.
  std::vector<std::string> notified;
  for (const qovsim::Notification& n : world->Notifications()) notified.push_back(n.target);
  EXPECT_THAT(notified, UnorderedElementsAre("Body.1", "Trim.1", "Hub.1"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

}  // namespace
