// The stand-in host's test aids: the fault plan, the call journal, the reference ledger, the
// captured reports and streams, and the environment switch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"

namespace {

using qovsim::Fault;
using qovsim::FaultPlan;
using qovsim::Journal;
using qovsim::Ledger;
using qovsim::Violations;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------------------------
// Fault plan
// ---------------------------------------------------------------------------------------------
struct PlanCase {
  // One row of the table run by FaultPlanRules: at most one planned fault, and what the five-call
  // sequence must then look like. The text has one letter per call, so "SSFSS" means only the
  // third call failed.
  const char* name;
  // When empty, no rule is added, so the row tests either the untouched host or a fault set by
  // position alone.
  std::optional<qovsim::FaultRule> rule;
  std::size_t atCall;   // 0: none
  std::string results;  // per call of the sequence: 'S' succeeded, 'F' failed
};
// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failure messages; without it the struct would be shown as raw bytes.
void PrintTo(const PlanCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

// HostTest brings the world that the test body fills, and WithParamInterface adds the table row;
// the mix is needed because TestWithParam alone would not give the host fixture.
class FaultPlanRules : public HostTest, public ::testing::WithParamInterface<PlanCase> {};

// The sequence: A for its alias, B for its alias, A for its model events, B for its model
// events, then A's alias text.
TEST_P(FaultPlanRules, FireOnTheCallsTheyName) {
  const PlanCase& c = GetParam();
  qovsim::PlainNode& a = world->AddThing("A");
  qovsim::PlainNode& b = world->AddThing("B");
  // A rule counts the calls that match it, while AtCall counts all journaled positions. Both have
  // to be in place before the first query, or the expected positions would shift.
  if (c.rule) FaultPlan::Add(*c.rule);
  if (c.atCall != 0) FaultPlan::AtCall(c.atCall, Fault::Fail);

  std::string results;
  const std::pair<qovsim::Node*, const IID*> queries[] = {{&a, &IID_QOVIAlias},
                                                          {&b, &IID_QOVIAlias},
                                                          {&a, &IID_QOVIModelEvents},
                                                          {&b, &IID_QOVIModelEvents}};
  for (const auto& query : queries) {
    void* found = nullptr;
    const HRESULT result = query.first->RootObject()->QueryInterface(*query.second, &found);
    // Success needs both a success code and a pointer, so a fault that only nulled the pointer
    // would show as 'F' too.
    results += SUCCEEDED(result) && found != nullptr ? 'S' : 'F';
    // Gives back the reference that a successful query took. Release takes no position in the
    // journal, which is why the later calls keep the numbers the table uses.
    if (found != nullptr) static_cast<QOVBaseUnknown*>(found)->Release();
  }
  // A's alias is asked through a pointer the test holds no reference on, which the host lends.
  auto* aliasOfA = static_cast<QOVIAlias*>(a.FacetFor(IID_QOVIAlias));
  qovsim::LendOut(aliasOfA);
  const QOVUnicodeString alias = aliasOfA->GetAlias();
  // GetAlias returns text and no result code, so a failed call can be told only by the answer not
  // being "A".
  results += alias == QOVUnicodeString("A") ? 'S' : 'F';

  EXPECT_EQ(results, c.results);
  // Ties the plan's own count to the visible failures: a rule that fired without effect, or a call
  // that failed without a rule, would break the equality. Both sides are cast because the plan's
  // count and std::count have different types.
  EXPECT_EQ(static_cast<std::size_t>(FaultPlan::Fired()),
            static_cast<std::size_t>(std::count(results.begin(), results.end(), 'F')));
  // A call made to fail still takes its place in the journal, so the size is 5 in each row, even
  // where four queries fail.
  EXPECT_EQ(Journal::Size(), 5u);
}

// Builds a plain failure rule. iNth picks one call among those that match the other fields,
// counted from 1; 0 makes the rule fire on each match.
qovsim::FaultRule Rule(const char* iOp, const char* iTarget, const char* iArgs, int iNth) {
  return {iOp, iTarget, iArgs, iNth, Fault::Fail};
}

// In the fixed sequence A is queried at positions 1 and 3 and B at 2 and 4. SecondCallOnOneTarget
// asks for B's second query, so the failure lands at position 4 and gives "SSSFS", though its iNth
// is 2. ArgumentText names the interface asked for and hits positions 3 and 4. AtCall with 2 takes
// the position directly and gives "SFSSS". A change to the sequence means working out each of
// these strings again.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultPlanRules,
    ::testing::Values(
        PlanCase{"NoPlan", std::nullopt, 0, "SSSSS"},
        PlanCase{"FirstMatchingCall", Rule("QueryInterface", "", "", 1), 0, "FSSSS"},
        PlanCase{"ThirdMatchingCallOnly", Rule("QueryInterface", "", "", 3), 0, "SSFSS"},
        PlanCase{"EveryMatchingCall", Rule("QueryInterface", "", "", 0), 0, "FFFFS"},
        PlanCase{"AnyOperation", Rule("", "", "", 5), 0, "SSSSF"},
        PlanCase{"OneTarget", Rule("", "B", "", 0), 0, "SFSFS"},
        PlanCase{"SecondCallOnOneTarget", Rule("QueryInterface", "B", "", 2), 0, "SSSFS"},
        PlanCase{"ArgumentText", Rule("QueryInterface", "", "QOVIModelEvents", 0), 0, "SSFFS"},
        PlanCase{"TargetAndArgument", Rule("", "A", "QOVIAlias", 1), 0, "FSSSS"},
        PlanCase{"OtherOperation", Rule("QOVIAlias::GetAlias", "", "", 1), 0, "SSSSF"},
        PlanCase{"UnknownTarget", Rule("QueryInterface", "Z", "", 0), 0, "SSSSS"},
        PlanCase{"AtCall", std::nullopt, 2, "SFSSS"},
        PlanCase{"AtLastCall", std::nullopt, 5, "SSSSF"}),
    [](const ::testing::TestParamInfo<PlanCase>& iInfo) { return std::string(iInfo.param.name); });

using FaultPlanActions = HostTest;

// Covers the fault in which the call reports success but hands out nothing, the case that catches
// callers who test only the result code.
TEST_F(FaultPlanActions, NullOutSucceedsWithANullPointerAndNoReference) {
  qovsim::RepRef& rep = world->AddRep("Rep");
  qovsim::RepInstance& instance = world->AddRepInstance(rep, "Rep.1");
  auto* facet = static_cast<QOVIPLMNavRepInstance*>(instance.FacetFor(IID_QOVIPLMNavRepInstance));
  // The rule is limited to the first matching call on the instance labelled Rep.1, so the second
  // GetRepReference below can show the normal answer.
  FaultPlan::Add({"QOVIPLMNavRepInstance::GetRepReference", "Rep.1", "", 1, Fault::NullOut});

  QOVBaseUnknown* repRef = nullptr;
  EXPECT_EQ(facet->GetRepReference(repRef), S_OK);
  EXPECT_EQ(repRef, nullptr);
  // Only the world's own reference is counted: the host must not take one for a pointer it did not
  // hand out, since nobody could release it.
  EXPECT_EQ(Ledger::RefCountOf(rep.RootObject()), 1u);
  EXPECT_EQ(FaultPlan::FiredText(),
            "call 1 QOVIPLMNavRepInstance::GetRepReference [Rep.1] made to null out-pointer");

  // The rule fired once: the next call gives the reference again.
  EXPECT_EQ(facet->GetRepReference(repRef), S_OK);
  ASSERT_NE(repRef, nullptr);
  EXPECT_EQ(qovsim::NodeOf(repRef), &rep);
  // One reference is the world's and one was taken for the caller by the second call; the release
  // below brings the count back to 1.
  EXPECT_EQ(Ledger::RefCountOf(rep.RootObject()), 2u);
  repRef->Release();
}

// The same fault on QueryInterface, which also has to answer S_OK with a null pointer and leave
// the count at the world's 1.
TEST_F(FaultPlanActions, NullOutQueryGivesNoReference) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  FaultPlan::Add({"QueryInterface", "Thing", "", 0, Fault::NullOut});
  void* found = nullptr;
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Ledger::RefCountOf(thing.RootObject()), 1u);
}

