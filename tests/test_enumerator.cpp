// The enumerator of "USMEnum_Vorex" and its iterator: while QOV_KOR_DMU_SLIDE is set, an
// iterator on a context hands the scene framework, one at a time, the representation
// references of the context that carry annotation sets, then E_FAIL for good.
#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVAlias.h"
#include "QOVEUSMEnumeratorIteratorVorex.h"
#include "QOVEUSMEnumeratorVorex.h"
#include "QOVProductNavigation.h"
#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMChecks.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

// The iterator compiled into this program reports through the library's own report entry, as
// the library's copy does.
void QOVReportFailure(const char* iKind, const char* iMessage, const char* iFile, int iLine) {
  QOVTPSUSMToolboxProbe::ReportFailure(iKind, iMessage, iFile, iLine);
}

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kIteratorSource =
    "QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVEUSMEnumeratorIteratorVorex";
const char* const kNoRepRefLine =
    "QOVEUSMEnumeratorIteratorVorex::Init No RepRef containing Sets\n\n";

std::string ContextLines(const std::string& iAlias, const std::string& iIsA) {
  return "QOVEUSMEnumeratorIteratorVorex::Init Context name = " + iAlias +
         "\n"
         "QOVEUSMEnumeratorIteratorVorex::Init Context ClassName = QOVBaseUnknown\n"
         "QOVEUSMEnumeratorIteratorVorex::Init Context IsA = " +
         iIsA +
         "\n"
         "QOVEUSMEnumeratorIteratorVorex::Init Context GetImpl ClassName = QOVBaseUnknown\n"
         "QOVEUSMEnumeratorIteratorVorex::Init Context GetImpl IsA = " +
         iIsA + "Impl\n\n";
}

std::string NextLines(const std::string& iAlias) {
  return "QOVEUSMEnumeratorIteratorVorex::Next RepRef name = " + iAlias +
         "\n"
         "QOVEUSMEnumeratorIteratorVorex::Next RepRef ClassName = QOVBaseUnknown\n"
         "QOVEUSMEnumeratorIteratorVorex::Next RepRef IsA = RepRef\n"
         "QOVEUSMEnumeratorIteratorVorex::Next RepRef GetImpl ClassName = QOVBaseUnknown\n"
         "QOVEUSMEnumeratorIteratorVorex::Next RepRef GetImpl IsA = RepRefImpl\n\n";
}

// What set discovery traces when it finds a set at an occurrence of a representation.
std::string SetFoundAtOccurrence(const std::string& iOccurrence) {
  return "QOVTPSUSMToolbox::GetLightSetOfRepRef LightSet found and append for RepRef:\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj name = " +
         iOccurrence +
         "\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = Occurrence\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = OccurrenceImpl\n\n";
}

std::vector<std::string> Labels(const std::vector<QOVBaseUnknown_var>& iObjects) {
  std::vector<std::string> labels;
  for (const QOVBaseUnknown_var& object : iObjects) labels.push_back(qovsim::LabelOf(object));
  return labels;
}

