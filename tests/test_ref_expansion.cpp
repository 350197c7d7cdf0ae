// Reference expansion: the representation references collected under a product reference,
// on the reference way (what the reference aggregates) and on the occurrence way (the child
// occurrences of the context), depth first and pre-order, each representation once; failures
// below the top level reported and skipped; a cycle in the structure reported and skipped; a
// structure deeper than the walk goes reported and cut.
#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVAlias.h"
#include "QOVProductNavigation.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const char* const kMakeFilter = "QOVKORInstantiateComponentBase";

// The trace of one representation appended on the occurrence way: the line, then the dump of
// the representation reference.
std::string AppendTrace(const std::string& iRep) {
  return "QOVTPSUSMToolbox::GetRepRefOfPLMRef RepRef found and append:\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj name = " +
         iRep +
         "\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = RepRef\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = RepRefImpl\n\n";
}

std::string AppendTraces(const std::vector<std::string>& iReps) {
  std::string text;
  for (const std::string& rep : iReps) text += AppendTrace(rep);
  return text;
}

std::vector<std::string> Labels(const QOVListValQOVBaseUnknown_var& iList) {
  std::vector<std::string> labels;
  for (int i = 1; i <= iList.Size(); ++i) labels.push_back(qovsim::LabelOf(iList[i]));
  return labels;
}

std::vector<std::string> Repeat(const std::string& iText, int iTimes) {
  return std::vector<std::string>(static_cast<std::size_t>(iTimes), iText);
}

std::vector<std::string> Concat(std::vector<std::string> iFirst,
                                const std::vector<std::string>& iThen) {
  iFirst.insert(iFirst.end(), iThen.begin(), iThen.end());
  return iFirst;
}

// The three operations, from the one that collects a reference's own representations to the
// walk below it.
enum class Op { RepRefOf, FirstLevel, AllLevels };

const char* OpName(Op iOp) {
  switch (iOp) {
    case Op::RepRefOf:
      return "GetRepRefOfPLMRef";
    case Op::FirstLevel:
      return "GetFirstLevelRepRefFromPLMRef";
    case Op::AllLevels:
      return "GetAllLevelsRepRefFromPLMRef";
  }
  return "?";
}

HRESULT RunOp(Op iOp, const QOVBaseUnknown_var& iCtx, const QOVBaseUnknown_var& iRef,
              QOVListValQOVBaseUnknown_var& ioList) {
  switch (iOp) {
    case Op::RepRefOf:
      return Toolbox::GetRepRefOfPLMRef(iCtx, iRef, ioList);
    case Op::FirstLevel:
      return Toolbox::GetFirstLevelRepRefFromPLMRef(iCtx, iRef, ioList);
    case Op::AllLevels:
      return Toolbox::GetAllLevelsRepRefFromPLMRef(iCtx, iRef, ioList);
  }
  return E_FAIL;
}

// How each product of the structure is navigated.
enum class Way { Reference, Occurrence };

const char* WayName(Way iWay) { return iWay == Way::Reference ? "ReferenceWay" : "OccurrenceWay"; }

// The structure most tests walk, with its occurrence tree:
//   Top:  TopRep.1 -> TopRep;   i1 -> Mid;  i2 -> Sub
//   Mid:  MidRep.1 -> MidRep;   j1 -> Leaf
//   Leaf: LeafRep.1 -> LeafRep
//   Sub:  SubRep.1 -> SubRep
// Pre-order gives TopRep, MidRep, LeafRep, SubRep; breadth first would put SubRep before
// LeafRep, post-order LeafRep first, and children in reverse order SubRep before MidRep.
class RefExpansionTest : public HostTest {
 protected:
  void BuildFourLevels() {
    top = &world->AddProduct("Top");
    mid = &world->AddProduct("Mid");
    leaf = &world->AddProduct("Leaf");
    sub = &world->AddProduct("Sub");
    world->Aggregate(*top, world->AddRep("TopRep"), "TopRep.1");
    world->Instantiate(*top, *mid, "i1");
    world->Instantiate(*top, *sub, "i2");
    world->Aggregate(*mid, world->AddRep("MidRep"), "MidRep.1");
    world->Instantiate(*mid, *leaf, "j1");
    world->Aggregate(*leaf, world->AddRep("LeafRep"), "LeafRep.1");
    world->Aggregate(*sub, world->AddRep("SubRep"), "SubRep.1");
    rootOcc = &world->BuildOccurrences(*top);
  }

  void SetWays(Way iTop, Way iMid, Way iLeaf, Way iSub) {
    top->occurrenceWay = iTop == Way::Occurrence;
    mid->occurrenceWay = iMid == Way::Occurrence;
    leaf->occurrenceWay = iLeaf == Way::Occurrence;
    sub->occurrenceWay = iSub == Way::Occurrence;
  }