// A failure leaves the caller's out-parameter as it was; one that hands back gives the object
// referenced all the same, for the caller to release; an out-parameter that was not cleared
// before the call is the caller's fault, recorded.
TEST_F(FaultPlanActions, FailureLeavesTheOutPointerAndHandingBackGivesAReference) {
  qovsim::RepRef& rep = world->AddRep("Rep");
  qovsim::RepInstance& instance = world->AddRepInstance(rep, "Rep.1");
  auto* facet = static_cast<QOVIPLMNavRepInstance*>(instance.FacetFor(IID_QOVIPLMNavRepInstance));
  // Serves only as a recognisable non-null value for the out-parameter; the test takes no
  // reference on it.
  qovsim::PlainNode& stale = world->AddThing("Stale");

  FaultPlan::Add({"QOVIPLMNavRepInstance::GetRepReference", "", "", 1, Fault::Fail});
  // Deliberately not null on entry. That lets the next check show that a failure does not
  // overwrite it, and it also provokes the violation expected after the call.
  QOVBaseUnknown* repRef = stale.RootObject();
  EXPECT_EQ(facet->GetRepReference(repRef), E_FAIL);
  EXPECT_EQ(repRef, stale.RootObject());
  // TakeSince removes what it returns, so this violation does not turn up again in a later check
  // made from the same mark.
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("call 1, QOVIPLMNavRepInstance::GetRepReference: the "
                                    "out-pointer is not null on entry")));

  // The new rule starts its own count when it is added: iNth 1 fires on the very next call,
  // although that is the second GetRepReference of the test.
  FaultPlan::Add({"QOVIPLMNavRepInstance::GetRepReference", "", "", 1, Fault::FailHandBack});
  // Cleared so that the second call does not record another non-null out-pointer, and so that a
  // pointer found afterwards must come from the host.
  repRef = nullptr;
  EXPECT_EQ(facet->GetRepReference(repRef), E_FAIL);
  ASSERT_EQ(qovsim::NodeOf(repRef), &rep);
  // The world's reference plus the one handed back with the failure. A caller that skips the
  // release because the call failed would leave the count at 2.
  EXPECT_EQ(Ledger::RefCountOf(rep.RootObject()), 2u);
  repRef->Release();
  // The text keeps the firings in order, joined by semicolons. The number is the position in the
  // journal, so the second rule reports call 2 even though it fired on its own first match.
  EXPECT_EQ(FaultPlan::FiredText(),
            "call 1 QOVIPLMNavRepInstance::GetRepReference [Rep.1] made to fail; call 2 "
            "QOVIPLMNavRepInstance::GetRepReference [Rep.1] made to fail and hand back");
}