// The structure and its occurrence tree:
//   Top:  TopRep.1 -> TopRep (a set, found at its occurrence Top/TopRep.1); i1 -> Mid; i2 -> Sub
//   Mid:  MidRep.1 -> MidRep (no set); j1 -> Leaf
//   Leaf: LeafRep.1 -> LeafRep (a set, found at its instance)
//   Sub:  SubRep.1 -> SubRep (a set, found at its instance)
// The representations with sets, in walk order: TopRep, LeafRep, SubRep.
// The enumerator is asked of the dictionary for "USMEnum_Vorex", as the scene framework does.
class EnumeratorTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qovsim::Product& top = world->AddProduct("Top");
    qovsim::Product& mid = world->AddProduct("Mid");
    qovsim::Product& leaf = world->AddProduct("Leaf");
    qovsim::Product& sub = world->AddProduct("Sub");
    topRep = &world->AddRep("TopRep");
    leafRep = &world->AddRep("LeafRep");
    subRep = &world->AddRep("SubRep");
    world->Aggregate(top, *topRep, "TopRep.1");
    world->Instantiate(top, mid, "i1");
    world->Instantiate(top, sub, "i2");
    world->Aggregate(mid, world->AddRep("MidRep"), "MidRep.1");
    world->Instantiate(mid, leaf, "j1");
    leafSite = &world->Aggregate(leaf, *leafRep, "LeafRep.1");
    subSite = &world->Aggregate(sub, *subRep, "SubRep.1");
    rootOcc = &world->BuildOccurrences(top);
    topRep->listsInstances = false;
    topSite = world->OccurrencesOf(topRep).at(0);
    world->StoreSet(world->AddSet("TopSet", "uuid-top"), *topSite);
    world->StoreSet(world->AddSet("LeafSet", "uuid-leaf"), *leafSite);
    world->StoreSet(world->AddSet("SubSet", "uuid-sub"), *subSite);

    void* found = nullptr;
    ASSERT_EQ(qovsim::Dictionary::CreateExtension("USMEnum_Vorex", IID_QOVIUSMEnumerator, nullptr,
                                                  &found),
              S_OK);
    ASSERT_NE(found, nullptr);
    enumerator = static_cast<QOVIUSMEnumerator*>(found);
    qovsim::Journal::Clear();
  }

  void TearDown() override {
    if (enumerator != nullptr) enumerator->Release();
    enumerator = nullptr;
    HostTest::TearDown();
  }

  void RemoveSets() { topSite->storedSet = leafSite->storedSet = subSite->storedSet = nullptr; }

  // Creates an iterator on the context; gives what was written on standard error meanwhile.
  std::unique_ptr<QOVUSMObjIterator> Iterate(QOVBaseUnknown* iContext, std::string* oErr) {
    QOVUSMObjIterator* iterator = nullptr;
    const Captured call =
        CaptureResult([&] { return enumerator->CreateIterator(iContext, iterator); });
    *oErr = call.err;
    EXPECT_EQ(call.result, S_OK);
    return std::unique_ptr<QOVUSMObjIterator>(iterator);
  }

  // Calls Next until it fails; gives the objects handed over. Each successful call must write
  // iNextErr(object) on standard error; the failing call writes nothing.
  std::vector<QOVBaseUnknown_var> Drain(
      QOVUSMObjIterator& iIterator,
      const std::function<std::string(const std::string&)>& iNextErr) {
    std::vector<QOVBaseUnknown_var> objects;
    for (int guard = 0; guard < 16; ++guard) {
      QOVUSMObject object;
      const auto [result, err] = CaptureResult([&] { return iIterator.Next(&object); });
      if (result == E_FAIL) {
        EXPECT_EQ(object.GetObject(), QOVBaseUnknown_var());
        EXPECT_EQ(err, "");
        return objects;
      }
      EXPECT_EQ(result, S_OK);
      objects.push_back(object.GetObject());
      EXPECT_EQ(err, iNextErr(qovsim::LabelOf(object.GetObject())));
    }
    ADD_FAILURE() << "the iterator does not end";
    return objects;
  }

  static std::string Silent(const std::string&) { return ""; }

  qovsim::RepRef* topRep = nullptr;
  qovsim::RepRef* leafRep = nullptr;
  qovsim::RepRef* subRep = nullptr;
  qovsim::Occurrence* topSite = nullptr;
  qovsim::RepInstance* leafSite = nullptr;
  qovsim::RepInstance* subSite = nullptr;
  qovsim::Occurrence* rootOcc = nullptr;
  QOVIUSMEnumerator* enumerator = nullptr;
};

TEST_F(EnumeratorTest, SwitchOffGivesNoIteratorAndLeavesTheOutParameterAlone) {
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVUSMObjIterator* const sentinel = reinterpret_cast<QOVUSMObjIterator*>(std::uintptr_t{0x5E7});
  QOVUSMObjIterator* iterator = sentinel;
  const auto [result, err] =
      CaptureResult([&] { return enumerator->CreateIterator(rootOcc->RootObject(), iterator); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(iterator, sentinel);
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavOccurrence::GetReference"), 0u);
}

TEST_F(EnumeratorTest, HandsOutTheRepresentationsWithSetsInWalkOrderThenFailsForGood) {
  qovsim::ScopedEnv slide(kSlide, "0");  // any value switches it on
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);
  EXPECT_EQ(err, "");

  std::vector<QOVBaseUnknown_var> objects = Drain(*iterator, Silent);

  EXPECT_THAT(Labels(objects), ElementsAre("TopRep", "LeafRep", "SubRep"));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(static_cast<QOVBaseUnknown*>(objects[0]), topRep->RootObject());
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMObject::SetObject"}),
              ElementsAre("QOVUSMObject::SetObject TopRep", "QOVUSMObject::SetObject LeafRep",
                          "QOVUSMObject::SetObject SubRep"));
  for (int again = 0; again < 3; ++again) {
    QOVUSMObject object;
    EXPECT_EQ(iterator->Next(&object), E_FAIL);
    EXPECT_EQ(object.GetObject(), QOVBaseUnknown_var());
  }
  EXPECT_THAT(ReportTexts(), IsEmpty());

  // The iterator's list holds each representation until the iterator is deleted.
  objects.clear();
  EXPECT_EQ(qovsim::Ledger::RefCountOf(leafRep->RootObject()), 2u);
  iterator.reset();
  EXPECT_EQ(qovsim::Ledger::RefCountOf(topRep->RootObject()), 1u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(leafRep->RootObject()), 1u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(subRep->RootObject()), 1u);
}

