// Representation links: a representation reference gives its single representation instance,
// or, when it cannot list its instances, its single occurrence; a representation instance gives
// the representation reference it instantiates.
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

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

qovsim::Node* NodeIn(const QOVBaseUnknown_var& iHandle) {
  return qovsim::NodeOf(static_cast<QOVBaseUnknown*>(iHandle));
}

class RepLinksTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
    before = &world->AddThing("Before");
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::PlainNode* before = nullptr;  // what the caller's output handle holds before a call
};

TEST_F(RepLinksTest, InstanceWayGivesTheOneRepresentationInstance) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  // An occurrence exists as well: the instance way does not look at it.
  world->AddOccurrence(nullptr, *rep, "Root/Rep.1");
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVBaseUnknown_var repInst = Root(*before);
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetRepInstOfRepRef(repRef, repInst), S_OK);

  EXPECT_EQ(NodeIn(repInst), &instance);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(),
              ElementsAre("QueryInterface [Rep] QOVIPLMNavRepReference",
                          "QOVIPLMNavRepReference::ListRepInstances [Rep]"));
  // The listed entry was given back: the world and the result hold the instance, nobody else.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(instance.RootObject()), 2u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(before->RootObject()), 1u);
}

TEST_F(RepLinksTest, OccurrenceWayGivesTheOneOccurrenceWhenInstancesCannotBeListed) {
  rep->listsInstances = false;
  world->AddRepInstance(*rep, "Rep.1");  // not listed: the listing fails
  qovsim::Occurrence& occurrence = world->AddOccurrence(nullptr, *rep, "Root/Rep.1");
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVBaseUnknown_var repInst = Root(*before);
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetRepInstOfRepRef(repRef, repInst), S_OK);

  EXPECT_EQ(NodeIn(repInst), &occurrence);
  // The failed listing only selects the way: it is not reported.
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(),
              ElementsAre("QueryInterface [Rep] QOVIPLMNavRepReference",
                          "QOVIPLMNavRepReference::ListRepInstances [Rep]",
                          "QueryInterface [Rep] QOVIPLMNavReference",
                          "QOVIPLMNavReference::ListOccurrences [Rep]"));
  EXPECT_EQ(qovsim::Ledger::RefCountOf(occurrence.RootObject()), 2u);
}

TEST_F(RepLinksTest, RepresentationInstanceGivesTheReferenceItInstantiates) {
  qovsim::RepInstance& instance = world->AddRepInstance(*rep, "Rep.1");
  const QOVBaseUnknown_var repInst = Root(instance);
  QOVBaseUnknown_var repRef = Root(*before);
  qovsim::Journal::Clear();

  EXPECT_EQ(Toolbox::GetRepRefOfRepInst(repInst, repRef), S_OK);

  EXPECT_EQ(static_cast<QOVBaseUnknown*>(repRef), rep->RootObject());
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines(),
              ElementsAre("QueryInterface [Rep.1] QOVIPLMNavRepInstance",
                          "QOVIPLMNavRepInstance::GetRepReference [Rep.1]"));
  // The pointer GetRepReference gave was released; the result keeps its own reference.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(rep->RootObject()), 2u);
  EXPECT_EQ(qovsim::Ledger::RefCountOf(before->RootObject()), 1u);
}