// What the contract gives unreferenced is never handed back by a failure.
TEST_F(FaultPlanActions, HandingBackNeverGivesAnUnreferencedAnswer) {
  // A current state is set so that the null answer below comes from the fault and not from there
  // being no state to give.
  world->SetCurrentState(&world->AddState("Scene"));
  FaultPlan::Add({"QOVUSMMonitor::GetCurrentState", "", "", 1, Fault::FailHandBack});
  QOVIUSMState* state = nullptr;
  // The state would be given without a reference, so a caller that released a handed-back pointer
  // would take one it never had. The fault therefore acts as a plain failure, with the out-pointer
  // left null.
  EXPECT_EQ(QOVUSMMonitor::GetCurrentState(nullptr, state), E_FAIL);
  EXPECT_EQ(state, nullptr);
}

// The n-th non-throwing new gives null, once; the counting goes on.
TEST_F(FaultPlanActions, NthNonThrowingNewGivesNull) {
  // Read as a starting value because the counter may already have moved; the later check compares
  // against the difference only.
  const std::size_t before = FaultPlan::NothrowNews();
  // Arms the second non-throwing new from here on: the first and third allocations below succeed
  // and the second gives null.
  FaultPlan::FailNothrowNew(2);
  int* first = new (std::nothrow) int(1);
  int* second = new (std::nothrow) int(2);
  // The array form goes through the same count as the single-object form, so this is the third
  // allocation and no longer affected.
  int* third = new (std::nothrow) int[3];
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  // The allocation made to fail is counted as well, hence three and not two.
  EXPECT_EQ(FaultPlan::NothrowNews(), before + 3);
  // A failed allocation counts as a fired fault, just as a failed host call does.
  EXPECT_EQ(FaultPlan::Fired(), 1);
  delete first;
  // Memory from the array form needs the array delete. The second pointer is null and needs no
  // release.
  delete[] third;
}

// Two faults are planned, one on each query and one on position 2. Only the first query runs
// before Clear, so one firing is counted and the positional fault is still waiting when the plan
// is emptied.
TEST_F(FaultPlanActions, ClearForgetsRulesAndWhatFired) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  FaultPlan::Add({"QueryInterface", "", "", 0, Fault::Fail});
  FaultPlan::AtCall(2, Fault::Fail);
  void* found = nullptr;
  // A query made to fail answers E_NOINTERFACE, not the E_FAIL that the getters in the tests above
  // return.
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), E_NOINTERFACE);
  EXPECT_EQ(FaultPlan::Fired(), 1);
  FaultPlan::Clear();
  EXPECT_EQ(FaultPlan::Fired(), 0);
  EXPECT_EQ(FaultPlan::FiredText(), "");
  // The second host call of the test, which either planned fault would have hit; its success shows
  // that Clear dropped the waiting one too.
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  static_cast<QOVBaseUnknown*>(found)->Release();
}

// ---------------------------------------------------------------------------------------------
// Call journal
// ---------------------------------------------------------------------------------------------
using CallJournal = HostTest;

// Makes five journaled calls of different kinds and then reads them back as text, as fields,
// filtered by operation and as counts.
TEST_F(CallJournal, RecordsOperationTargetAndArgumentsInOrder) {
  qovsim::Product& root = world->AddProduct("Root");
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  auto* reference = static_cast<QOVIPLMNavReference*>(root.FacetFor(IID_QOVIPLMNavReference));
  auto* enable = static_cast<QOVITPSSetEnable*>(set.FacetFor(IID_QOVITPSSetEnable));

  QOVListPtrQOVIPLMNavEntity children(0);
  // The journal text keeps the two numbers, "1,3", but does not mention the list that is passed.
  reference->ListChildEntities(children, 1, 3);
  enable->SetEnable(0);
  enable->ApplyEnable(0);
  void* found = nullptr;
  root.RootObject()->QueryInterface(IID_QOVIAlias, &found);
  // Releases the queried pointer and adds no journal line, so the total stays at five.
  static_cast<QOVBaseUnknown*>(found)->Release();
  // A free function has no object behind it, so its line carries no bracketed target, only the
  // operation and its argument.
  QOVGetEnv("QOV_KOR_DMU_SLIDE");

  EXPECT_THAT(
      Journal::Lines(),
      ElementsAre("QOVIPLMNavReference::ListChildEntities [Root] 1,3",
                  "QOVITPSSetEnable::SetEnable [Set] 0", "QOVITPSSetEnable::ApplyEnable [Set] 0",
                  "QueryInterface [Root] QOVIAlias", "QOVGetEnv QOV_KOR_DMU_SLIDE"));
  ASSERT_EQ(Journal::Calls().size(), 5u);
  EXPECT_EQ(Journal::Calls()[1].op, "QOVITPSSetEnable::SetEnable");
  EXPECT_EQ(Journal::Calls()[1].target, "Set");
  EXPECT_EQ(Journal::Calls()[1].args, "0");
  EXPECT_EQ(Journal::Calls()[4].target, "");
  // The overload that takes operation names keeps the entries whose operation is listed and drops
  // the other three.
  EXPECT_THAT(
      Journal::Lines({"QOVITPSSetEnable::ApplyEnable", "QueryInterface"}),
      ElementsAre("QOVITPSSetEnable::ApplyEnable [Set] 0", "QueryInterface [Root] QOVIAlias"));
  EXPECT_EQ(Journal::Count("QueryInterface"), 1u);
  EXPECT_EQ(Journal::Count("QOVITPSSetEnable::GetEnable"), 0u);

  // Clearing drops the lines and sets the position count back to zero as well.
  Journal::Clear();
  EXPECT_THAT(Journal::Lines(), IsEmpty());
  EXPECT_EQ(Journal::Size(), 0u);
}

