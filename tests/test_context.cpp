// Context resolution: from a context occurrence to every representation reference of the
// product structure below it, and to those of them under which an annotation set is found.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVProductNavigation.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

std::vector<std::string> Labels(const QOVListValQOVBaseUnknown_var& iList) {
  std::vector<std::string> labels;
  for (int i = 1; i <= iList.Size(); ++i) labels.push_back(qovsim::LabelOf(iList[i]));
  return labels;
}

std::string Find(const std::string& iSite) {
  return "QOVITPSStreamUnstreamServices::FindLightSet [stream service] " + iSite;
}

// The structure and its occurrence tree:
//   Top:  TopRep.1 -> TopRep (a set);  i1 -> Mid;  i2 -> Sub
//   Mid:  MidRep.1 -> MidRep (no set); j1 -> Leaf
//   Leaf: LeafRep.1 -> LeafRep (a set)
//   Sub:  SubRep.1 -> SubRep (a set)
// The walk gives TopRep, MidRep, LeafRep, SubRep; those with sets are TopRep, LeafRep, SubRep.
class ContextTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    qovsim::Product& top = world->AddProduct("Top");
    qovsim::Product& mid = world->AddProduct("Mid");
    qovsim::Product& leaf = world->AddProduct("Leaf");
    qovsim::Product& sub = world->AddProduct("Sub");
    topRep = &world->AddRep("TopRep");
    leafRep = &world->AddRep("LeafRep");
    StoreSet(world->Aggregate(top, *topRep, "TopRep.1"), "TopSet");
    world->Instantiate(top, mid, "i1");
    world->Instantiate(top, sub, "i2");
    world->Aggregate(mid, world->AddRep("MidRep"), "MidRep.1");
    world->Instantiate(mid, leaf, "j1");
    StoreSet(world->Aggregate(leaf, *leafRep, "LeafRep.1"), "LeafSet");
    StoreSet(world->Aggregate(sub, world->AddRep("SubRep"), "SubRep.1"), "SubSet");
    rootOcc = &world->BuildOccurrences(top);
    before = &world->AddThing("Before");
  }

  // The caller's list, holding "Before" on entry.
  QOVListValQOVBaseUnknown_var CallersList() const {
    QOVListValQOVBaseUnknown_var list;
    list.Append(Root(*before));
    return list;
  }

  void StoreSet(qovsim::RepInstance& iSite, const std::string& iSet) {
    world->StoreSet(world->AddSet(iSet, "uuid-" + iSet), iSite);
  }

  // Runs a call, checking that it writes nothing on standard error and that nothing it made
  // is left alive afterwards.
  HRESULT Quiet(const std::function<HRESULT()>& iCall) {
    const qovsim::Ledger::Checkpoint callMark = qovsim::Ledger::Mark();
    const Captured call = CaptureResult(iCall);
    EXPECT_EQ(call.err, "");
    EXPECT_EQ(qovsim::Ledger::LiveSince(callMark), 0u) << qovsim::Ledger::TableSince(callMark);
    return call.result;
  }

  HRESULT RepRefs(const QOVBaseUnknown_var& iCtx, QOVListValQOVBaseUnknown_var& ioList) {
    return Quiet([&] { return Toolbox::GetRepRefListFromCtx(iCtx, ioList); });
  }
  HRESULT SetRepRefs(const QOVBaseUnknown_var& iCtx, QOVListValQOVBaseUnknown_var& ioList) {
    return Quiet([&] { return QOVTPSUSMToolbox::GetSetRepRefListFromCtx(iCtx, ioList); });
  }

  qovsim::RepRef* topRep = nullptr;
  qovsim::RepRef* leafRep = nullptr;
  qovsim::Occurrence* rootOcc = nullptr;
  qovsim::PlainNode* before = nullptr;
};