  // Runs the operation, capturing what it writes on standard error; afterwards nothing made
  // during the call is left alive (the filter and every navigation reference given back).
  HRESULT Call(Op iOp, const QOVBaseUnknown_var& iCtx, const QOVBaseUnknown_var& iRef,
               QOVListValQOVBaseUnknown_var& ioList, std::string* oErr = nullptr) {
    const qovsim::Ledger::Checkpoint callMark = qovsim::Ledger::Mark();
    const auto [result, err] = CaptureResult([&] { return RunOp(iOp, iCtx, iRef, ioList); });
    EXPECT_EQ(qovsim::Ledger::LiveSince(callMark), 0u) << qovsim::Ledger::TableSince(callMark);
    if (oErr != nullptr) *oErr = err;
    return result;
  }

  HRESULT Walk(qovsim::Node& iCtx, qovsim::Node& iRef, QOVListValQOVBaseUnknown_var& ioList,
               std::string* oErr = nullptr) {
    return Call(Op::AllLevels, Root(iCtx), Root(iRef), ioList, oErr);
  }

  qovsim::Product* top = nullptr;
  qovsim::Product* mid = nullptr;
  qovsim::Product* leaf = nullptr;
  qovsim::Product* sub = nullptr;
  qovsim::Occurrence* rootOcc = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The order of the walk, each way and mixed level by level
// ---------------------------------------------------------------------------------------------
struct WalkCase {
  const char* name;
  Way top, mid, leaf, sub;
  // Each product child occurrence listed on the occurrence way costs one report.
  int productChildReports;
  // One filter per collection that takes the occurrence way.
  int filters;
  // The representations appended on the occurrence way, the only ones traced.
  std::vector<std::string> traced;
};

std::ostream& operator<<(std::ostream& iOut, const WalkCase& iCase) { return iOut << iCase.name; }

const Way R = Way::Reference;
const Way O = Way::Occurrence;

const WalkCase kWalkCases[] = {
    {/*name=*/"ReferenceWayEverywhere", /*top=*/R, /*mid=*/R, /*leaf=*/R, /*sub=*/R,
     /*productChildReports=*/0, /*filters=*/0, /*traced=*/{}},
    // Reports for Top/i1 and Top/i2 under Top, Top/i1/j1 under Mid.
    {/*name=*/"OccurrenceWayEverywhere", /*top=*/O, /*mid=*/O, /*leaf=*/O, /*sub=*/O,
     /*productChildReports=*/3, /*filters=*/4,
     /*traced=*/{"TopRep", "MidRep", "LeafRep", "SubRep"}},
    // Mid keeps the context Top/i1 for Leaf, which then lists the children of Top/i1 (MidRep
    // again, and j1 standing for Leaf itself), then walks Top/i1/j1 where LeafRep is found.
    {/*name=*/"OccurrenceTopReferenceMidOccurrenceBelow", /*top=*/O, /*mid=*/R, /*leaf=*/O,
     /*sub=*/O, /*productChildReports=*/3, /*filters=*/4,
     /*traced=*/{"TopRep", "LeafRep", "SubRep"}},
    // Mid, reached with the context Top, lists the children of Top (reports for i1 and i2),
    // then walks Top/i1 standing for Mid once more: that is no cycle, and goes on.
    {/*name=*/"ReferenceTopOccurrenceMid", /*top=*/R, /*mid=*/O, /*leaf=*/R, /*sub=*/R,
     /*productChildReports=*/3, /*filters=*/2, /*traced=*/{"MidRep"}},
};

class WalkOrderTest : public RefExpansionTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WalkOrderTest, CollectsPreOrderEachRepresentationOnceTracingOnlyTheOccurrenceWay) {
  const WalkCase& c = GetParam();
  BuildFourLevels();
  SetWays(c.top, c.mid, c.leaf, c.sub);

  // Tracing off: no line.
  {
    QOVListValQOVBaseUnknown_var list;
    std::string err;
    EXPECT_EQ(Walk(*rootOcc, *top, list, &err), S_OK);
    EXPECT_THAT(Labels(list), ElementsAre("TopRep", "MidRep", "LeafRep", "SubRep"));
    EXPECT_EQ(err, "");
    EXPECT_THAT(ReportTexts(), ElementsAreArray(Repeat(kNullHandle, c.productChildReports)));
    EXPECT_EQ(qovsim::Journal::Lines({kMakeFilter}),
              Repeat("QOVKORInstantiateComponentBase 62", c.filters));
  }

  // Tracing on: one append line and dump per occurrence-way append, in the order of the walk.
  qovsim::Reports::Clear();
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  std::string err;
  EXPECT_EQ(Walk(*rootOcc, *top, list, &err), S_OK);
  EXPECT_THAT(Labels(list), ElementsAre("TopRep", "MidRep", "LeafRep", "SubRep"));
  EXPECT_EQ(err, AppendTraces(c.traced));
  EXPECT_THAT(ReportTexts(), ElementsAreArray(Repeat(kNullHandle, c.productChildReports)));
}

INSTANTIATE_TEST_SUITE_P(Ways, WalkOrderTest, ::testing::ValuesIn(kWalkCases), NameOf());