// Switching the journal off stops the recording of lines but not the counting, so a positional
// fault fires on the same call whether or not the journal is kept.
TEST_F(CallJournal, DisabledJournalStillCountsPositionsForTheFaultPlan) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  Journal::SetEnabled(false);
  FaultPlan::AtCall(2, Fault::Fail);
  void* found = nullptr;
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  static_cast<QOVBaseUnknown*>(found)->Release();
  // A failed query leaves the out-parameter as it was, so without this the released pointer would
  // still be in it after the next call.
  found = nullptr;
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), E_NOINTERFACE);
  Journal::SetEnabled(true);
  // The two calls made while it was off are not added afterwards, yet Size reports 2, because Size
  // gives the positions and not the lines.
  EXPECT_THAT(Journal::Lines(), IsEmpty());
  EXPECT_EQ(Journal::Size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Reference ledger
// ---------------------------------------------------------------------------------------------
using ReferenceLedger = HostTest;

// The node is made outside the world with plain new, so only the test's two AddRefs keep it alive
// and no owner would clear it away.
TEST_F(ReferenceLedger, CatchesALeakedObjectAndNamesIt) {
  const Ledger::Checkpoint local = Ledger::Mark();
  auto* lost = new qovsim::PlainNode("Thing", "Lost");
  lost->AddRef();
  lost->AddRef();
  EXPECT_EQ(Ledger::LiveSince(local), 1u);
  EXPECT_FALSE(Ledger::BalancedSince(local));
  EXPECT_THAT(Ledger::TableSince(local), HasSubstr("Thing Lost: 1, 2"));
  // Objects made before the mark are not this checkpoint's business.
  const Ledger::Checkpoint later = Ledger::Mark();
  EXPECT_TRUE(Ledger::BalancedSince(later));

  lost->Release();
  // The count goes from 2 to 0 over these two calls and the node destroys itself with the last, so
  // there is no delete and the pointer must not be used again.
  lost->Release();
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
}

// A new node starts with no references, so a single Release is already one too many. The count
// stays at 0 and the node stays alive instead of being destroyed.
TEST_F(ReferenceLedger, ReleaseOfAnUnreferencedObjectIsRecordedNotDeleted) {
  const Ledger::Checkpoint local = Ledger::Mark();
  auto* lonely = new qovsim::PlainNode("Thing", "Lonely");
  EXPECT_EQ(lonely->Release(), 0u);
  EXPECT_EQ(Ledger::OverReleasesSince(local), 1u);
  EXPECT_EQ(Ledger::LiveSince(local), 1u);
  EXPECT_FALSE(Ledger::BalancedSince(local));
  EXPECT_THAT(Ledger::TableSince(local), HasSubstr("release below zero: Thing Lonely"));
  // Needed because a refused release does not destroy the node; nothing else would free it.
  delete lonely;

  EXPECT_EQ(Ledger::LiveSince(local), 0u);
  // Deleting the node ends its life but leaves the over-release on record. Taking the entry
  // removes it, and the balance is read after that.
  EXPECT_THAT(Ledger::TakeOverReleasesSince(local),
              ElementsAre("release below zero: Thing Lonely"));
  EXPECT_TRUE(Ledger::BalancedSince(local));
  // A violation at the call, with the count it found.
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("Release: the reference count (Lonely) is 0; the contract "
                                    "expects a reference the caller took")));
}

// A reference is given back through the pointer it was taken through: a release through
// another pointer of the same object is recorded at that call.
TEST_F(ReferenceLedger, ReleaseThroughAnotherPointerOfTheObjectIsAViolation) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  void* found = nullptr;
  ASSERT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  // HeldThrough counts the references taken through one particular pointer, whereas RefCountOf
  // gives the total for the object.
  EXPECT_EQ(thing.HeldThrough(found), 1u);
  // The query raised the total to 2, one of them held through the alias pointer. This release goes
  // through a different pointer: it still lowers the total to 1, but leaves the alias pointer's
  // own count at 1 and is recorded as a violation.
  thing.Implementation()->Release();
  EXPECT_EQ(Ledger::RefCountOf(thing.RootObject()), 1u);
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("Release: the pointer released through (Thing) is a pointer "
                                    "that holds no reference; the contract expects the pointer "
                                    "the reference was taken through")));
  // The alias pointer still holds its reference, which the world's destruction does not take.
  EXPECT_EQ(thing.HeldThrough(found), 1u);
  static_cast<QOVIAlias*>(found)->AddRef();
  EXPECT_EQ(thing.HeldThrough(found), 2u);
  // Goes through the pointer that AddRef was called on, so the counts move from 2 back to 1
  // without a violation.
  static_cast<QOVIAlias*>(found)->Release();
  EXPECT_EQ(thing.HeldThrough(found), 1u);
}