TEST_F(ContextTest, ResolvesTheContextToEveryRepresentationInWalkOrder) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  EXPECT_EQ(RepRefs(Root(*rootOcc), list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before", "TopRep", "MidRep", "LeafRep", "SubRep"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The context is asked once for the reference it stands for; the walk starts there.
  const std::vector<std::string> navigation = qovsim::Journal::Lines(
      {"QOVIPLMNavOccurrence::GetReference", "QOVIPLMNavReference::ListChildEntities"});
  ASSERT_FALSE(navigation.empty());
  EXPECT_EQ(navigation.front(), "QOVIPLMNavOccurrence::GetReference [Top]");
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavOccurrence::GetReference"), 1u);
}

TEST_F(ContextTest, KeepsInWalkOrderTheRepresentationsThatCarrySets) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  EXPECT_EQ(SetRepRefs(Root(*rootOcc), list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before", "TopRep", "LeafRep", "SubRep"));
  EXPECT_EQ(static_cast<QOVBaseUnknown*>(list[2]), topRep->RootObject());
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // Every representation is looked at, in the order of the walk.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVITPSStreamUnstreamServices::FindLightSet"}),
              ElementsAre(Find("TopRep.1"), Find("MidRep.1"), Find("LeafRep.1"), Find("SubRep.1")));
}

TEST_F(ContextTest, DoesNotAppendARepresentationTheListHoldsAlready) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  list.Append(Root(*leafRep));

  EXPECT_EQ(SetRepRefs(Root(*rootOcc), list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before", "LeafRep", "TopRep", "SubRep"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

TEST_F(ContextTest, StructureWithoutSetsLeavesTheListUnchanged) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  qovsim::Product& bare = world->AddProduct("Bare");
  world->Aggregate(bare, world->AddRep("BareRep"), "BareRep.1");
  qovsim::Product& part = world->AddProduct("Part");
  world->Instantiate(bare, part, "p1");
  world->Aggregate(part, world->AddRep("PartRep"), "PartRep.1");
  qovsim::Occurrence& bareOcc = world->BuildOccurrences(bare);

  EXPECT_EQ(SetRepRefs(Root(bareOcc), list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(qovsim::Journal::Count("QOVITPSStreamUnstreamServices::FindLightSet"), 2u);
}

// ---------------------------------------------------------------------------------------------
// Failures before the representations are looked at
// ---------------------------------------------------------------------------------------------
struct ResolutionFailure {
  const char* name;
  std::function<void(qovsim::Occurrence&)> arrange;
  // What resolving the context reports; the search for sets reports once more, except for a
  // null context, which each operation refuses itself.
  std::vector<std::string> resolveReports;
  bool nullContext;
};

std::ostream& operator<<(std::ostream& iOut, const ResolutionFailure& iCase) {
  return iOut << iCase.name;
}

void PlanFault(const std::string& iOp, const std::string& iTarget, const std::string& iArgs,
               int iNth, qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

const ResolutionFailure kResolutionFailures[] = {
    {/*name=*/"NullContext", /*arrange=*/[](qovsim::Occurrence&) {},
     /*resolveReports=*/{kNullHandle}, /*nullContext=*/true},
    {/*name=*/"ContextWithoutOccurrenceInterface",
     /*arrange=*/[](qovsim::Occurrence& ioCtx) { ioCtx.Lack(IID_QOVIPLMNavOccurrence); },
     /*resolveReports=*/{kNullHandle},
     /*nullContext=*/false},
    {/*name=*/"ContextGivesNoReference",
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QOVIPLMNavOccurrence::GetReference", "Top", "", 1, qovsim::Fault::Fail);
     },
     /*resolveReports=*/{kFalse},
     /*nullContext=*/false},
    {/*name=*/"ContextGivesNullReference",
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QOVIPLMNavOccurrence::GetReference", "Top", "", 1, qovsim::Fault::NullOut);
     },
     /*resolveReports=*/{kNullPointer},
     /*nullContext=*/false},
    // The walk's own set-up: its collection of Top's representations cannot navigate Top.
    {/*name=*/"WalkCannotStart",
     /*arrange=*/
     [](qovsim::Occurrence&) {
       PlanFault("QueryInterface", "Top", "QOVIPLMNavReference", 1, qovsim::Fault::Fail);
     },
     /*resolveReports=*/{kNullHandle, kFalse, kFalse, kFalse},
     /*nullContext=*/false},
};

class ResolutionFailureTest : public ContextTest,
                              public ::testing::WithParamInterface<ResolutionFailure> {
 protected:
  QOVBaseUnknown_var Context() {
    GetParam().arrange(*rootOcc);
    return GetParam().nullContext ? QOVBaseUnknown_var() : Root(*rootOcc);
  }
};

TEST_P(ResolutionFailureTest, ResolvingReportsAndLeavesTheListUnchanged) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  EXPECT_EQ(RepRefs(Context(), list), E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAreArray(GetParam().resolveReports));
  EXPECT_THAT(Labels(list), ElementsAre("Before"));
}

TEST_P(ResolutionFailureTest, SearchForSetsReportsOnceMoreAndLooksAtNothing) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  EXPECT_EQ(SetRepRefs(Context(), list), E_UNEXPECTED);

  std::vector<std::string> expected = GetParam().resolveReports;
  if (!GetParam().nullContext) expected.push_back(kFalse);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(expected));
  EXPECT_THAT(Labels(list), ElementsAre("Before"));
  EXPECT_EQ(qovsim::Journal::Count("QOVInstantiateComponent"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolutionFailureTest, ::testing::ValuesIn(kResolutionFailures),
                         NameOf());

// ---------------------------------------------------------------------------------------------
// One representation whose sets cannot be looked for
// ---------------------------------------------------------------------------------------------
struct LookupFailure {
  const char* name;
  std::function<void(qovsim::World&, qovsim::RepRef& leafRep)> arrange;
  std::vector<std::string> reports;
};

std::ostream& operator<<(std::ostream& iOut, const LookupFailure& iCase) {
  return iOut << iCase.name;
}

// LeafRep is the third representation looked at: the third stream service is made for it.
const LookupFailure kLookupFailures[] = {
    // The service's failure is reported where it is asked, and the search for that
    // representation fails: one more report here.
    {"SetSearchFails",
     [](qovsim::World&, qovsim::RepRef&) {
       PlanFault("QOVITPSStreamUnstreamServices::FindLightSet", "", "LeafRep.1", 1,
                 qovsim::Fault::Fail);
     },
     {kFalse, kFalse}},
    {"SetFoundButNull",
     [](qovsim::World&, qovsim::RepRef&) {
       PlanFault("QOVITPSStreamUnstreamServices::FindLightSet", "", "LeafRep.1", 1,
                 qovsim::Fault::NullOut);
     },
     {kNullPointer}},
    {"ServiceCannotBeMade",
     [](qovsim::World&, qovsim::RepRef&) {
       PlanFault("QOVInstantiateComponent", "", "", 3, qovsim::Fault::Fail);
     },
     {kFalse, kFalse}},
    {"ServiceIsNull",
     [](qovsim::World&, qovsim::RepRef&) {
       PlanFault("QOVInstantiateComponent", "", "", 3, qovsim::Fault::NullOut);
     },
     {kNullPointer, kFalse}},
    {"RepresentationCannotBeNavigated",
     [](qovsim::World&, qovsim::RepRef&) {
       PlanFault("QueryInterface", "LeafRep", "QOVIPLMNavRepReference", 0, qovsim::Fault::Fail);
     },
     {kNullHandle, kFalse}},
    // Two instances: the one to ask cannot be told.
    {"RepresentationHasTwoInstances",
     [](qovsim::World& ioWorld, qovsim::RepRef& ioLeafRep) {
       ioWorld.AddRepInstance(ioLeafRep, "LeafRep.2");
     },
     {kFalse, kFalse, kFalse}},
};

class LookupFailureTest : public ContextTest,
                          public ::testing::WithParamInterface<LookupFailure> {};

TEST_P(LookupFailureTest, LeavesThatRepresentationOutAndLooksAtTheRest) {
  QOVListValQOVBaseUnknown_var list = CallersList();
  GetParam().arrange(*world, *leafRep);

  EXPECT_EQ(SetRepRefs(Root(*rootOcc), list), S_OK);

  EXPECT_THAT(ReportTexts(), ElementsAreArray(GetParam().reports));
  EXPECT_THAT(Labels(list), ElementsAre("Before", "TopRep", "SubRep"));
  EXPECT_EQ(qovsim::Journal::Lines({"QOVITPSStreamUnstreamServices::FindLightSet"}).back(),
            Find("SubRep.1"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupFailureTest, ::testing::ValuesIn(kLookupFailures), NameOf());

}  // namespace