// ---------------------------------------------------------------------------------------------
// One representation reached twice, and one already listed
// ---------------------------------------------------------------------------------------------
// Top: TopRep.1 -> TopRep; a -> Sub; b -> Other; c -> Sub. Sub: SubRep. Other: OtherRep.
class SharedSubProductTest : public RefExpansionTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    RefExpansionTest::SetUp();
    top = &world->AddProduct("Top");
    sub = &world->AddProduct("Sub");
    qovsim::Product& other = world->AddProduct("Other");
    subRep = &world->AddRep("SubRep");
    world->Aggregate(*top, world->AddRep("TopRep"), "TopRep.1");
    world->Instantiate(*top, *sub, "a");
    world->Instantiate(*top, other, "b");
    world->Instantiate(*top, *sub, "c");
    world->Aggregate(*sub, *subRep, "SubRep.1");
    world->Aggregate(other, world->AddRep("OtherRep"), "OtherRep.1");
    rootOcc = &world->BuildOccurrences(*top);
    const bool occurrenceWay = GetParam() == Way::Occurrence;
    top->occurrenceWay = sub->occurrenceWay = other.occurrenceWay = occurrenceWay;
    // On the occurrence way each of a, b and c stands for a product.
    productChildReports = occurrenceWay ? Repeat(kNullHandle, 3) : std::vector<std::string>();
  }

  std::string Traced(const std::vector<std::string>& iReps) const {
    return GetParam() == Way::Occurrence ? AppendTraces(iReps) : "";
  }

  qovsim::RepRef* subRep = nullptr;
  std::vector<std::string> productChildReports;
};

TEST_P(SharedSubProductTest, GivesTheSharedRepresentationOnceAtItsFirstPlace) {
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  std::string err;

  EXPECT_EQ(Walk(*rootOcc, *top, list, &err), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("TopRep", "SubRep", "OtherRep"));
  EXPECT_EQ(err, Traced({"TopRep", "SubRep", "OtherRep"}));
  EXPECT_THAT(ReportTexts(), ElementsAreArray(productChildReports));
  // The shared sub-product is walked once per instance all the same.
  const std::vector<std::string> listed =
      qovsim::Journal::Lines({"QOVIPLMNavReference::ListChildEntities"});
  auto walked = [&listed](const std::string& iProduct) {
    return std::count(listed.begin(), listed.end(),
                      "QOVIPLMNavReference::ListChildEntities [" + iProduct + "] 1,1");
  };
  EXPECT_EQ(walked("Top"), 1);
  EXPECT_EQ(walked("Sub"), 2);
  EXPECT_EQ(walked("Other"), 1);
}

TEST_P(SharedSubProductTest, LeavesARepresentationListedOnEntryInItsPlace) {
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  list.Append(Root(world->AddThing("Before")));
  list.Append(Root(*subRep));
  std::string err;

  EXPECT_EQ(Walk(*rootOcc, *top, list, &err), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before", "SubRep", "TopRep", "OtherRep"));
  EXPECT_EQ(static_cast<QOVBaseUnknown*>(list[2]), subRep->RootObject());
  // No trace for the representation that was not appended.
  EXPECT_EQ(err, Traced({"TopRep", "OtherRep"}));
  EXPECT_THAT(ReportTexts(), ElementsAreArray(productChildReports));
}

INSTANTIATE_TEST_SUITE_P(Ways, SharedSubProductTest,
                         ::testing::Values(Way::Reference, Way::Occurrence),
                         [](const ::testing::TestParamInfo<Way>& iInfo) {
                           return std::string(WayName(iInfo.param));
                         });

// ---------------------------------------------------------------------------------------------
// The filter and the trace of one product's own representations
// ---------------------------------------------------------------------------------------------
// Top holds RepA, RepB, RepC (in that order); the filter leaves RepB out.
class OwnRepresentationsTest : public RefExpansionTest {
 protected:
  void SetUp() override {
    RefExpansionTest::SetUp();
    top = &world->AddProduct("Top");
    for (const char* name : {"RepA", "RepB", "RepC"}) {
      qovsim::RepRef& rep = world->AddRep(name);
      reps.push_back(&rep);
      world->Aggregate(*top, rep, std::string(name) + ".1");
    }
    reps[1]->excludedByFilter = true;
    rootOcc = &world->BuildOccurrences(*top);
  }

  std::vector<qovsim::RepRef*> reps;
};

TEST_F(OwnRepresentationsTest, OccurrenceWayMakesOneFilterAndTracesOnlyWhatItAppends) {
  top->occurrenceWay = true;
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  std::string err;

  EXPECT_EQ(Call(Op::RepRefOf, Root(*rootOcc), Root(*top), list, &err), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("RepA", "RepC"));
  EXPECT_EQ(err, AppendTraces({"RepA", "RepC"}));
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The children of the context (not of the reference) are listed, after the filter is made.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVIPLMNavReference::ListChildEntities", kMakeFilter,
                                      "QOVIPLMNavOccurrence::ListChildOccurrences",
                                      "QOVIKORRepRefFilter::IsRepRefExcluded"}),
              ElementsAre("QOVIPLMNavReference::ListChildEntities [Top] 1,3",
                          "QOVKORInstantiateComponentBase 62",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [Top]",
                          "QOVIKORRepRefFilter::IsRepRefExcluded [representation filter] RepA",
                          "QOVIKORRepRefFilter::IsRepRefExcluded [representation filter] RepB",
                          "QOVIKORRepRefFilter::IsRepRefExcluded [representation filter] RepC"));
}