// Once the references taken through an interface pointer are given back, the pointer is
// dead: a call on it is a violation at that call, and under AddressSanitizer the pointer's
// memory is poisoned, so that the sanitizer stops there.
TEST_F(ReferenceLedger, CallOnADeadPointerIsCaughtWhereItHappens) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  void* found = nullptr;
  ASSERT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  auto* alias = static_cast<QOVIAlias*>(found);
  EXPECT_STREQ(alias->GetAlias().CastToCharPtr(), "Thing");
  // Gives back the only reference taken through this pointer. The pointer dies here, while the
  // node itself lives on through the world's reference.
  alias->Release();
#if defined(__SANITIZE_ADDRESS__)
  // The death test runs the call in a child process, so the sanitizer's abort does not end this
  // one and the checks below still run.
  EXPECT_DEATH(alias->GetAlias(), "use-after-poison");
#else
  alias->GetAlias();
  // The query was call 1 and the first GetAlias call 2, so the dead call is number 3; the Release
  // between them takes no number.
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("call 3, GetAlias: the interface pointer (Thing) is dead")));
#endif
  // Handed out again by a query, the pointer lives.
  found = nullptr;
  ASSERT_EQ(thing.RootObject()->QueryInterface(IID_QOVIAlias, &found), S_OK);
  // The same address comes back, so an old copy of the pointer becomes usable again too. That is
  // why the call on the dead pointer is checked before this query.
  EXPECT_EQ(found, static_cast<void*>(alias));
  EXPECT_STREQ(alias->GetAlias().CastToCharPtr(), "Thing");
  alias->Release();
}