// Nowhere to put the object: reported, and the same object is handed over at the next call.
TEST_F(EnumeratorTest, NextWithoutAnObjectHolderFailsWithoutMoving) {
  qovsim::ScopedEnv slide(kSlide, "1");
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  EXPECT_EQ(iterator->Next(nullptr), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre("ON POINTER /"));
  EXPECT_THAT(qovsim::Reports::All().back().file, ::testing::StartsWith(kIteratorSource));
  EXPECT_THAT(Labels(Drain(*iterator, Silent)), ElementsAre("TopRep", "LeafRep", "SubRep"));
}

TEST_F(EnumeratorTest, ContextWithoutSetsEndsAtOnceAndSaysSoWithTracingOff) {
  qovsim::ScopedEnv slide(kSlide, "1");
  RemoveSets();
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  EXPECT_EQ(err, kNoRepRefLine);
  EXPECT_THAT(Drain(*iterator, Silent), IsEmpty());
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(EnumeratorTest, NullContextGivesAnEmptyIteratorSilently) {
  qovsim::ScopedEnv slide(kSlide, "1");
  for (const char* tracing : {static_cast<const char*>(nullptr), "1"}) {
    SCOPED_TRACE(tracing != nullptr ? "tracing on" : "tracing off");
    qovsim::ScopedEnv traces(kTraces, tracing);
    std::string err;
    std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(nullptr, &err);
    ASSERT_NE(iterator, nullptr);

    EXPECT_EQ(err, "");
    EXPECT_THAT(Drain(*iterator, Silent), IsEmpty());
    EXPECT_THAT(ReportTexts(), IsEmpty());
    EXPECT_EQ(qovsim::Journal::Count("QOVInstantiateComponent"), 0u);
  }
}

TEST_F(EnumeratorTest, TracesTheContextBeforeTheSearchTheCountAfterAndEachObject) {
  qovsim::ScopedEnv slide(kSlide, "1");
  qovsim::ScopedEnv traces(kTraces, "1");
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  // The set search writes its own line for the set found at Top/TopRep.1, between the two.
  EXPECT_EQ(err, ContextLines("Top", "Occurrence") + SetFoundAtOccurrence("Top/TopRep.1") +
                     "QOVEUSMEnumeratorIteratorVorex::Init RepRef containing Sets Nb = 3\n\n");
  EXPECT_THAT(Labels(Drain(*iterator, NextLines)), ElementsAre("TopRep", "LeafRep", "SubRep"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(EnumeratorTest, TracedContextWithoutSetsWritesTheContextThenTheNoneLine) {
  qovsim::ScopedEnv slide(kSlide, "1");
  qovsim::ScopedEnv traces(kTraces, "1");
  RemoveSets();
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  EXPECT_EQ(err, ContextLines("Top", "Occurrence") + kNoRepRefLine);
  EXPECT_THAT(Drain(*iterator, Silent), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// What Init makes of a context, table
// ---------------------------------------------------------------------------------------------
struct InitCase {
  const char* name;
  bool tracing;
  std::function<void(qovsim::Occurrence& ioContext)> arrange;
  std::vector<std::string> reports;
  // The last report names the iterator's own source.
  bool reportedByIterator;
  std::vector<std::string> handedOut;
  // What Init gives when called directly: E_UNEXPECTED when the list could not be built.
  HRESULT result;
};

std::ostream& operator<<(std::ostream& iOut, const InitCase& iCase) { return iOut << iCase.name; }

class InitTest : public EnumeratorTest, public ::testing::WithParamInterface<InitCase> {};

void PlanFault(const std::string& iOp, const std::string& iTarget, const std::string& iArgs,
               int iNth, qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

const InitCase kInitCases[] = {
    {/*name=*/"ContextWithoutAliasUntraced",
     /*tracing=*/false,
     /*arrange=*/[](qovsim::Occurrence& ioContext) { ioContext.Lack(IID_QOVIAlias); },
     /*reports=*/{},
     /*reportedByIterator=*/false,
     /*handedOut=*/{"TopRep", "LeafRep", "SubRep"},
     /*result=*/S_OK},
    {/*name=*/"ContextWithoutOccurrenceInterface",
     /*tracing=*/false,
     /*arrange=*/[](qovsim::Occurrence& ioContext) { ioContext.Lack(IID_QOVIPLMNavOccurrence); },
     /*reports=*/{kNullHandle, kFalse, kFalse},
     /*reportedByIterator=*/true,
     /*handedOut=*/{},
     /*result=*/E_UNEXPECTED},
    {/*name=*/"ContextGivesNoReference",
     /*tracing=*/false,
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QOVIPLMNavOccurrence::GetReference", "Top", "", 1, qovsim::Fault::Fail);
     },
     /*reports=*/{kFalse, kFalse, kFalse},
     /*reportedByIterator=*/true,
     /*handedOut=*/{},
     /*result=*/E_UNEXPECTED},
    // A representation whose sets cannot be looked for is left out; the others are handed out.
    {/*name=*/"OneSetSearchFails",
     /*tracing=*/false,
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QOVITPSStreamUnstreamServices::FindLightSet", "", "LeafRep.1", 1,
                 qovsim::Fault::Fail);
     },
     /*reports=*/{kFalse, kFalse},
     /*reportedByIterator=*/false,
     /*handedOut=*/{"TopRep", "SubRep"},
     /*result=*/S_OK},
    {/*name=*/"OneOccurrenceSetSearchFails",
     /*tracing=*/false,
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QOVITPSStreamUnstreamServices::FindLightSet", "", "Top/TopRep.1", 1,
                 qovsim::Fault::Fail);
     },
     /*reports=*/{kFalse, kFalse},
     /*reportedByIterator=*/false,
     /*handedOut=*/{"LeafRep", "SubRep"},
     /*result=*/S_OK},
};

TEST_P(InitTest, ReportsAndHandsOutWhatWasFound) {
  const InitCase& c = GetParam();
  qovsim::ScopedEnv slide(kSlide, "1");
  qovsim::ScopedEnv traces(kTraces, c.tracing ? "1" : nullptr);
  c.arrange(*rootOcc);
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  // Untraced: no line, not even the none line.
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  if (c.reportedByIterator) {
    ASSERT_FALSE(qovsim::Reports::All().empty());
    EXPECT_THAT(qovsim::Reports::All().back().file, ::testing::StartsWith(kIteratorSource));
  }
  EXPECT_THAT(Labels(Drain(*iterator, Silent)), ElementsAreArray(c.handedOut));
}

// The enumerator's answer hides Init's result: an iterator made on no context is filled by
// calling Init itself.
TEST_P(InitTest, CalledDirectlySaysWhetherTheListWasBuilt) {
  const InitCase& c = GetParam();
  qovsim::ScopedEnv traces(kTraces, c.tracing ? "1" : nullptr);
  c.arrange(*rootOcc);
  QOVEUSMEnumeratorIteratorVorex iterator(nullptr);
  HRESULT result = E_FAIL;
  const std::string err = CaptureStderr([&] { result = iterator.Init(rootOcc->RootObject()); });

  EXPECT_EQ(result, c.result);
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_THAT(Labels(Drain(iterator, Silent)), ElementsAreArray(c.handedOut));
}

INSTANTIATE_TEST_SUITE_P(Cases, InitTest, ::testing::ValuesIn(kInitCases), NameOf());

TEST_F(EnumeratorTest, InitOnNoContextSucceedsAndAsksNothing) {
  QOVEUSMEnumeratorIteratorVorex iterator(nullptr);
  qovsim::Journal::Clear();
  HRESULT result = E_FAIL;
  const std::string err = CaptureStderr([&] { result = iterator.Init(nullptr); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(err, "");
  EXPECT_EQ(qovsim::Journal::Size(), 0u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(Drain(iterator, Silent), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// A trace text that cannot be had, tracing on
// ---------------------------------------------------------------------------------------------
// A text the trace cannot have: reported, written empty, and the object handed over as with
// tracing off.
struct MissingText {
  const char* name;
  std::function<void(qovsim::Node& ioObject)> arrange;
  std::vector<std::string> reports;
  const char* alias;
  const char* implIsA;
};

std::ostream& operator<<(std::ostream& iOut, const MissingText& iCase) {
  return iOut << iCase.name;
}

// The implementation object is asked for twice; the second answer is the one written.
const MissingText kMissingTexts[] = {
    {/*name=*/"NoAliasInterface",
     /*arrange=*/[](qovsim::Node& ioObject) { ioObject.Lack(IID_QOVIAlias); },
     /*reports=*/{kFalse, kFalse},
     /*alias=*/"",
     /*implIsA=*/nullptr},
    {/*name=*/"EmptyAlias",
     /*arrange=*/[](qovsim::Node& ioObject) { ioObject.SetAlias(""); },
     /*reports=*/{kFalse, kFalse},
     /*alias=*/"",
     /*implIsA=*/nullptr},
    {/*name=*/"NoImplementation",
     /*arrange=*/
     [](qovsim::Node& ioObject) {
       PlanFault("QOVBaseUnknown::GetImpl", ioObject.Label(), "", 2, qovsim::Fault::NullOut);
     },
     /*reports=*/{"ON POINTER /"},
     /*alias=*/nullptr,
     /*implIsA=*/""},
};

class TraceTextMissing : public EnumeratorTest, public ::testing::WithParamInterface<MissingText> {
 protected:
  void SetUp() override {
    EnumeratorTest::SetUp();
    slide.emplace(kSlide, "1");
    traces.emplace(kTraces, "1");
  }
  void ExpectReportedByIterator() {
    EXPECT_THAT(ReportTexts(), ElementsAreArray(GetParam().reports));
    ASSERT_FALSE(qovsim::Reports::All().empty());
    EXPECT_THAT(qovsim::Reports::All().back().file, ::testing::StartsWith(kIteratorSource));
  }
  std::optional<qovsim::ScopedEnv> slide;
  std::optional<qovsim::ScopedEnv> traces;
};

TEST_P(TraceTextMissing, OnTheContextLeavesTheListAsWithTracingOff) {
  const MissingText& c = GetParam();
  c.arrange(*rootOcc);
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);

  std::string lines = ContextLines(c.alias != nullptr ? c.alias : "Top", "Occurrence");
  if (c.implIsA != nullptr) {
    const std::string full = "GetImpl IsA = OccurrenceImpl\n\n";
    lines.replace(lines.size() - full.size(), full.size(),
                  std::string("GetImpl IsA = ") + c.implIsA + "\n\n");
  }
  EXPECT_EQ(err, lines + SetFoundAtOccurrence("Top/TopRep.1") +
                     "QOVEUSMEnumeratorIteratorVorex::Init RepRef containing Sets Nb = 3\n\n");
  ExpectReportedByIterator();
  EXPECT_THAT(Labels(Drain(*iterator, NextLines)), ElementsAre("TopRep", "LeafRep", "SubRep"));
}

TEST_P(TraceTextMissing, OnAnObjectHandsItOverAndMovesOn) {
  const MissingText& c = GetParam();
  c.arrange(*leafRep);
  std::string err;
  std::unique_ptr<QOVUSMObjIterator> iterator = Iterate(rootOcc->RootObject(), &err);
  ASSERT_NE(iterator, nullptr);
  ASSERT_THAT(ReportTexts(), IsEmpty());
  {
    QOVUSMObject first;
    const Captured call = CaptureResult([&] { return iterator->Next(&first); });
    EXPECT_EQ(call.err, NextLines("TopRep"));
    EXPECT_EQ(call.result, S_OK);
  }

  QOVUSMObject second;
  const Captured call = CaptureResult([&] { return iterator->Next(&second); });
  err = call.err;

  EXPECT_EQ(call.result, S_OK);
  EXPECT_EQ(static_cast<QOVBaseUnknown*>(second.GetObject()), leafRep->RootObject());
  std::string lines = NextLines(c.alias != nullptr ? c.alias : "LeafRep");
  if (c.implIsA != nullptr) {
    const std::string full = "GetImpl IsA = RepRefImpl\n\n";
    lines.replace(lines.size() - full.size(), full.size(),
                  std::string("GetImpl IsA = ") + c.implIsA + "\n\n");
  }
  EXPECT_EQ(err, lines);
  ExpectReportedByIterator();
  EXPECT_THAT(Labels(Drain(*iterator, NextLines)), ElementsAre("SubRep"));
}

INSTANTIATE_TEST_SUITE_P(Cases, TraceTextMissing, ::testing::ValuesIn(kMissingTexts), NameOf());

// ---------------------------------------------------------------------------------------------
// The enumerator as the dictionary gives it
// ---------------------------------------------------------------------------------------------
TEST_F(EnumeratorTest, DescribesItselfAsTheBoaExtensionOfItsLateType) {
  EXPECT_STREQ(enumerator->IsA(), "QOVEUSMEnumeratorVorex");
  EXPECT_TRUE(enumerator->IsAKindOf("QOVIUSMEnumerator"));
  const QOVMetaClass* meta = enumerator->GetMetaObject();
  ASSERT_NE(meta, nullptr);
  EXPECT_STREQ(meta->GetName(), "QOVEUSMEnumeratorVorex");
  EXPECT_EQ(meta->GetTypeOfClass(), QOVBOAExtension);
  EXPECT_EQ(meta->GetParent(), QOVIUSMEnumerator::MetaObject());
  EXPECT_STREQ(meta->GetLateType(), "USMEnum_Vorex");
  EXPECT_STREQ(meta->GetFWname(), "QOVTPSLightModelBase");
  EXPECT_EQ(meta->GetNumber(), 32);
}

// The module loaded as the host loads it, and the scene framework's enumeration through the
// dictionary. The library stays loaded for the whole program (this program links it too).
class EnumerationEndToEndTest : public EnumeratorTest {
 protected:
  void SetUp() override {
    EnumeratorTest::SetUp();
    const char* path = std::getenv("QOV_TEST_MODULE_PATH");
    ASSERT_NE(path, nullptr) << "QOV_TEST_MODULE_PATH is not set";
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
  }
  void TearDown() override {
    if (module != nullptr) dlclose(module);
    EnumeratorTest::TearDown();
  }

  void* module = nullptr;
};

TEST_F(EnumerationEndToEndTest, SceneFrameworkEnumeratesThroughTheDictionary) {
  // Exported by its plain name; the program links the same module, so this also keeps the
  // module (and its registration at load) in a program that otherwise names none of it.
  void* creation = dlsym(module, "CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex");
  ASSERT_NE(creation, nullptr) << dlerror();
  EXPECT_EQ(creation, reinterpret_cast<void*>(&CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex));
  int entries = 0;
  for (const qovsim::DictionaryEntry& entry : qovsim::Dictionary::Entries()) {
    if (entry.kind != "extension" || entry.lateType != "USMEnum_Vorex") continue;
    ++entries;
    EXPECT_EQ(entry.name, "QOVEUSMEnumeratorVorex");
    EXPECT_EQ(entry.interfaceName, "QOVIUSMEnumerator");
  }
  EXPECT_EQ(entries, 1);

  qovsim::ScopedEnv slide(kSlide, "1");
  std::vector<HRESULT> nexts;
  std::string err;
  std::vector<QOVBaseUnknown_var> objects;
  err = CaptureStderr([&] { objects = qovsim::SceneFramework::Enumerate(*rootOcc, &nexts); });

  EXPECT_THAT(Labels(objects), ElementsAre("TopRep", "LeafRep", "SubRep"));
  EXPECT_THAT(nexts, ElementsAre(S_OK, S_OK, S_OK, E_FAIL));
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(EnumerationEndToEndTest, SceneFrameworkGetsNothingWithTheSwitchOff) {
  std::vector<HRESULT> nexts;
  const std::vector<QOVBaseUnknown_var> objects =
      qovsim::SceneFramework::Enumerate(*rootOcc, &nexts);

  EXPECT_THAT(objects, IsEmpty());
  EXPECT_THAT(nexts, IsEmpty());
}

}  // namespace