TEST_F(OwnRepresentationsTest, ReferenceWayCollectsAllWithoutFilterOrTrace) {
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  std::string err;

  EXPECT_EQ(Call(Op::RepRefOf, Root(*rootOcc), Root(*top), list, &err), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("RepA", "RepB", "RepC"));
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(qovsim::Journal::Count(kMakeFilter), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVIKORRepRefFilter::IsRepRefExcluded"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavOccurrence::ListChildOccurrences"), 0u);
}

TEST_F(OwnRepresentationsTest, FailedDumpKeepsTheAppendedRepresentationAndGoesOn) {
  top->occurrenceWay = true;
  reps[1]->excludedByFilter = false;
  reps[1]->Lack(IID_QOVIAlias);
  qovsim::ScopedEnv traces(kTraces, "1");
  QOVListValQOVBaseUnknown_var list;
  std::string err;

  EXPECT_EQ(Call(Op::RepRefOf, Root(*rootOcc), Root(*top), list, &err), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("RepA", "RepB", "RepC"));
  EXPECT_EQ(err, AppendTrace("RepA") + AppendTrace("") + AppendTrace("RepC"));
  // The alias, the dump, the collection.
  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse, kFalse, kFalse));
}

TEST_F(OwnRepresentationsTest, OccurrenceWayCollectsOnlyChildrenStandingForRepresentations) {
  top->occurrenceWay = true;
  reps[1]->excludedByFilter = false;
  qovsim::Product& part = world->AddProduct("Part");
  // Between RepA's and RepB's occurrences, a child that stands for a product.
  rootOcc->children.insert(rootOcc->children.begin() + 1,
                           &world->AddOccurrence(nullptr, part, "Top/part"));
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Call(Op::RepRefOf, Root(*rootOcc), Root(*top), list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("RepA", "RepB", "RepC"));
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullHandle));
  EXPECT_EQ(qovsim::Journal::Count(kMakeFilter), 1u);
}

// ---------------------------------------------------------------------------------------------
// Failures of the top-level call
// ---------------------------------------------------------------------------------------------
// The scenario a top-level failure is arranged in, and the arguments of the call.
struct TopLevelCall {
  qovsim::World& world;
  qovsim::Product& top;
  qovsim::Occurrence& rootOcc;
  QOVBaseUnknown_var ctx;
  QOVBaseUnknown_var ref;
};

struct SetUpCase {
  const char* name;
  std::function<void(TopLevelCall&)> arrange;
  // The report of the failed check.
  const char* report;
  // A check that every operation makes itself (a null argument) gives only its report; a
  // failure inside the collection is reported once more by each operation above it.
  bool checkedByEach;
  // Filters made by the call.
  int filters;
};

std::ostream& operator<<(std::ostream& iOut, const SetUpCase& iCase) { return iOut << iCase.name; }

void PlanFault(const std::string& iOp, const std::string& iTarget, const std::string& iArgs,
               int iNth, qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, iTarget, iArgs, iNth, iAction});
}

const SetUpCase kSetUpCases[] = {
    {/*name=*/"NullContext",
     /*arrange=*/[](TopLevelCall& ioCall) { ioCall.ctx = QOVBaseUnknown_var(); },
     /*report=*/kNullHandle,
     /*checkedByEach=*/true, /*filters=*/0},
    {/*name=*/"NullReference",
     /*arrange=*/[](TopLevelCall& ioCall) { ioCall.ref = QOVBaseUnknown_var(); },
     /*report=*/kNullHandle,
     /*checkedByEach=*/true, /*filters=*/0},
    {/*name=*/"ReferenceWithoutNavigation",
     /*arrange=*/[](TopLevelCall& ioCall) { ioCall.ref = Root(ioCall.world.AddThing("Thing")); },
     /*report=*/kNullHandle,
     /*checkedByEach=*/false, /*filters=*/0},
    // The occurrence way: the filter is made, then the context is found to be no occurrence.
    {/*name=*/"ContextWithoutOccurrenceInterface",
     /*arrange=*/
     [](TopLevelCall& ioCall) {
       ioCall.top.occurrenceWay = true;
       ioCall.rootOcc.Lack(IID_QOVIPLMNavOccurrence);
     },
     /*report=*/kNullHandle, /*checkedByEach=*/false, /*filters=*/1},
    {/*name=*/"ChildOccurrencesCannotBeListed",
     /*arrange=*/
     [](TopLevelCall& ioCall) {
       ioCall.top.occurrenceWay = true;
       PlanFault("QOVIPLMNavOccurrence::ListChildOccurrences", "Top", "", 0, qovsim::Fault::Fail);
     },
     /*report=*/kFalse, /*checkedByEach=*/false, /*filters=*/1},
    {/*name=*/"FilterCannotBeMade",
     /*arrange=*/
     [](TopLevelCall& ioCall) {
       ioCall.top.occurrenceWay = true;
       PlanFault(kMakeFilter, "", "", 0, qovsim::Fault::Fail);
     },
     /*report=*/kFalse, /*checkedByEach=*/false, /*filters=*/1},
    {/*name=*/"FilterIsNull",
     /*arrange=*/
     [](TopLevelCall& ioCall) {
       ioCall.top.occurrenceWay = true;
       PlanFault(kMakeFilter, "", "", 0, qovsim::Fault::NullOut);
     },
     /*report=*/kNullPointer, /*checkedByEach=*/false, /*filters=*/1},
};