// The world's own reference is not the caller's: a root that the caller took through a
// getter and gave back is dead to it, though the object lives on. Each call through it, the
// root-class operations and the property's and overload's own included, is a violation at
// that call; the host reaching the root again (to hand it on) makes it live.
struct DeadRootCase {
  const char* name;
  // Runs twice on the same object, first dead and then live, so it must give back any reference it
  // takes.
  std::function<void(QOVBaseUnknown*)> call;
  // Part of the expected violation text: the operation that was called and the label of the object
  // behind the pointer.
  const char* violation;
};
void PrintTo(const DeadRootCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class DeadRoots : public HostTest, public ::testing::WithParamInterface<DeadRootCase> {};

TEST_P(DeadRoots, ACallThroughAReleasedRootIsAViolationWhileTheObjectLives) {
  const DeadRootCase& c = GetParam();
  qovsim::Overload& overload = world->AddState("Scene").OverloadFor(world->AddThing("Thing"));
  overload.Put("uuid-1", 2);
  // The property as a reader gets it: referenced through its root, then given back.
  QOVBaseUnknown* property = nullptr;
  ASSERT_EQ(overload.GetProperty("uuid-1", property, 1), S_OK);
  qovsim::SceneState& other = world->AddState("Other");
  qovsim::PlainNode& thing = world->AddThing("Thing2");
  other.OverloadFor(thing);
  auto* state = static_cast<QOVIUSMState*>(other.FacetFor(IID_QOVIUSMState));
  // The test took no reference on this interface pointer, so it has to be lent before GetOverload
  // is called through it.
  qovsim::LendOut(state);
  QOVUSMOverload* released = nullptr;
  ASSERT_EQ(state->GetOverload(thing.RootObject(), released, 1), S_OK);
  property->Release();
  // With this the test has given back both roots it took through getters. The objects stay alive
  // through their owners, which is the state the cases need.
  released->Release();
  ASSERT_EQ(Ledger::RefCountOf(property), 1u);  // the overload's own reference
  // Shows that the setup broke no rule, so the single violation expected after the call can only
  // come from the call itself.
  EXPECT_THAT(Violations::TakeSince(violations), IsEmpty());

  // The case name decides which pointer is passed: names that begin with "Overload" get the
  // overload, the others the property. A new case named against this rule would have its lambda
  // cast the pointer to the wrong class.
  c.call(std::string(c.name).rfind("Overload", 0) == 0 ? released : property);
  EXPECT_THAT(Violations::TakeSince(violations), ElementsAre(HasSubstr(c.violation)));
  // Reached by the host again, it is live: the same call breaks nothing.
  qovsim::NodeOf(property)->RootObject();
  qovsim::NodeOf(released)->RootObject();
  c.call(std::string(c.name).rfind("Overload", 0) == 0 ? released : property);
  EXPECT_THAT(Violations::TakeSince(violations), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, DeadRoots,
    ::testing::Values(
        DeadRootCase{"QueryInterface",
                     [](QOVBaseUnknown* iRoot) {
                       void* found = nullptr;
                       iRoot->QueryInterface(IID_QOVIAlias, &found);
                       // A query may give nothing, and a reference it does give has to go back,
                       // because the same lambda runs a second time.
                       if (found != nullptr) static_cast<QOVIAlias*>(found)->Release();
                     },
                     "QueryInterface: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"GetImpl", [](QOVBaseUnknown* iRoot) { iRoot->GetImpl(0); },
                     "GetImpl: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"AddRef",
                     [](QOVBaseUnknown* iRoot) {
                       // Only the AddRef is reported. The Release after it breaks nothing, since
                       // by then the pointer holds the reference just taken.
                       iRoot->AddRef();
                       iRoot->Release();
                     },
                     "AddRef: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"SetValue",
                     [](QOVBaseUnknown* iRoot) {
                       // Each of the two runs passes its own newly allocated block, and the lambda
                       // keeps no pointer to it.
                       static_cast<QOVUSMProperty*>(iRoot)->SetValue(::operator new(4), 1);
                     },
                     "SetValue: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"GetValue",
                     [](QOVBaseUnknown* iRoot) {
                       void* value = nullptr;
                       int number = 0;
                       static_cast<QOVUSMProperty*>(iRoot)->GetValue(value, number);
                     },
                     "GetValue: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"SetNameList",
                     [](QOVBaseUnknown* iRoot) {
                       QOVListValQOVUnicodeString names;
                       names.Append("uuid-1");
                       static_cast<QOVUSMProperty*>(iRoot)->SetNameList(names, 1);
                     },
                     "SetNameList: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"GetNameList",
                     [](QOVBaseUnknown* iRoot) {
                       QOVListValQOVUnicodeString names;
                       int number = 0;
                       static_cast<QOVUSMProperty*>(iRoot)->GetNameList(names, number);
                     },
                     "GetNameList: the interface pointer (uuid-1) is dead"},
        DeadRootCase{"OverloadGetProperty",
                     [](QOVBaseUnknown* iRoot) {
                       QOVBaseUnknown* found = nullptr;
                       // Asks for a property that was never put on this overload, so no reference
                       // comes back and there is nothing to release.
                       static_cast<QOVUSMOverload*>(iRoot)->GetProperty("none", found, 1);
                     },
                     "GetProperty: the interface pointer (Other:Thing2) is dead"},
        DeadRootCase{
            "OverloadGetPhysicalObject",
            [](QOVBaseUnknown* iRoot) { static_cast<QOVUSMOverload*>(iRoot)->GetPhysicalObject(); },
            "GetPhysicalObject: the interface pointer (Other:Thing2) is dead"}),
    [](const ::testing::TestParamInfo<DeadRootCase>& iInfo) {
      return std::string(iInfo.param.name);
    });

// One kind of ownership inside the host per case: the world, a state, an overload or a set holds
// the object, and the test tries to release that owner's reference.
struct OwnedCase {
  const char* name;
  // An object that an owner inside the stand-in holds, and its label.
  std::function<QOVBaseUnknown*(qovsim::World&)> pick;
  // Kind and label as the ledger writes them after "release below zero: ".
  const char* entry;
};
void PrintTo(const OwnedCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class OwnedObjects : public HostTest, public ::testing::WithParamInterface<OwnedCase> {};

// A release that takes the owner's reference is recorded; the object stays usable until the
// owner lets go, so the fault cannot turn into a use of freed memory.
TEST_P(OwnedObjects, ReleaseTakingTheOwnersReferenceIsAnOverRelease) {
  const OwnedCase& c = GetParam();
  // Marked before the object is made, so that the checkpoint covers whatever the case creates.
  const Ledger::Checkpoint local = Ledger::Mark();
  QOVBaseUnknown* object = c.pick(*world);
  EXPECT_EQ(Ledger::HeldByOwners(object), 1u);
  EXPECT_EQ(Ledger::RefCountOf(object), 1u);

  // A matched pair first: the count goes to 2 and back to 1, and no over-release may be recorded
  // for it.
  object->AddRef();
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(Ledger::OverReleasesSince(local), 0u);
  object->Release();
  // Each of the two releases would take the owner's reference. Both are refused and recorded, so
  // the count stays at 1 and does not fall below it.
  object->Release();
  EXPECT_EQ(Ledger::OverReleasesSince(local), 2u);
  EXPECT_EQ(Ledger::RefCountOf(object), 1u);
  // Calls into the object after the refused releases, which would read freed memory if one of them
  // had destroyed it.
  EXPECT_STREQ(object->IsA(), qovsim::NodeOf(object)->Kind().c_str());

  EXPECT_THAT(Ledger::TakeOverReleasesSince(local),
              ElementsAre(std::string("release below zero: ") + c.entry,
                          std::string("release below zero: ") + c.entry));
  const std::vector<std::string> found = Violations::TakeSince(violations);
  // Counts only the violations about the reference count, so that other texts recorded for the
  // same releases do not affect the result.
  EXPECT_EQ(std::count_if(found.begin(), found.end(),
                          [](const std::string& iText) {
                            return iText.find("Release: the reference count") != std::string::npos;
                          }),
            2);
}

// The facet case releases through an alias pointer but expects "RepRef Rep": the ledger names the
// object behind the pointer, not the interface. In the set case, index 2 is the list labelled
// Set.listC.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnedObjects,
    ::testing::Values(
        OwnedCase{"HeldByTheWorld",
                  [](qovsim::World& w) { return w.AddThing("Thing").RootObject(); }, "Thing Thing"},
        OwnedCase{"HeldByTheWorldReleasedThroughAFacet",
                  [](qovsim::World& w) -> QOVBaseUnknown* {
                    // Lent: the test calls it without holding a reference.
                    auto* alias = static_cast<QOVIAlias*>(w.AddRep("Rep").FacetFor(IID_QOVIAlias));
                    qovsim::LendOut(alias);
                    return alias;
                  },
                  "RepRef Rep"},
        OwnedCase{"OverloadHeldByItsState",
                  [](qovsim::World& w) -> QOVBaseUnknown* {
                    return &w.AddState("Scene").OverloadFor(w.AddThing("Thing"));
                  },
                  "Overload Scene:Thing"},
        OwnedCase{"PropertyHeldByItsOverload",
                  [](qovsim::World& w) -> QOVBaseUnknown* {
                    return &w.AddState("Scene").OverloadFor(w.AddThing("Thing")).Put("Show", 1);
                  },
                  "Property Show"},
        OwnedCase{
            "MemberListHeldByItsSet",
            [](qovsim::World& w) -> QOVBaseUnknown* { return w.AddSet("Set", "uuid").lists[2]; },
            "MemberList Set.listC"}),
    [](const ::testing::TestParamInfo<OwnedCase>& iInfo) { return std::string(iInfo.param.name); });

// ---------------------------------------------------------------------------------------------
// Reports
// ---------------------------------------------------------------------------------------------
struct ParseCase {
  const char* name;
  std::string raw;
  bool parsed;
  std::string kind, message, file;
  int line;
};
void PrintTo(const ParseCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

// Parsing works on a string alone, so this suite does without the host fixture.
class ReportParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ReportParsing, ReadsTheFieldsOfAFailureReport) {
  const ParseCase& c = GetParam();
  const qovsim::Report report = qovsim::Reports::Parse(c.raw);
  EXPECT_EQ(report.raw, c.raw);
  ASSERT_EQ(report.parsed, c.parsed);
  EXPECT_EQ(report.kind, c.kind);
  EXPECT_EQ(report.message, c.message);
  EXPECT_EQ(report.file, c.file);
  EXPECT_EQ(report.line, c.line);
  // Short form of a parsed report, such as "K/m@C:/src/c.cpp:7"; a text that could not be parsed
  // is given back whole.
  const std::string expected =
      c.parsed ? c.kind + "/" + c.message + "@" + c.file + ":" + std::to_string(c.line) : c.raw;
  EXPECT_EQ(report.Short(), expected);
}

const char* const kToolbox = "QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVTPSUSMToolbox.cpp";

// The kind is kept exactly up to its colon, so "ON POINTER " has a trailing space. Line numbers
// may be padded with blanks or wider than the padding: "  98" reads as 98 and 123456 is taken
// whole. ColonInPath needs the line split off at the last colon, since the path holds one of its
// own. A text without the closing newline or without a line number counts as not parsed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportParsing,
    ::testing::Values(
        ParseCase{"NullHandler",
                  std::string(">> ASSERTION FAILED ON POINTER : NULL handler [File: ") + kToolbox +
                      ":  98].<<\n",
                  true, "ON POINTER ", "NULL handler", kToolbox, 98},
        ParseCase{"EmptyMessage", ">> ASSERTION FAILED BOOL IS FALSE:  [File: a.cpp:1234].<<\n",
                  true, "BOOL IS FALSE", "", "a.cpp", 1234},
        ParseCase{"WideLine", ">> ASSERTION FAILED ON POINTER :  [File: b.cpp:123456].<<\n", true,
                  "ON POINTER ", "", "b.cpp", 123456},
        ParseCase{"ColonInPath", ">> ASSERTION FAILED K: m [File: C:/src/c.cpp:   7].<<\n", true,
                  "K", "m", "C:/src/c.cpp", 7},
        ParseCase{"NoNewline", ">> ASSERTION FAILED K: m [File: a.cpp:   7].<<", false, "", "", "",
                  0},
        ParseCase{"NoLine", ">> ASSERTION FAILED K: m [File: a.cpp:].<<\n", false, "", "", "", 0},
        ParseCase{"PlainText", "the log line of somebody else\n", false, "", "", "", 0},
        ParseCase{"Empty", "", false, "", "", "", 0}),
    [](const ::testing::TestParamInfo<ParseCase>& iInfo) { return std::string(iInfo.param.name); });

using LogSinks = HostTest;

// Sends reports through both log functions, mixed with text that does not parse, and checks that
// the sink used is kept as the abend flag. The abend function returns to its caller here, so the
// test goes on after it.
TEST_F(LogSinks, KeepWhatTheyReceiveInOrderWithTheSink) {
  QOVSysLogError(">> ASSERTION FAILED ON POINTER : NULL handler [File: x.cpp:  12].<<\n");
  QOVSysLogAbend(">> ASSERTION FAILED BOOL IS FALSE:  [File: y.cpp:  34].<<\n");
  QOVSysLogError("free text");
  // A null text is not skipped: it is kept as an empty report, which makes the size 4.
  QOVSysLogError(nullptr);

  ASSERT_EQ(qovsim::Reports::Size(), 4u);
  const auto& all = qovsim::Reports::All();
  EXPECT_FALSE(all[0].abend);
  EXPECT_TRUE(all[1].abend);
  EXPECT_EQ(all[1].Short(), "BOOL IS FALSE/@y.cpp:34");
  // These texts leave out file and line, so tests can compare them without depending on source
  // positions; an unparsed report gives its raw text.
  EXPECT_THAT(ReportTexts(),
              ElementsAre("ON POINTER /NULL handler", "BOOL IS FALSE/", "free text", ""));
  qovsim::Reports::Clear();
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Streams and switches
// ---------------------------------------------------------------------------------------------
TEST(StreamCapture, GivesWhatWasWrittenAndGivesTheStreamBack) {
  // 2 is the descriptor of standard error.
  qovsim::StreamCapture capture(2);
  std::fprintf(stderr, "trace %d\n", 1);
  std::fputs("more", stderr);
  EXPECT_EQ(capture.Stop(), "trace 1\nmore");
  // Stop may be called again; the text was handed out the first time, so the second call gives an
  // empty string.
  EXPECT_EQ(capture.Stop(), "");

  // After Stop the stream is given back: a new capture sees only its own text.
  EXPECT_EQ(CaptureStderr([] { std::fputs("second", stderr); }), "second");
  // Printed without a newline, so the text may still be in the stdio buffer when the lambda ends;
  // the capture has to deliver it all the same.
  EXPECT_EQ(CaptureStdout([] { std::printf("out %s", "put"); }), "out put");
  EXPECT_EQ(CaptureStderr([] {}), "");
}

TEST(StreamCapture, NestedCapturesEachGetTheirOwnText) {
  std::string inner;
  const std::string outer = CaptureStderr([&] {
    std::fputs("a", stderr);
    // The inner capture takes over the stream while the outer one is running and then gives it
    // back to the outer one, not to the real stream. So "b" goes inside, and "a" and "c" both
    // reach the outer text.
    inner = CaptureStderr([] { std::fputs("b", stderr); });
    std::fputs("c", stderr);
  });
  EXPECT_EQ(inner, "b");
  EXPECT_EQ(outer, "ac");
}

TEST(ScopedEnv, SetsOrUnsetsThenRestores) {
  const char* name = "QOV_SIM_TEST_SWITCH";
  // Starts from a known state: the last check expects the outermost guard to put back exactly this
  // absence.
  unsetenv(name);
  {
    qovsim::ScopedEnv on(name, "1");
    EXPECT_STREQ(std::getenv(name), "1");
    {
      // A null value unsets the variable for the scope. At the closing brace the guard puts back
      // the "1" it found, so the guards have to end in the reverse order of their making, as
      // nested blocks ensure.
      qovsim::ScopedEnv off(name, nullptr);
      EXPECT_EQ(std::getenv(name), nullptr);
      EXPECT_EQ(QOVGetEnv(name), nullptr);
    }
    EXPECT_STREQ(std::getenv(name), "1");
    EXPECT_STREQ(QOVGetEnv(name), "1");
    {
      // Set but empty is not the same as unset: the lookup returns a string here, where it
      // returned null in the block above.
      qovsim::ScopedEnv empty(name, "");
      EXPECT_STREQ(QOVGetEnv(name), "");
    }
  }
  EXPECT_EQ(std::getenv(name), nullptr);
}

using Switches = HostTest;

TEST_F(Switches, EnvironmentLookupCanBeMadeToFindNothing) {
  // The variable really is set, so the null answer below can only come from the planned fault.
  qovsim::ScopedEnv on("QOV_KOR_DMU_SLIDE", "1");
  // The variable's name is the journaled argument, so the rule hits lookups of this one only. It
  // fires once, and the second lookup finds the real value again.
  FaultPlan::Add({"QOVGetEnv", "", "QOV_KOR_DMU_SLIDE", 1, Fault::Fail});
  EXPECT_EQ(QOVGetEnv("QOV_KOR_DMU_SLIDE"), nullptr);
  EXPECT_STREQ(QOVGetEnv("QOV_KOR_DMU_SLIDE"), "1");
}

// Each query is journaled; a fault planned on it changes no answer.
TEST_F(Switches, DevelopmentStageIsWhatTheTestSet) {
  EXPECT_EQ(QOVDevelopmentStage(0), 0);
  qovsim::SetDevelopmentStage(1);
  // Would match each query while it is in place, yet the stage is still reported as set. Only a
  // non-zero answer is checked, not a particular number.
  FaultPlan::Add({"QOVDevelopmentStage", "", "", 0, Fault::Fail});
  EXPECT_NE(QOVDevelopmentStage(0), 0);
  FaultPlan::Clear();
  qovsim::SetDevelopmentStage(0);
  EXPECT_EQ(QOVDevelopmentStage(0), 0);
  // The 0 in each line is the argument passed, not the answer, so the three lines are alike
  // although the middle query returned something else. Clearing the fault plan in between left the
  // journal as it was.
  EXPECT_THAT(Journal::Lines(), ElementsAre("QOVDevelopmentStage 0", "QOVDevelopmentStage 0",
                                            "QOVDevelopmentStage 0"));
}

}  // namespace