TEST_F(RepLinksTest, TheTwoLinksLeadBackToTheSameReference) {
  world->AddRepInstance(*rep, "Rep.1");
  const QOVBaseUnknown_var repRef = Root(*rep);
  QOVBaseUnknown_var repInst;
  QOVBaseUnknown_var back;

  ASSERT_EQ(Toolbox::GetRepInstOfRepRef(repRef, repInst), S_OK);
  ASSERT_EQ(Toolbox::GetRepRefOfRepInst(repInst, back), S_OK);

  EXPECT_TRUE(back == repRef);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Failures: one report each, E_UNEXPECTED, the output handle as the caller gave it
// ---------------------------------------------------------------------------------------------
enum class Link { RepInstOfRepRef, RepRefOfRepInst };

struct LinkFailure {
  const char* name;
  Link link;
  // Builds what the case needs and gives the argument of the call.
  std::function<QOVBaseUnknown_var(qovsim::World&, qovsim::RepRef&)> input;
  std::vector<std::string> reports;
  std::vector<std::string> journal;
};

void PrintTo(const LinkFailure& iCase, std::ostream* oStream) { *oStream << iCase.name; }

void Fault(const char* iOp, qovsim::Fault iAction) {
  qovsim::FaultPlan::Add({iOp, "", "", 0, iAction});
}

const char* const kAskRepRef = "QueryInterface [Rep] QOVIPLMNavRepReference";
const char* const kListInstances = "QOVIPLMNavRepReference::ListRepInstances [Rep]";
const char* const kAskReference = "QueryInterface [Rep] QOVIPLMNavReference";
const char* const kListOccurrences = "QOVIPLMNavReference::ListOccurrences [Rep]";

const LinkFailure kLinkFailures[] = {
    {/*name=*/"EmptyRepRef",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/[](qovsim::World&, qovsim::RepRef&) { return QOVBaseUnknown_var(); },
     /*reports=*/{kNullHandle},
     /*journal=*/{}},
    {/*name=*/"NotARepRef",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/[](qovsim::World& w, qovsim::RepRef&) { return Root(w.AddThing("Thing")); },
     /*reports=*/{kNullHandle},
     /*journal=*/{"QueryInterface [Thing] QOVIPLMNavRepReference"}},
    {/*name=*/"NoInstanceAndTheOccurrenceIsNotTried",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       w.AddOccurrence(nullptr, r, "Root/Rep.1");
       return Root(r);
     },
     /*reports=*/{kFalse},
     /*journal=*/{kAskRepRef, kListInstances}},
    {/*name=*/"TwoInstances",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       w.AddRepInstance(r, "Rep.1");
       w.AddRepInstance(r, "Rep.2");
       return Root(r);
     },
     /*reports=*/{kFalse},
     /*journal=*/{kAskRepRef, kListInstances}},
    {/*name=*/"NullInstanceEntry",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World&, qovsim::RepRef& r) {
       Fault("QOVIPLMNavRepReference::ListRepInstances", qovsim::Fault::NullOut);
       return Root(r);
     },
     /*reports=*/{kNullPointer},
     /*journal=*/{kAskRepRef, kListInstances}},
    {/*name=*/"OccurrenceWayWithoutOccurrence",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World&, qovsim::RepRef& r) {
       r.listsInstances = false;
       return Root(r);
     },
     /*reports=*/{kFalse},
     /*journal=*/{kAskRepRef, kListInstances, kAskReference, kListOccurrences}},
    {/*name=*/"OccurrenceWayWithTwoOccurrences",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       r.listsInstances = false;
       w.AddOccurrence(nullptr, r, "Root/A/Rep");
       w.AddOccurrence(nullptr, r, "Root/B/Rep");
       return Root(r);
     },
     /*reports=*/{kFalse},
     /*journal=*/{kAskRepRef, kListInstances, kAskReference, kListOccurrences}},
    {/*name=*/"OccurrenceWayListingFails",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       r.listsInstances = false;
       w.AddOccurrence(nullptr, r, "Root/A/Rep");
       Fault("QOVIPLMNavReference::ListOccurrences", qovsim::Fault::Fail);
       return Root(r);
     },
     /*reports=*/{kFalse},
     /*journal=*/{kAskRepRef, kListInstances, kAskReference, kListOccurrences}},
    {/*name=*/"OccurrenceWayNullEntry",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World&, qovsim::RepRef& r) {
       r.listsInstances = false;
       Fault("QOVIPLMNavReference::ListOccurrences", qovsim::Fault::NullOut);
       return Root(r);
     },
     /*reports=*/{kNullPointer},
     /*journal=*/{kAskRepRef, kListInstances, kAskReference, kListOccurrences}},
    {/*name=*/"OccurrenceWayWithoutReferenceInterface",
     /*link=*/Link::RepInstOfRepRef,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       r.listsInstances = false;
       w.AddOccurrence(nullptr, r, "Root/A/Rep");
       r.Lack(IID_QOVIPLMNavReference);
       return Root(r);
     },
     /*reports=*/{kNullHandle},
     /*journal=*/{kAskRepRef, kListInstances, kAskReference}},

    {/*name=*/"EmptyRepInst",
     /*link=*/Link::RepRefOfRepInst,
     /*input=*/[](qovsim::World&, qovsim::RepRef&) { return QOVBaseUnknown_var(); },
     /*reports=*/{kNullHandle},
     /*journal=*/{}},
    {/*name=*/"RepRefIsNoRepInst",
     /*link=*/Link::RepRefOfRepInst,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       w.AddRepInstance(r, "Rep.1");
       return Root(r);
     },
     /*reports=*/{kNullHandle},
     /*journal=*/{"QueryInterface [Rep] QOVIPLMNavRepInstance"}},
    {/*name=*/"OccurrenceIsNoRepInst",
     /*link=*/Link::RepRefOfRepInst,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) { return Root(w.AddOccurrence(nullptr, r, "Occ")); },
     /*reports=*/{kNullHandle},
     /*journal=*/{"QueryInterface [Occ] QOVIPLMNavRepInstance"}},
    {/*name=*/"GetRepReferenceFails",
     /*link=*/Link::RepRefOfRepInst,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVIPLMNavRepInstance::GetRepReference", qovsim::Fault::Fail);
       return Root(w.AddRepInstance(r, "Rep.1"));
     },
     /*reports=*/{kFalse},
     /*journal=*/
     {"QueryInterface [Rep.1] QOVIPLMNavRepInstance",
      "QOVIPLMNavRepInstance::GetRepReference [Rep.1]"}},
    {/*name=*/"GetRepReferenceGivesNull",
     /*link=*/Link::RepRefOfRepInst,
     /*input=*/
     [](qovsim::World& w, qovsim::RepRef& r) {
       Fault("QOVIPLMNavRepInstance::GetRepReference", qovsim::Fault::NullOut);
       return Root(w.AddRepInstance(r, "Rep.1"));
     },
     /*reports=*/{kNullPointer},
     /*journal=*/
     {"QueryInterface [Rep.1] QOVIPLMNavRepInstance",
      "QOVIPLMNavRepInstance::GetRepReference [Rep.1]"}},
};

class RepLinkFailureTest : public RepLinksTest,
                           public ::testing::WithParamInterface<LinkFailure> {};

TEST_P(RepLinkFailureTest, ReportsOnceAndKeepsTheOutput) {
  const LinkFailure& failure = GetParam();
  const QOVBaseUnknown_var input = failure.input(*world, *rep);
  QOVBaseUnknown_var output = Root(*before);
  qovsim::Journal::Clear();

  const HRESULT result = failure.link == Link::RepInstOfRepRef
                             ? Toolbox::GetRepInstOfRepRef(input, output)
                             : Toolbox::GetRepRefOfRepInst(input, output);

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(failure.reports));
  // The calls, then the development stage that the one report asks.
  std::vector<std::string> journal = failure.journal;
  journal.emplace_back("QOVDevelopmentStage 0");
  EXPECT_THAT(qovsim::Journal::Lines(), ElementsAreArray(journal));
  EXPECT_EQ(static_cast<QOVBaseUnknown*>(output), before->RootObject());
}

INSTANTIATE_TEST_SUITE_P(Cases, RepLinkFailureTest, ::testing::ValuesIn(kLinkFailures), NameOf());

}  // namespace