class TopLevelFailureTest : public RefExpansionTest,
                            public ::testing::WithParamInterface<std::tuple<SetUpCase, Op>> {
 protected:
  void SetUp() override {
    RefExpansionTest::SetUp();
    BuildFourLevels();
  }
};

TEST_P(TopLevelFailureTest, ReportsTheChainAndLeavesTheListUnchanged) {
  const SetUpCase& c = std::get<0>(GetParam());
  const Op op = std::get<1>(GetParam());
  TopLevelCall call{*world, *top, *rootOcc, Root(*rootOcc), Root(*top)};
  c.arrange(call);
  QOVListValQOVBaseUnknown_var list;
  list.Append(Root(world->AddThing("Before")));
  std::string err;
  qovsim::Journal::Clear();

  EXPECT_EQ(Call(op, call.ctx, call.ref, list, &err), E_UNEXPECTED);

  // Above the collection: the first level, then the walk.
  const int above = c.checkedByEach ? 0 : static_cast<int>(op);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(Concat({c.report}, Repeat(kFalse, above))));
  EXPECT_THAT(Labels(list), ElementsAre("Before"));
  EXPECT_EQ(err, "");
  EXPECT_EQ(qovsim::Journal::Count(kMakeFilter), static_cast<std::size_t>(c.filters));
  // Nothing below the top is entered.
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavInstance::GetReference"), 0u);
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavOccurrence::GetReference"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TopLevelFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kSetUpCases),
                                            ::testing::Values(Op::RepRefOf, Op::FirstLevel,
                                                              Op::AllLevels)),
                         [](const ::testing::TestParamInfo<std::tuple<SetUpCase, Op>>& iInfo) {
                           return std::string(std::get<0>(iInfo.param).name) + "_" +
                                  OpName(std::get<1>(iInfo.param));
                         });

TEST_F(RefExpansionTest, ReferenceWithoutChildrenLeavesTheListUnchanged) {
  qovsim::Product& empty = world->AddProduct("Empty");
  qovsim::Occurrence& occ = world->AddOccurrence(nullptr, empty, "Empty");
  QOVListValQOVBaseUnknown_var list;
  list.Append(Root(world->AddThing("Before")));

  EXPECT_EQ(Walk(occ, empty, list), S_OK);

  EXPECT_THAT(Labels(list), ElementsAre("Before"));
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Failures below the top level: reported, skipped, the walk goes on
// ---------------------------------------------------------------------------------------------
struct ChildFailureCase {
  const char* name;
  Way way;  // of every product
  qovsim::FaultRule rule;
  std::vector<std::string> reports;
  std::vector<std::string> collected;
};

std::ostream& operator<<(std::ostream& iOut, const ChildFailureCase& iCase) {
  return iOut << iCase.name;
}

const qovsim::Fault kFail = qovsim::Fault::Fail;
const qovsim::Fault kNullOut = qovsim::Fault::NullOut;

// On the occurrence way, Top/i1 and Top/i2 stand for products (one report each, at Top) and so
// does Top/i1/j1 (one report, at Mid): those reports come with every case of that way.
const ChildFailureCase kChildFailureCases[] = {
    {/*name=*/"InstanceGivesNoReference",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavInstance::GetReference", "i1", "", 1, kFail},
     /*reports=*/{kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"InstanceGivesNullReference",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavInstance::GetReference", "i1", "", 1, kNullOut},
     /*reports=*/{kNullPointer},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"EntryIsNoInstance",
     /*way=*/R,
     /*rule=*/{"QueryInterface", "i1", "QOVIPLMNavInstance", 1, kFail},
     /*reports=*/{kNullHandle},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"InstanceListHoldsNull",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavReference::ListChildEntities", "Mid", "1,1", 1, kNullOut},
     /*reports=*/{kNullPointer},
     /*collected=*/{"TopRep", "MidRep", "SubRep"}},
    {/*name=*/"RepInstanceGivesNoReference",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavRepInstance::GetRepReference", "MidRep.1", "", 1, kFail},
     /*reports=*/{kFalse},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    {/*name=*/"RepInstanceGivesNullReference",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavRepInstance::GetRepReference", "MidRep.1", "", 1, kNullOut},
     /*reports=*/{kNullPointer},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    {/*name=*/"EntryIsNoRepInstance",
     /*way=*/R,
     /*rule=*/{"QueryInterface", "MidRep.1", "QOVIPLMNavRepInstance", 1, kFail},
     /*reports=*/{kNullHandle},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    {/*name=*/"RepInstanceListHoldsNull",
     /*way=*/R,
     /*rule=*/{"QOVIPLMNavReference::ListChildEntities", "Mid", "1,3", 1, kNullOut},
     /*reports=*/{kNullPointer},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    // The nested call's own collection fails: reported there, by its first level, by the
    // nested walk and by its caller, and no further up.
    {/*name=*/"NestedCollectionFails",
     /*way=*/R,
     /*rule=*/{"QueryInterface", "Mid", "QOVIPLMNavReference", 1, kFail},
     /*reports=*/{kNullHandle, kFalse, kFalse, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"NestedCollectionFailsOneLevelDeeper",
     /*way=*/R,
     /*rule=*/{"QueryInterface", "Leaf", "QOVIPLMNavReference", 1, kFail},
     /*reports=*/{kNullHandle, kFalse, kFalse, kFalse},
     /*collected=*/{"TopRep", "MidRep", "SubRep"}},
    {/*name=*/"NestedWalkCannotNavigateAfterCollecting",
     /*way=*/R,
     /*rule=*/{"QueryInterface", "Mid", "QOVIPLMNavReference", 2, kFail},
     /*reports=*/{kNullHandle, kFalse},
     /*collected=*/{"TopRep", "MidRep", "SubRep"}},
    {/*name=*/"ChildOccurrenceGivesNoReferenceEverywhere",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::GetReference", "Top/i1", "", 0, kFail},
     /*reports=*/{kFalse, kNullHandle, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"ChildOccurrenceGivesNoReferenceToTheWalk",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::GetReference", "Top/i1", "", 2, kFail},
     /*reports=*/{kNullHandle, kNullHandle, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"ChildOccurrenceGivesNullReferenceToTheWalk",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::GetReference", "Top/i1", "", 2, kNullOut},
     /*reports=*/{kNullHandle, kNullHandle, kNullPointer},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"RepOccurrenceGivesNoReferenceToTheCollection",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::GetReference", "Top/i1/MidRep.1", "", 1, kFail},
     /*reports=*/{kNullHandle, kNullHandle, kFalse, kNullHandle},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    {/*name=*/"NestedChildOccurrencesCannotBeListedForTheCollection",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::ListChildOccurrences", "Top/i1", "", 1, kFail},
     /*reports=*/{kNullHandle, kNullHandle, kFalse, kFalse, kFalse, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"NestedChildOccurrencesCannotBeListedForTheWalk",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::ListChildOccurrences", "Top/i1", "", 2, kFail},
     /*reports=*/{kNullHandle, kNullHandle, kNullHandle, kFalse, kFalse},
     /*collected=*/{"TopRep", "MidRep", "SubRep"}},
    {/*name=*/"NestedChildOccurrenceListHoldsNull",
     /*way=*/O,
     /*rule=*/{"QOVIPLMNavOccurrence::ListChildOccurrences", "Top/i1", "", 1, kNullOut},
     /*reports=*/{kNullHandle, kNullHandle, kNullPointer},
     /*collected=*/{"TopRep", "LeafRep", "SubRep"}},
    {/*name=*/"NestedFilterCannotBeMade",
     /*way=*/O,
     /*rule=*/{kMakeFilter, "", "", 2, kFail},
     /*reports=*/{kNullHandle, kNullHandle, kFalse, kFalse, kFalse, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
    {/*name=*/"NestedFilterIsNull",
     /*way=*/O,
     /*rule=*/{kMakeFilter, "", "", 2, kNullOut},
     /*reports=*/{kNullHandle, kNullHandle, kNullPointer, kFalse, kFalse, kFalse},
     /*collected=*/{"TopRep", "SubRep"}},
};

class ChildFailureTest : public RefExpansionTest,
                         public ::testing::WithParamInterface<ChildFailureCase> {};

TEST_P(ChildFailureTest, ReportsSkipsAndWalksTheSiblings) {
  const ChildFailureCase& c = GetParam();
  BuildFourLevels();
  SetWays(c.way, c.way, c.way, c.way);
  qovsim::FaultPlan::Add(c.rule);
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Walk(*rootOcc, *top, list), S_OK);

  EXPECT_GT(qovsim::FaultPlan::Fired(), 0);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
  EXPECT_THAT(Labels(list), ElementsAreArray(c.collected));
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildFailureTest, ::testing::ValuesIn(kChildFailureCases),
                         NameOf());

// ---------------------------------------------------------------------------------------------
// Cycles
// ---------------------------------------------------------------------------------------------
// Reference way: Top: TopRep; i1 -> Mid; i2 -> Sub. Mid: MidRep; back -> (the cycle); j1 -> Leaf.
// The instance that closes the cycle is listed before a sibling, so the walk after it shows.
struct ReferenceCycleCase {
  const char* name;
  bool toTop;  // Mid instantiates Top, its parent; else Mid instantiates itself
};

std::ostream& operator<<(std::ostream& iOut, const ReferenceCycleCase& iCase) {
  return iOut << iCase.name;
}

class ReferenceCycleTest : public RefExpansionTest,
                           public ::testing::WithParamInterface<ReferenceCycleCase> {};

TEST_P(ReferenceCycleTest, ReportsOnceSkipsTheInstanceAndFinishesTheWalk) {
  top = &world->AddProduct("Top");
  mid = &world->AddProduct("Mid");
  leaf = &world->AddProduct("Leaf");
  sub = &world->AddProduct("Sub");
  world->Aggregate(*top, world->AddRep("TopRep"), "TopRep.1");
  world->Instantiate(*top, *mid, "i1");
  world->Instantiate(*top, *sub, "i2");
  world->Aggregate(*mid, world->AddRep("MidRep"), "MidRep.1");
  world->Instantiate(*mid, GetParam().toTop ? *top : *mid, "back");
  world->Instantiate(*mid, *leaf, "j1");
  world->Aggregate(*leaf, world->AddRep("LeafRep"), "LeafRep.1");
  world->Aggregate(*sub, world->AddRep("SubRep"), "SubRep.1");
  qovsim::Occurrence& ctx = world->AddOccurrence(nullptr, *top, "Top");
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Walk(ctx, *top, list), S_OK);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse));
  EXPECT_THAT(Labels(list), ElementsAre("TopRep", "MidRep", "LeafRep", "SubRep"));
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavReference::ListChildEntities"), 8u);
  EXPECT_THAT(qovsim::Journal::Lines({"QOVIPLMNavInstance::GetReference"}),
              ElementsAre("QOVIPLMNavInstance::GetReference [i1]",
                          "QOVIPLMNavInstance::GetReference [back]",
                          "QOVIPLMNavInstance::GetReference [j1]",
                          "QOVIPLMNavInstance::GetReference [i2]"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceCycleTest,
                         ::testing::Values(ReferenceCycleCase{"InstantiatesItsParent", true},
                                           ReferenceCycleCase{"InstantiatesItself", false}),
                         NameOf());

// Occurrence way, occurrences built by hand:
//   R (Top):             R/TopRep, R/mid, R/sub
//   R/mid (Mid):         R/mid/MidRep, <the back child>, R/mid/leaf
//   R/mid/leaf (Leaf):   R/mid/leaf/LeafRep
//   R/sub (Sub):         R/sub/SubRep
enum class Back { Ancestor, Itself, OccurrenceOfItsOwnReference };

struct OccurrenceCycleCase {
  const char* name;
  Back back;
};

std::ostream& operator<<(std::ostream& iOut, const OccurrenceCycleCase& iCase) {
  return iOut << iCase.name;
}

class OccurrenceCycleTest : public RefExpansionTest,
                            public ::testing::WithParamInterface<OccurrenceCycleCase> {};

TEST_P(OccurrenceCycleTest, ReportsOnceSkipsTheChildAndFinishesTheWalk) {
  top = &world->AddProduct("Top");
  mid = &world->AddProduct("Mid");
  leaf = &world->AddProduct("Leaf");
  sub = &world->AddProduct("Sub");
  SetWays(O, O, O, O);
  qovsim::Occurrence& r = world->AddOccurrence(nullptr, *top, "R");
  world->AddOccurrence(&r, world->AddRep("TopRep"), "R/TopRep");
  qovsim::Occurrence& rMid = world->AddOccurrence(&r, *mid, "R/mid");
  qovsim::Occurrence& rSub = world->AddOccurrence(&r, *sub, "R/sub");
  world->AddOccurrence(&rMid, world->AddRep("MidRep"), "R/mid/MidRep");
  switch (GetParam().back) {
    case Back::Ancestor:
      rMid.children.push_back(&r);
      break;
    case Back::Itself:
      rMid.children.push_back(&rMid);
      break;
    case Back::OccurrenceOfItsOwnReference: {
      // A new occurrence of Mid below Mid: what it holds is not walked.
      qovsim::Occurrence& again = world->AddOccurrence(&rMid, *mid, "R/mid/again");
      world->AddOccurrence(&again, world->AddRep("ExtraRep"), "R/mid/again/ExtraRep");
      break;
    }
  }
  qovsim::Occurrence& rLeaf = world->AddOccurrence(&rMid, *leaf, "R/mid/leaf");
  world->AddOccurrence(&rLeaf, world->AddRep("LeafRep"), "R/mid/leaf/LeafRep");
  world->AddOccurrence(&rSub, world->AddRep("SubRep"), "R/sub/SubRep");
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Walk(r, *top, list), S_OK);

  // R/mid and R/sub under R, the back child and R/mid/leaf under R/mid stand for products
  // (one report each where their parent's representations are collected); then the cycle.
  EXPECT_THAT(ReportTexts(),
              ElementsAre(kNullHandle, kNullHandle, kNullHandle, kNullHandle, kFalse));
  EXPECT_THAT(Labels(list), ElementsAre("TopRep", "MidRep", "LeafRep", "SubRep"));
  EXPECT_THAT(qovsim::Journal::Lines({"QOVIPLMNavOccurrence::ListChildOccurrences"}),
              ElementsAre("QOVIPLMNavOccurrence::ListChildOccurrences [R]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/mid]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/mid]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/mid/leaf]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/mid/leaf]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/sub]",
                          "QOVIPLMNavOccurrence::ListChildOccurrences [R/sub]"));
}

INSTANTIATE_TEST_SUITE_P(Cases, OccurrenceCycleTest,
                         ::testing::Values(OccurrenceCycleCase{"ListsItsAncestor", Back::Ancestor},
                                           OccurrenceCycleCase{"ListsItself", Back::Itself},
                                           OccurrenceCycleCase{"ListsAnOccurrenceOfItsOwnReference",
                                                               Back::OccurrenceOfItsOwnReference}),
                         NameOf());

// ---------------------------------------------------------------------------------------------
// Depth
// ---------------------------------------------------------------------------------------------
// A chain of products, each instantiating the next, built without recursion. With
// representations, level n aggregates "R<n>". On the occurrence way each level's occurrence
// is the parent of the next one's.
struct Chain {
  std::vector<qovsim::Product*> levels;
  qovsim::Occurrence* context = nullptr;
};

Chain BuildChain(qovsim::World& ioWorld, std::size_t iLevels, Way iWay, bool iWithReps) {
  Chain chain;
  chain.levels.reserve(iLevels);
  qovsim::Occurrence* parent = nullptr;
  for (std::size_t level = 1; level <= iLevels; ++level) {
    const std::string name = std::to_string(level);
    qovsim::Product& product = ioWorld.AddProduct("P" + name);
    product.occurrenceWay = iWay == Way::Occurrence;
    if (iWithReps) ioWorld.Aggregate(product, ioWorld.AddRep("R" + name), "R" + name + ".1");
    if (!chain.levels.empty()) ioWorld.Instantiate(*chain.levels.back(), product, "I" + name);
    if (iWay == Way::Occurrence || chain.context == nullptr)
      parent = &ioWorld.AddOccurrence(parent, product, "O" + name);
    if (chain.context == nullptr) chain.context = parent;
    chain.levels.push_back(&product);
  }
  return chain;
}

std::vector<std::string> Numbered(const std::string& iPrefix, std::size_t iCount) {
  std::vector<std::string> names;
  for (std::size_t n = 1; n <= iCount; ++n) names.push_back(iPrefix + std::to_string(n));
  return names;
}

const std::size_t kMaxDepth = 1000;

class DepthTest : public RefExpansionTest,
                  public ::testing::WithParamInterface<std::tuple<Way, std::size_t>> {};

// Down to the last level allowed everything is walked; a child below it is reported once and
// skipped, and the walk goes on above it.
TEST_P(DepthTest, WalksDownToTheLastLevelAllowedAndCutsBelowIt) {
  const Way way = std::get<0>(GetParam());
  const std::size_t depth = std::get<1>(GetParam());
  const Chain chain = BuildChain(*world, depth, way, way == Way::Reference);
  // On the reference way, a sibling walked after the chain's deepest allowed level.
  qovsim::Product& late = world->AddProduct("Late");
  if (way == Way::Reference) {
    world->Aggregate(late, world->AddRep("LateRep"), "LateRep.1");
    world->Instantiate(*chain.levels[kMaxDepth - 2], late, "late");
  }
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Walk(*chain.context, *chain.levels.front(), list), S_OK);

  const std::size_t walked = std::min(depth, kMaxDepth);
  const std::vector<std::string> reports = ReportTexts();
  EXPECT_EQ(std::count(reports.begin(), reports.end(), kFalse), depth > kMaxDepth ? 1 : 0);
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavReference::ListChildEntities"),
            2 * (walked + (way == Way::Reference ? 1 : 0)));
  if (way == Way::Reference) {
    std::vector<std::string> expected = Numbered("R", walked);
    expected.push_back("LateRep");
    EXPECT_THAT(Labels(list), ElementsAreArray(expected));
  } else {
    // Each level's own child stands for a product, not a representation: one report there.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), kNullHandle), std::min(depth - 1, walked));
    EXPECT_THAT(Labels(list), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthTest,
                         ::testing::Combine(::testing::Values(Way::Reference, Way::Occurrence),
                                            ::testing::Values(kMaxDepth, kMaxDepth + 1)),
                         [](const auto& iInfo) {
                           return std::string(WayName(std::get<0>(iInfo.param))) + "_" +
                                  std::to_string(std::get<1>(iInfo.param));
                         });

// A million levels: no stack overflow, and the walk stops where it must: it asks exactly the
// levels down to the bound, whatever lies below.
TEST_F(RefExpansionTest, MillionLevelChainStopsAtTheBoundAfterOneReport) {
  const Chain chain = BuildChain(*world, 1000000, Way::Reference, false);
  QOVListValQOVBaseUnknown_var list;

  EXPECT_EQ(Walk(*chain.context, *chain.levels.front(), list), S_OK);

  EXPECT_THAT(ReportTexts(), ElementsAre(kFalse));
  EXPECT_EQ(qovsim::Journal::Count("QOVIPLMNavReference::ListChildEntities"), 2 * kMaxDepth);
}

}  // namespace
