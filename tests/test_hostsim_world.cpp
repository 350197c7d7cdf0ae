// The scenario builder and what its objects and services answer: product structure and
// occurrences, annotation sets with their member lists, the stream, loading and filter
// components, overloads and properties, the monitor, and model events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"

namespace {

using qovsim::Journal;
using qovsim::Ledger;
using qovsim::Violations;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The cast is unchecked, so Interface and iIID must name the same interface. The pointer comes
// straight from the node's facet, and no test here releases it. Use it while the node lives and
// leave its reference alone.
template <class Interface>
Interface* As(qovsim::Node& iNode, const IID& iIID) {
  return static_cast<Interface*>(iNode.FacetFor(iIID));
}

// The labels of a pointer list's entries; releases them.
template <class Interface>
std::vector<std::string> TakeLabels(QOVRawCollPV& ioList) {
  // The labels are copied out as strings before the entries are released, so the result stays
  // usable even when a release ends an object.
  std::vector<std::string> labels;
  // The host's pointer lists count from 1, so the last entry is at Size() and the loop includes
  // it. A null entry is allowed and gives the label "null".
  for (int i = 1; i <= ioList.Size(); ++i)
    labels.push_back(qovsim::LabelOf(static_cast<Interface*>(ioList[i])));
  ReleaseEntries<Interface>(ioList);
  return labels;
}

// A product "Root" with two instances "A" and "B" of the product "Sub", which holds one
// representation "Rep" through its representation instance "Rep.1".
class ProductScenario : public HostTest {
 protected:
  // The base SetUp has to run first, because the lines after it already build in world.
  void SetUp() override {
    HostTest::SetUp();
    root = &world->AddProduct("Root");
    sub = &world->AddProduct("Sub");
    rep = &world->AddRep("Rep");
    a = &world->Instantiate(*root, *sub, "A");
    b = &world->Instantiate(*root, *sub, "B");
    // "Rep.1" is added to "Sub" after "A" and "B" were made from it. Both instances still show it
    // later, because the occurrences are built from the products' content at the time of
    // BuildOccurrences.
    repInst = &world->Aggregate(*sub, *rep, "Rep.1");
  }
  qovsim::Product* root = nullptr;
  qovsim::Product* sub = nullptr;
  qovsim::RepRef* rep = nullptr;
  qovsim::Instance* a = nullptr;
  qovsim::Instance* b = nullptr;
  qovsim::RepInstance* repInst = nullptr;
};

// Keeps the order of the input, which the tests compare as well. The pointers are used without a
// null check.
std::vector<std::string> LabelsOf(const std::vector<qovsim::Occurrence*>& iOccurrences) {
  std::vector<std::string> labels;
  for (qovsim::Occurrence* occurrence : iOccurrences) labels.push_back(occurrence->Label());
  return labels;
}

// "Root" gives five occurrences: itself, one for each of "A" and "B", and one "Rep.1" under each
// of those two. The label of an occurrence is the path of instance names below the root, joined
// with slashes.
TEST_F(ProductScenario, OccurrenceTreeFollowsEveryInstanceDownEveryLevel) {
  qovsim::Occurrence& top = world->BuildOccurrences(*root);
  EXPECT_EQ(top.Label(), "Root");
  EXPECT_EQ(top.standsFor, root);
  // An ASSERT and not an EXPECT, since the test goes on to index the second child.
  ASSERT_THAT(LabelsOf(top.children), ElementsAre("Root/A", "Root/B"));
  EXPECT_THAT(LabelsOf(world->OccurrencesOf(sub)), ElementsAre("Root/A", "Root/B"));
  EXPECT_THAT(LabelsOf(world->OccurrencesOf(rep)), ElementsAre("Root/A/Rep.1", "Root/B/Rep.1"));
  EXPECT_THAT(LabelsOf(world->OccurrencesOf(root)), ElementsAre("Root"));
  // Occurrences are looked up by the product or representation they stand for. "Root/A" stands for
  // "Sub", so asking with the instance "A" finds nothing.
  EXPECT_THAT(world->OccurrencesOf(a), IsEmpty());

  // Seen through the host's interfaces: children, and what each occurrence stands for.
  qovsim::Occurrence& second = *top.children[1];
  // This list counts from 1, while the children vector of an occurrence counts from 0: children[1]
  // is the second child above and the first entry below.
  QOVListPtrQOVIPLMNavOccurrence children(0);
  EXPECT_EQ(
      As<QOVIPLMNavOccurrence>(second, IID_QOVIPLMNavOccurrence)->ListChildOccurrences(children),
      S_OK);
  // Stops the test here on an empty or longer list, because the next step reads entry 1.
  ASSERT_EQ(children.Size(), 1);
  QOVBaseUnknown* standsFor = nullptr;
  EXPECT_EQ(static_cast<QOVIPLMNavOccurrence*>(children[1])->GetReference(standsFor), S_OK);
  // TakeLabels releases the entries, so the call through children[1] has to come before it. What
  // standsFor points to has a reference of its own and can still be used afterwards.
  EXPECT_THAT(TakeLabels<QOVIPLMNavOccurrence>(children), ElementsAre("Root/B/Rep.1"));
  EXPECT_EQ(qovsim::NodeOf(standsFor), rep);
  // GetReference handed out a referenced pointer, apart from the list's entries, so it needs its
  // own release.
  standsFor->Release();
}

// "Rep.2" is added to "Root" last, after "A" and "B", and still comes first in the result. The
// order therefore follows the kind of child, not the order of creation.
TEST_F(ProductScenario, RepresentationInstancesOfAProductComeBeforeItsInstances) {
  world->Aggregate(*root, *rep, "Rep.2");
  world->BuildOccurrences(*root);
  EXPECT_THAT(LabelsOf(world->OccurrencesOf(rep)),
              ElementsAre("Root/Rep.2", "Root/A/Rep.1", "Root/B/Rep.1"));
}

// One call of ListChildEntities with its selectors, the product asked and the labels expected
// back, in order.
struct SelectorCase {
  // Becomes the last part of the test's name, so it has to be unique in the suite and made of
  // letters and digits.
  const char* name;
  int selA, selB;
  bool onSub;  // ask "Sub" rather than "Root"
  std::vector<std::string> labels;
};
// GoogleTest finds this function by argument-dependent lookup and prints the case by its name,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const SelectorCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class ChildEntities : public ProductScenario, public ::testing::WithParamInterface<SelectorCase> {};

// The pair 1,1 asks for instances and 1,3 for representation instances. "Root" has only the first
// kind and "Sub" only the second, so the crossed cases give an empty list, still with S_OK.
TEST_P(ChildEntities, SelectorsChooseRepresentationInstancesOrInstances) {
  const SelectorCase& c = GetParam();
  qovsim::Product& product = c.onSub ? *sub : *root;
  QOVListPtrQOVIPLMNavEntity list(0);
  EXPECT_EQ(As<QOVIPLMNavReference>(product, IID_QOVIPLMNavReference)
                ->ListChildEntities(list, c.selA, c.selB),
            S_OK);
  EXPECT_EQ(TakeLabels<QOVIPLMNavEntity>(list), c.labels);
  // Selectors other than the two pairs of the contract are recorded as a violation.
  const bool contractPair = c.selA == 1 && (c.selB == 1 || c.selB == 3);
  // A pair such as 2,3 also returns S_OK and an empty list, so the recorded violation is what
  // tells it apart from a product without such children. Taking the violations removes them, and a
  // later take with the same mark does not see them again.
  EXPECT_EQ(Violations::TakeSince(violations).size(), contractPair ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChildEntities,
                         ::testing::Values(SelectorCase{"RootInstances", 1, 1, false, {"A", "B"}},
                                           SelectorCase{"RootRepInstances", 1, 3, false, {}},
                                           SelectorCase{"SubRepInstances", 1, 3, true, {"Rep.1"}},
                                           SelectorCase{"SubInstances", 1, 1, true, {}},
                                           SelectorCase{"OtherSelectors", 2, 3, true, {}}),
                         [](const ::testing::TestParamInfo<SelectorCase>& iInfo) {
                           // The generator returns the bare case name, which GoogleTest appends
                           // after a slash to the name of the test.
                           return std::string(iInfo.param.name);
                         });

// With occurrenceWay set, a reference refuses to list its children and leaves the list empty. The
// selectors 1,3 are a contract pair, so the refusal comes from the flag and not from the
// arguments.
TEST_F(ProductScenario, OccurrenceWayRefusesChildEntities) {
  sub->occurrenceWay = true;
  rep->occurrenceWay = true;
  // The order of the nodes matters: the journal lines compared after the loop come in the order of
  // the calls.
  for (qovsim::Node* node : std::vector<qovsim::Node*>{sub, rep}) {
    QOVListPtrQOVIPLMNavEntity list(0);
    EXPECT_EQ(
        As<QOVIPLMNavReference>(*node, IID_QOVIPLMNavReference)->ListChildEntities(list, 1, 3),
        E_FAIL)
        << node->Label();
    EXPECT_EQ(list.Size(), 0);
  }
  // A refused call is journaled too. A line is made of interface and method, the label of the
  // object in brackets, then the arguments.
  EXPECT_THAT(Journal::Lines(), ElementsAre("QOVIPLMNavReference::ListChildEntities [Sub] 1,3",
                                            "QOVIPLMNavReference::ListChildEntities [Rep] 1,3"));
}

// Products and representations answer the reference interface alike, but only a product has
// child entities: under each fault, "Sub" lists its representation instance (a null entry for a
// null-out fault, the entry handed back with a failure that hands back), and "Rep" gives none.
TEST_F(ProductScenario, OnlyAProductsReferenceListsChildEntitiesUnderEachFault) {
  // The result applies to "Sub" and "Rep" alike, while subLabels applies to "Sub" alone, because
  // the list of "Rep" is expected empty in all four cases.
  struct Case {
    qovsim::Fault fault;
    HRESULT result;
    std::vector<std::string> subLabels;
  };
  for (const Case& c :
       {Case{qovsim::Fault::None, S_OK, {"Rep.1"}}, Case{qovsim::Fault::Fail, E_FAIL, {}},
        Case{qovsim::Fault::NullOut, S_OK, {"null"}},
        Case{qovsim::Fault::FailHandBack, E_FAIL, {"Rep.1"}}}) {
    // Removes the fault of the previous pass. Without this, the plans would add up and a pass
    // could run under a fault other than its own.
    qovsim::FaultPlan::Clear();
    qovsim::FaultPlan::Add({"QOVIPLMNavReference::ListChildEntities", "", "", 0, c.fault});
    QOVListPtrQOVIPLMNavEntity subList(0);
    QOVListPtrQOVIPLMNavEntity repList(0);
    EXPECT_EQ(
        As<QOVIPLMNavReference>(*sub, IID_QOVIPLMNavReference)->ListChildEntities(subList, 1, 3),
        c.result);
    EXPECT_EQ(
        As<QOVIPLMNavReference>(*rep, IID_QOVIPLMNavReference)->ListChildEntities(repList, 1, 3),
        c.result);
    // In the FailHandBack case the call returns E_FAIL and the list still holds "Rep.1" with a
    // reference on it. TakeLabels gives that back, so a caller has to release the entries whatever
    // the result was.
    EXPECT_EQ(TakeLabels<QOVIPLMNavEntity>(subList), c.subLabels);
    EXPECT_EQ(repList.Size(), 0);
  }
}

TEST_F(ProductScenario, RepresentationListsItsInstancesUnlessTold) {
  // "Loose.1" belongs to the representation but is aggregated in no product. It is listed all the
  // same, after "Rep.1", which was made earlier.
  world->AddRepInstance(*rep, "Loose.1");
  auto* repRef = As<QOVIPLMNavRepReference>(*rep, IID_QOVIPLMNavRepReference);
  QOVListPtrQOVIPLMNavRepInstance list(0);
  EXPECT_EQ(repRef->ListRepInstances(list), S_OK);
  EXPECT_THAT(TakeLabels<QOVIPLMNavRepInstance>(list), ElementsAre("Rep.1", "Loose.1"));

  // With the switch off, the same call on the same interface pointer fails and adds nothing to the
  // list, although both instances still exist.
  rep->listsInstances = false;
  QOVListPtrQOVIPLMNavRepInstance refused(0);
  EXPECT_EQ(repRef->ListRepInstances(refused), E_FAIL);
  EXPECT_EQ(refused.Size(), 0);
}

// An instance answers with the product it was made from, and a representation instance with its
// representation.
TEST_F(ProductScenario, InstancesGiveTheirReferencesReferenced) {
  QOVBaseUnknown* product = nullptr;
  EXPECT_EQ(As<QOVIPLMNavInstance>(*a, IID_QOVIPLMNavInstance)->GetReference(product), S_OK);
  EXPECT_EQ(qovsim::NodeOf(product), sub);
  // The 2 is the one reference the object has by itself plus the one the getter took for the
  // caller. The release on the next line brings it back to 1.
  EXPECT_EQ(Ledger::RefCountOf(product), 2u);
  product->Release();
  QOVBaseUnknown* repRef = nullptr;
  EXPECT_EQ(As<QOVIPLMNavRepInstance>(*repInst, IID_QOVIPLMNavRepInstance)->GetRepReference(repRef),
            S_OK);
  EXPECT_EQ(qovsim::NodeOf(repRef), rep);
  EXPECT_EQ(Ledger::RefCountOf(repRef), 2u);
  repRef->Release();
}

// A navigation getter may give the object through another of its pointers: the caller holds
// that pointer's reference and gives it back through it.
TEST_F(ProductScenario, NavigationCanGiveTheEntityPointerInPlaceOfTheRoot) {
  world->navigationGivesFacets = true;
  // The cast goes to the entity interface first and converts to the base from there. That yields
  // the base pointer inside this facet, whose address differs from that of the root object.
  QOVBaseUnknown* const entity =
      static_cast<QOVIPLMNavEntity*>(sub->FacetFor(IID_QOVIPLMNavEntity));
  QOVBaseUnknown* product = nullptr;
  EXPECT_EQ(As<QOVIPLMNavInstance>(*a, IID_QOVIPLMNavInstance)->GetReference(product), S_OK);
  EXPECT_EQ(product, entity);
  EXPECT_NE(product, sub->RootObject());
  // The addresses differ but the object is the same, so identity has to be asked with IsEqual and
  // not by comparing pointers.
  EXPECT_EQ(product->IsEqual(sub->RootObject()), 1);
  EXPECT_EQ(Ledger::RefCountOf(product), 2u);
  // The count in the ledger is for the whole object, whichever pointer is asked, while HeldThrough
  // counts the references taken through this one pointer.
  EXPECT_EQ(sub->HeldThrough(product), 1u);
  // The release has to go through the pointer that was received. Released through the root
  // instead, the object's total would match but the facet would still show one reference held.
  product->Release();
  EXPECT_EQ(sub->HeldThrough(entity), 0u);
  EXPECT_EQ(Ledger::RefCountOf(sub->RootObject()), 1u);
}

// ---------------------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------------------
class Components : public ProductScenario {
 protected:
  // Sets up the two sites the service tests compare: "Rep.1" has the set stored and "Rep.2" has
  // none. Both are instances of the same representation, so a difference in the answers comes from
  // the stored set.
  void SetUp() override {
    ProductScenario::SetUp();
    set = &world->AddSet("Set", "uuid-set");
    world->StoreSet(*set, *repInst);
    bare = &world->AddRepInstance(*rep, "Rep.2");
  }
  qovsim::LightSet* set = nullptr;
  // The instance without a stored set. A test may give it a loadable one.
  qovsim::RepInstance* bare = nullptr;
};

TEST_F(Components, StreamServiceFindsTheStoredSetWithoutAReference) {
  // The component comes back as an untyped pointer, so the cast that follows must name exactly the
  // interface whose IID was passed.
  void* found = nullptr;
  ASSERT_EQ(QOVInstantiateComponent("QOVETPSStreamUnstreamServices",
                                    IID_QOVITPSStreamUnstreamServices, &found),
            S_OK);
  auto* service = static_cast<QOVITPSStreamUnstreamServices*>(found);
  ASSERT_NE(service, nullptr);
  // The new service has one reference, which belongs to the caller and is given back with Release.
  EXPECT_EQ(Ledger::RefCountOf(qovsim::NodeOf(service)->RootObject()), 1u);

  QOVBaseUnknown* lightSet = nullptr;
  unsigned char isFound = 0;
  EXPECT_EQ(service->FindLightSet(QOVBaseUnknown_var(repInst->RootObject()), lightSet, isFound),
            S_OK);
  EXPECT_EQ(isFound, 1);
  EXPECT_EQ(qovsim::NodeOf(lightSet), set);
  // The count is still 1: FindLightSet hands out the set without taking a reference for the
  // caller, unlike the navigation getters. Releasing lightSet here would take away a reference the
  // caller does not have.
  EXPECT_EQ(Ledger::RefCountOf(set->RootObject()), 1u);
  // The answer is valid while the service lives: a reference taken now keeps it.
  const QOVBaseUnknown_var kept(lightSet);

  // Both outputs are put back to the values they had before the first call, so the second answer
  // cannot be mistaken for the set found earlier.
  lightSet = nullptr;
  isFound = 0;
  // A site without a set is not an error: the call returns S_OK with isFound at 0 and a null
  // pointer. A caller has to test the flag and not just the result.
  EXPECT_EQ(service->FindLightSet(QOVBaseUnknown_var(bare->RootObject()), lightSet, isFound), S_OK);
  EXPECT_EQ(isFound, 0);
  EXPECT_EQ(lightSet, nullptr);
  EXPECT_THAT(Journal::Lines({"QOVITPSStreamUnstreamServices::FindLightSet"}),
              ElementsAre("QOVITPSStreamUnstreamServices::FindLightSet [stream service] Rep.1",
                          "QOVITPSStreamUnstreamServices::FindLightSet [stream service] Rep.2"));
  // The service goes first and the set is used after it, which works because kept took its
  // reference while the service was still alive.
  service->Release();
  void* alias = nullptr;
  EXPECT_EQ(kept->QueryInterface(IID_QOVIAlias, &alias), S_OK);
  // QueryInterface gave a reference of its own, returned here through the pointer it gave. The
  // reference of kept ends with its scope.
  static_cast<QOVIAlias*>(alias)->Release();
}

// A service outlives its last reference as a dead shell: the ledger counts it destroyed, and
// each call through its pointer is a violation at that call, in every build, never a use of
// freed memory; what it hands out then is live for the call only.
TEST_F(Components, ReleasedServiceIsAShellThatNamesEveryCallThroughIt) {
  // The mark is set before the service is made, so the balance checks below cover the service and
  // what it hands out, and not the objects made in SetUp.
  const Ledger::Checkpoint local = Ledger::Mark();
  void* found = nullptr;
  ASSERT_EQ(QOVInstantiateComponent("QOVETPSStreamUnstreamServices",
                                    IID_QOVITPSStreamUnstreamServices, &found),
            S_OK);
  auto* service = static_cast<QOVITPSStreamUnstreamServices*>(found);
  // Release returns the references that remain, here 0, so from this line on the pointer is dead.
  EXPECT_EQ(service->Release(), 0u);
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
  // Two calls are made to show that the violation is recorded at each use and not just at the
  // first one.
  for (int call = 0; call < 2; ++call) {
    QOVBaseUnknown* lightSet = nullptr;
    unsigned char isFound = 0;
    // The dead service still answers with S_OK and the right set, so neither the result nor the
    // output shows the mistake. The recorded violation does.
    EXPECT_EQ(service->FindLightSet(QOVBaseUnknown_var(repInst->RootObject()), lightSet, isFound),
              S_OK);
    EXPECT_EQ(qovsim::NodeOf(lightSet), set);
    const QOVBaseUnknown_var kept(lightSet);  // a reference through what the shell gave
  }
  EXPECT_THAT(
      Violations::TakeSince(violations),
      ElementsAre(HasSubstr("FindLightSet: the interface pointer (stream service) is dead"),
                  HasSubstr("FindLightSet: the interface pointer (stream service) is dead")));
  // The var in the loop releases its reference at the end of each pass. The ledger is therefore
  // balanced again although the dead service handed out the set twice.
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
}

// An answer that nobody took a reference on dies with the service that gave it.
TEST_F(Components, FoundSetDiesWithTheServiceUnlessReferenced) {
  void* found = nullptr;
  ASSERT_EQ(QOVInstantiateComponent("QOVETPSStreamUnstreamServices",
                                    IID_QOVITPSStreamUnstreamServices, &found),
            S_OK);
  auto* service = static_cast<QOVITPSStreamUnstreamServices*>(found);
  QOVBaseUnknown* lightSet = nullptr;
  unsigned char isFound = 0;
  ASSERT_EQ(service->FindLightSet(QOVBaseUnknown_var(repInst->RootObject()), lightSet, isFound),
            S_OK);
  ASSERT_NE(lightSet, nullptr);
  // No reference was taken on lightSet, so this release ends its validity together with the
  // service.
  service->Release();
  void* alias = nullptr;
#if defined(__SANITIZE_ADDRESS__)
  // With AddressSanitizer the use ends the process, so it runs as a death test: the statement is
  // executed in a child process, and the text is matched against that child's error output.
  EXPECT_DEATH(lightSet->QueryInterface(IID_QOVIAlias, &alias), "use-after-poison");
#else
  // Without the sanitizer the call still succeeds, and alias carries a real reference that has to
  // be released. The use of the dead pointer shows up as a violation.
  EXPECT_EQ(lightSet->QueryInterface(IID_QOVIAlias, &alias), S_OK);
  static_cast<QOVIAlias*>(alias)->Release();
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("QueryInterface: the interface pointer (Set) is dead")));
#endif
}

// The two refusals differ in their result: an unknown class name gives E_FAIL, while the known
// name with an interface the service does not have gives E_NOINTERFACE. Both leave the output null
// and record one violation.
TEST_F(Components, OnlyTheStreamServiceIsInstantiatedByName) {
  void* found = nullptr;
  EXPECT_EQ(QOVInstantiateComponent("SomethingElse", IID_QOVITPSStreamUnstreamServices, &found),
            E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(QOVInstantiateComponent("QOVETPSStreamUnstreamServices", IID_QOVITPSLightSet, &found),
            E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("iClassName is \"SomethingElse\"; the contract expects "
                                    "\"QOVETPSStreamUnstreamServices\""),
                          HasSubstr("iIID is QOVITPSLightSet")));
}

TEST_F(Components, LoadingServicesLoadTheSetAndLeaveItFound) {
  qovsim::LightSet& later = world->AddSet("Later", "uuid-later");
  // The set is loadable at this site but not stored there yet. Loading is the step that makes it
  // stored.
  bare->loadableSet = &later;
  void* found = nullptr;
  ASSERT_EQ(QOVTPSInstantiateComponentBase(QOVTPSLightSetServicesComponent, &found), S_OK);
  auto* services = static_cast<QOVITPSLightSetServices*>(found);
  ASSERT_NE(services, nullptr);

  // The output is a smart pointer, which holds a reference to the loaded set and gives it back at
  // the end of the test.
  QOVBaseUnknown_var loaded;
  unsigned char flag = 0;
  // The last three arguments appear in the journal line as "0,1,1", where the test compares them
  // again.
  EXPECT_EQ(services->LoadLightSet(QOVBaseUnknown_var(bare->RootObject()), loaded, flag, 0, 1, 1),
            S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(loaded)), &later);
  // One reference is the set's own and one is held by loaded. Unlike FindLightSet, this call
  // leaves the caller with a reference.
  EXPECT_EQ(Ledger::RefCountOf(loaded), 2u);
  // The load has a lasting effect: the site now has the set in storedSet.
  EXPECT_EQ(bare->storedSet, &later);

  // Nothing to load at a site without any set.
  qovsim::RepInstance& empty = world->AddRepInstance(*rep, "Rep.3");
  QOVBaseUnknown_var none;
  flag = 0;
  // "Rep.3" has neither a stored nor a loadable set. The load fails, leaves the output null and is
  // journaled like the successful one.
  EXPECT_EQ(services->LoadLightSet(QOVBaseUnknown_var(empty.RootObject()), none, flag, 0, 1, 1),
            E_FAIL);
  EXPECT_TRUE(none.IsNull());
  EXPECT_THAT(
      Journal::Lines({"QOVTPSInstantiateComponentBase", "QOVITPSLightSetServices::LoadLightSet"}),
      ElementsAre("QOVTPSInstantiateComponentBase 60",
                  "QOVITPSLightSetServices::LoadLightSet [set loading services] Rep.2 0,1,1",
                  "QOVITPSLightSetServices::LoadLightSet [set loading services] Rep.3 0,1,1"));
  services->Release();

  found = nullptr;
  // 61 is just past the accepted 60. The cast is there to pass a number that is not the
  // component's constant, and the refusal leaves the output null and is recorded.
  EXPECT_EQ(QOVTPSInstantiateComponentBase(static_cast<QOVTPSComponent>(61), &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("iComponent is 61; the contract expects 60")));
}

TEST_F(Components, FilterOfComponent62LeavesOutTheMarkedRepresentations) {
  qovsim::RepRef& hidden = world->AddRep("Hidden");
  // This mark on the node decides the answer of the filter. "Rep", which does not have it, is let
  // through.
  hidden.excludedByFilter = true;
  void* found = nullptr;
  ASSERT_EQ(QOVKORInstantiateComponentBase(QOVKORRepRefFilterComponent, &found), S_OK);
  auto* filter = static_cast<QOVIKORRepRefFilter*>(found);
  ASSERT_NE(filter, nullptr);
  EXPECT_EQ(filter->IsRepRefExcluded(QOVBaseUnknown_var(hidden.RootObject())), 1);
  EXPECT_EQ(filter->IsRepRefExcluded(QOVBaseUnknown_var(rep->RootObject())), 0);
  // A null representation is answered with 0, not excluded, and recorded as a violation. The
  // answer alone does not tell it from an ordinary representation.
  EXPECT_EQ(filter->IsRepRefExcluded(QOVBaseUnknown_var()), 0);
  filter->Release();

  found = nullptr;
  // 60 is the number the loading services accept, but this function expects 62. The two
  // instantiation functions do not share their numbers.
  EXPECT_EQ(QOVKORInstantiateComponentBase(static_cast<QOVKORComponent>(60), &found), E_FAIL);
  EXPECT_EQ(found, nullptr);
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("iRepRef is null; the contract expects a representation"),
                          HasSubstr("iComponent is 60; the contract expects 62")));
}

// ---------------------------------------------------------------------------------------------
// Annotation sets
// ---------------------------------------------------------------------------------------------
using AnnotationSets = HostTest;

TEST_F(AnnotationSets, UuidComesInABufferMadeWithArrayNew) {
  // C3 A9 is the UTF-8 form of one character outside ASCII, so the number of bytes in this text
  // differs from the number of its characters.
  qovsim::LightSet& set = world->AddSet("Set", "uuid-\xC3\xA9");
  qovsim::Annotation& blank = world->AddAnnotation(set, 'A', "Blank", "");
  for (qovsim::LightObjectNode* node : std::vector<qovsim::LightObjectNode*>{&set, &blank}) {
    unsigned short* uuid = nullptr;
    EXPECT_EQ(As<QOVITPSLightObj>(*node, IID_QOVITPSLightObj)->GetUUID(uuid), S_OK);
    ASSERT_NE(uuid, nullptr);
    QOVUnicodeString text;
    text.BuildFromWChar(uuid);
    EXPECT_EQ(text.Wide(), node->uuid);
    // The buffer belongs to the caller and has to be freed with the array form. The comparison
    // stands before this line, while the buffer is still there.
    delete[] uuid;
  }
}

TEST_F(AnnotationSets, AnnotationsGiveTheirSetReferenced) {
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  qovsim::Annotation& note = world->AddAnnotation(set, 'B', "Note", "uuid-note");
  // The set is asked through the same interface as its annotation and answers with itself, so a
  // caller need not know which of the two it holds.
  for (qovsim::LightObjectNode* node : std::vector<qovsim::LightObjectNode*>{&note, &set}) {
    QOVITPSLightSet* found = nullptr;
    EXPECT_EQ(As<QOVITPSLightObj>(*node, IID_QOVITPSLightObj)->GetLightSet(found), S_OK);
    EXPECT_EQ(found, set.SetInterface());
    // The pointer is the set's own interface with one reference added for the caller, which makes
    // 2. The release brings it back to 1 before the next pass.
    EXPECT_EQ(Ledger::RefCountOf(found), 2u);
    found->Release();
  }
}

TEST_F(AnnotationSets, MemberListsGiveTheirEntriesReferenced) {
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  qovsim::Annotation& first = world->AddAnnotation(set, 'A', "First", "u1");
  world->AddAnnotation(set, 'C', "Second", "u2");
  // A null member is accepted and keeps its place in list C, after "Second".
  world->AddMember(set, 'C', nullptr);
  // The lists are lettered A to D, and another letter throws. The count checked below shows that
  // the refused member was not added.
  EXPECT_THROW(world->AddMember(set, 'E', &first), std::invalid_argument);

  auto* members = As<QOVITPSSetMembers>(set, IID_QOVITPSSetMembers);
  unsigned int total = 0;
  EXPECT_EQ(members->GetMemberCount(&total), S_OK);
  // 1 in list A, none in B, 2 in C and none in D. The null member counts like the others.
  EXPECT_EQ(total, 3u);

  const std::vector<std::string> expected[] = {{"First"}, {}, {"Second", "null"}, {}};
  // Pointers to the four getters, in the order of expected and of set.lists, so that one index k
  // selects the getter, the labels and the list that belong together.
  HRESULT(QOVITPSSetMembers::*getters[])
  (QOVITPSMemberList**) = {&QOVITPSSetMembers::GetMemberListA, &QOVITPSSetMembers::GetMemberListB,
                           &QOVITPSSetMembers::GetMemberListC, &QOVITPSSetMembers::GetMemberListD};
  for (int k = 0; k < 4; ++k) {
    QOVITPSMemberList* list = nullptr;
    ASSERT_EQ((members->*getters[k])(&list), S_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(qovsim::NodeOf(list), set.lists[k]);
    EXPECT_EQ(Ledger::RefCountOf(set.lists[k]), 2u);
    unsigned int count = 0;
    EXPECT_EQ(list->GetCount(&count), S_OK);
    std::vector<std::string> labels;
    // These member lists count from 0, unlike the QOVList types elsewhere in the tests, which
    // count from 1.
    for (unsigned int i = 0; i < count; ++i) {
      IUnknown* item = nullptr;
      // A null entry is a valid answer: S_OK with item left null. The code below therefore tests
      // the pointer and not the result.
      EXPECT_EQ(list->GetItem(i, &item), S_OK);
      qovsim::Node* node = qovsim::NodeOf(item);
      labels.push_back(node != nullptr ? node->Label() : "null");
      if (node != nullptr) {
        EXPECT_EQ(Ledger::RefCountOf(node->RootObject()), 2u);
      }
      if (item != nullptr) item->Release();
    }
    EXPECT_EQ(labels, expected[k]) << "list " << k;
    IUnknown* beyond = nullptr;
    // The index equal to count is the first one past the end: 2 for list C, and 0 for the empty
    // lists B and D. It is refused with E_INVALIDARG and a null output.
    EXPECT_EQ(list->GetItem(count, &beyond), E_INVALIDARG);
    EXPECT_EQ(beyond, nullptr);
    // Taken inside the loop, so each pass finds just the violation it caused itself. The message
    // contains that pass's own count.
    EXPECT_THAT(Violations::TakeSince(violations),
                ElementsAre(HasSubstr("iIndex is " + std::to_string(count) +
                                      "; the contract expects an index from 0 to count - 1")));
    list->Release();
  }
}

// ---------------------------------------------------------------------------------------------
// Scene states
// ---------------------------------------------------------------------------------------------
using SceneStates = HostTest;

TEST_F(SceneStates, PropertiesAreCreatedInMode0AndOnlyFoundInMode1) {
  qovsim::Overload& overload = world->AddState("Scene").OverloadFor(world->AddThing("Thing"));
  QOVBaseUnknown* property = nullptr;
  // In mode 1 a missing property is a failure and is not created, as the count of 0 shows.
  EXPECT_EQ(overload.GetProperty("Show", property, 1), E_FAIL);
  EXPECT_EQ(property, nullptr);
  EXPECT_EQ(overload.PropertyCount(), 0u);

  EXPECT_EQ(overload.GetProperty("Show", property, 0), S_OK);
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(property, overload.Find("Show"));
  // One reference is kept by the overload and one is the caller's. After the release the property
  // lives on in the overload, where the next lookup finds it.
  EXPECT_EQ(Ledger::RefCountOf(property), 2u);
  property->Release();

  QOVBaseUnknown* again = nullptr;
  // The same call that failed at the start now succeeds, because mode 0 has created the property.
  // It gives the same object, and the count stays at 1.
  EXPECT_EQ(overload.GetProperty("Show", again, 1), S_OK);
  EXPECT_EQ(again, overload.Find("Show"));
  again->Release();
  EXPECT_EQ(overload.PropertyCount(), 1u);
}

TEST_F(SceneStates, PropertyKeepsItsValueBufferAndNameList) {
  qovsim::Property& property =
      world->AddState("Scene").OverloadFor(world->AddThing("Thing")).Put("Show", 3);
  EXPECT_EQ(property.Code(), 3);
  // Allocated with the scalar operator new, and not freed in this test: SetValue passes the buffer
  // to the property.
  auto* code = static_cast<int32_t*>(::operator new(sizeof(int32_t)));
  *code = 5;
  EXPECT_EQ(property.SetValue(code, 1), S_OK);
  void* value = nullptr;
  int number = 0;
  EXPECT_EQ(property.GetValue(value, number), S_OK);
  // GetValue gives the property's own buffer and not a copy. A caller may read it but must not
  // free it.
  EXPECT_EQ(value, code);
  EXPECT_EQ(number, 1);
  QOVListValQOVUnicodeString names;
  EXPECT_EQ(property.GetNameList(names, number), S_OK);
  ASSERT_EQ(names.Size(), 1);
  EXPECT_STREQ(names[1].CastToCharPtr(), "Show");
  // The value 3 given through Put leaves no such line, so the journal shows the SetValue call
  // alone.
  EXPECT_THAT(Journal::Lines({"QOVUSMProperty::SetValue"}),
              ElementsAre("QOVUSMProperty::SetValue [Show] code=5 n=1"));
}

// Each buffer that passes between the host and its caller has an owner: the UUID text is the
// caller's, freed with array delete before its call ends; the value buffer is the property's.
// The stand-in sees every free (the test programs' allocation hook shows it), so a free by the
// wrong party or of the wrong form is a violation, not a crash nor a sanitizer's finding.
struct BufferCase {
  const char* name;
  // Does the allocating and freeing under test. It gets an annotation whose UUID it can fetch and
  // a property that already has a value.
  std::function<void(qovsim::Annotation&, qovsim::Property&)> act;
  const char* violation;  // empty: none
};
void PrintTo(const BufferCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class BufferOwners : public HostTest, public ::testing::WithParamInterface<BufferCase> {};

// The caller of this helper owns the returned buffer and has to free it with delete[], apart from
// the cases that do otherwise on purpose.
unsigned short* UuidOf(qovsim::Annotation& iNote) {
  unsigned short* uuid = nullptr;
  As<QOVITPSLightObj>(iNote, IID_QOVITPSLightObj)->GetUUID(uuid);
  return uuid;
}

TEST_P(BufferOwners, AFreeByTheWrongPartyOrOfTheWrongFormIsAViolation) {
  const BufferCase& c = GetParam();
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  qovsim::Annotation& note = world->AddAnnotation(set, 'A', "Note", "uuid-note");
  qovsim::Property& property =
      world->AddState("Scene").OverloadFor(world->AddThing("Thing")).Put("uuid-note", 3);
  c.act(note, property);
  // A buffer that was not freed shows up at the end of the call, so this has to come before the
  // violations are taken. The case "UuidLeftUnfreed" depends on it.
  qovsim::Buffers::EndOfCall();
  // Ending the call settles all the open buffers, including the one left unfreed, so that nothing
  // is carried over into a later test.
  EXPECT_EQ(qovsim::Buffers::Outstanding(), 0u);
  const std::vector<std::string> found = Violations::TakeSince(violations);
  if (*c.violation == 0)
    EXPECT_THAT(found, IsEmpty());
  else
    EXPECT_THAT(found, ElementsAre(HasSubstr(c.violation)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BufferOwners,
    ::testing::Values(
        BufferCase{"UuidFreedWithArrayDelete",
                   [](qovsim::Annotation& iNote, qovsim::Property&) { delete[] UuidOf(iNote); },
                   ""},
        BufferCase{
            "UuidFreedWithScalarDelete",
            [](qovsim::Annotation& iNote, qovsim::Property&) { ::operator delete(UuidOf(iNote)); },
            "call 1, operator delete: the buffer QOVITPSLightObj::GetUUID gave (Note) is "
            "freed with scalar delete; the contract expects array delete"},
        BufferCase{"UuidFreedTwice",
                   [](qovsim::Annotation& iNote, qovsim::Property&) {
                     unsigned short* uuid = UuidOf(iNote);
                     // The same pointer, kept where the compiler does not follow it.
                     unsigned short* volatile again = uuid;
                     delete[] uuid;
                     delete[] again;
                   },
                   "call 1, operator delete: the buffer QOVITPSLightObj::GetUUID gave (Note) is "
                   "freed a second time; the contract expects freed once, by the caller"},
        BufferCase{"UuidLeftUnfreed",
                   [](qovsim::Annotation& iNote, qovsim::Property&) { UuidOf(iNote); },
                   "call 1, QOVITPSLightObj::GetUUID: the buffer it gave (Note) is not freed at "
                   "the end of the call; the contract expects freed by the caller with array "
                   "delete"},
        BufferCase{"ValueFreedByAReader",
                   [](qovsim::Annotation&, qovsim::Property& ioProperty) {
                     void* value = nullptr;
                     int number = 0;
                     ioProperty.GetValue(value, number);
                     ::operator delete(value);
                     // Left to the property: it still reads its code.
                     EXPECT_EQ(ioProperty.Code(), 3);
                   },
                   "operator delete: the buffer the object keeps (uuid-note), taken by "
                   "QOVUSMProperty::SetValue is freed by a caller while the object keeps it"},
        BufferCase{"ValueFreedByItsWriterOnceGiven",
                   [](qovsim::Annotation&, qovsim::Property& ioProperty) {
                     void* value = ::operator new(sizeof(int32_t));
                     *static_cast<int32_t*>(value) = 2;
                     // From here on the buffer is the property's, although the caller allocated
                     // it. The same free one line earlier would have been the caller's right.
                     ioProperty.SetValue(value, 1);
                     ::operator delete(value);
                   },
                   "freed by a caller while the object keeps it"},
        BufferCase{"ValueTakenAwayByTheHost",
                   [](qovsim::Annotation&, qovsim::Property& ioProperty) {
                     ::operator delete(ioProperty.value);
                     // Clearing the field leaves the property without a pointer to the freed
                     // buffer, and this case expects no violation.
                     ioProperty.value = nullptr;
                   },
                   ""}),
    NameOf());

// Values the contract fixes for the caller, each passed otherwise once: a violation at that
// call, named.
struct ArgumentCase {
  const char* name;
  // Gets an empty world and builds what it needs there, so the cases do not depend on one another.
  std::function<void(qovsim::World&)> call;
  // Part of the message of the one violation the case causes. The test accepts exactly one, so a
  // case must be correct in all other respects.
  const char* violation;
};
void PrintTo(const ArgumentCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class CallerArguments : public HostTest, public ::testing::WithParamInterface<ArgumentCase> {};

TEST_P(CallerArguments, AValueTheContractFixesPassedOtherwiseIsAViolation) {
  GetParam().call(*world);
  // Ends the call before the violations are taken, so that anything reported at the end of a call
  // counts too and would break the match on a single entry.
  qovsim::Buffers::EndOfCall();
  EXPECT_THAT(Violations::TakeSince(violations), ElementsAre(HasSubstr(GetParam().violation)));
}

namespace {
// Writes the given names to a property called "uuid-1". The number passed with them stays 1 even
// when there are two names, so the list itself is what the cases vary.
void WriteNames(qovsim::World& ioWorld, const std::vector<const char*>& iNames) {
  qovsim::Property& property =
      ioWorld.AddState("Scene").OverloadFor(ioWorld.AddThing("Thing")).Put("uuid-1", 2);
  QOVListValQOVUnicodeString names;
  for (const char* name : iNames) names.Append(name);
  property.SetNameList(names, 1);
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, CallerArguments,
    ::testing::Values(
        ArgumentCase{"NameListOfAnotherName",
                     [](qovsim::World& ioWorld) { WriteNames(ioWorld, {"uuid-2"}); },
                     "QOVUSMProperty::SetNameList: iNames is a list of 1 entries: \"uuid-2\"; the "
                     "contract expects one entry, the property's name \"uuid-1\""},
        ArgumentCase{"NameListOfTwoNames",
                     [](qovsim::World& ioWorld) {
                       // Both entries have the right name, so the number of entries is the one
                       // thing wrong here.
                       WriteNames(ioWorld, {"uuid-1", "uuid-1"});
                     },
                     "iNames is a list of 2 entries; the contract expects one entry"},
        ArgumentCase{"ShowNotZeroOnEntry",
                     [](qovsim::World&) {
                       QOVVisPropertiesValues values;
                       values.FillShow(QOVShowAttributShow);
                       // NoShow has the value 1, as the message shows. The output must be 0 on
                       // entry, so starting from this constant is already the violation, whatever
                       // GetShow then writes.
                       QOVShowAttribut show = QOVShowAttributNoShow;
                       values.GetShow(show);
                     },
                     "QOVVisPropertiesValues::GetShow: oShow is 1; the contract expects 0"},
        ArgumentCase{"EnableNotZeroOnEntry",
                     [](qovsim::World& ioWorld) {
                       unsigned char enable = 1;
                       As<QOVITPSSetEnable>(ioWorld.AddSet("Set", "uuid-set"), IID_QOVITPSSetEnable)
                           ->GetEnable(enable);
                     },
                     "QOVITPSSetEnable::GetEnable: oEnable is 1; the contract expects 0"},
        ArgumentCase{"VisuNotZeroOnEntry",
                     [](qovsim::World& ioWorld) {
                       unsigned char visu = 1;
                       auto* facet = As<QOVIKORSetVisuForDisplay>(ioWorld.AddSet("Set", "uuid-set"),
                                                                  IID_QOVIKORSetVisuForDisplay);
                       // Lends the facet for the call under way before it is used. The loan ends
                       // at EndOfCall, which the test body runs after the case.
                       qovsim::LendOut(facet);
                       facet->GetVisuForDisplay(visu);
                     },
                     "QOVIKORSetVisuForDisplay::GetVisuForDisplay: oVisu is 1; the contract "
                     "expects 0"},
        ArgumentCase{"EnableOfTwo",
                     [](qovsim::World& ioWorld) {
                       // 2 fits in the unsigned char of the parameter, so the compiler accepts it
                       // and the check has to happen at run time.
                       As<QOVITPSSetEnable>(ioWorld.AddSet("Set", "uuid-set"), IID_QOVITPSSetEnable)
                           ->SetEnable(2);
                     },
                     "QOVITPSSetEnable::SetEnable: iEnable is 2; the contract expects 0 or 1, a "
                     "flag"},
        ArgumentCase{"VisuOfTwo",
                     [](qovsim::World& ioWorld) {
                       auto* facet = As<QOVIKORSetVisuForDisplay>(ioWorld.AddSet("Set", "uuid-set"),
                                                                  IID_QOVIKORSetVisuForDisplay);
                       qovsim::LendOut(facet);
                       facet->SetVisuForDisplay(2);
                     },
                     "QOVIKORSetVisuForDisplay::SetVisuForDisplay: iVisu is 2; the contract "
                     "expects 0 or 1, a flag"},
        // A value buffer shorter than its codes is refused, and never read.
        ArgumentCase{
            "ValueBufferShorterThanItsCode",
            [](qovsim::World& ioWorld) {
              qovsim::Property& property =
                  ioWorld.AddState("Scene").OverloadFor(ioWorld.AddThing("Thing")).Put("uuid-1", 2);
              // One code needs 4 bytes and the buffer has 2, so the value is refused. The check on
              // the next line shows that the earlier code 2 is still in place.
              EXPECT_EQ(property.SetValue(::operator new(2), 1), E_FAIL);
              EXPECT_EQ(property.Code(), 2);
            },
            "QOVUSMProperty::SetValue: the value buffer (uuid-1) is 2 bytes long; the "
            "contract expects 4 bytes long, 4 for each of its iNumber (1) codes"},
        ArgumentCase{
            "ValueBufferShorterThanItsTwoCodes",
            [](qovsim::World& ioWorld) {
              qovsim::Property& property =
                  ioWorld.AddState("Scene").OverloadFor(ioWorld.AddThing("Thing")).Put("uuid-1", 2);
              // 4 bytes would do for one code, but iNumber is 2 and the need is 2 times 4, so 8.
              // The length is checked against the number passed and not against a single code.
              property.SetValue(::operator new(4), 2);
            },
            "the value buffer (uuid-1) is 4 bytes long; the contract expects 8 bytes"},
        ArgumentCase{"OccurrenceWayListNotEmpty",
                     [](qovsim::World& ioWorld) {
                       qovsim::Product& product = ioWorld.AddProduct("Root");
                       product.occurrenceWay = true;
                       auto* reference = As<QOVIPLMNavReference>(product, IID_QOVIPLMNavReference);
                       qovsim::LendOut(reference);
                       QOVListPtrQOVIPLMNavEntity list(0);
                       // A null entry is enough to make the list non-empty, since its size is then
                       // 1. The selectors 1,3 below are a contract pair and add no second
                       // violation.
                       list.Append(nullptr);
                       reference->ListChildEntities(list, 1, 3);
                     },
                     "QOVIPLMNavReference::ListChildEntities: oList is a list of 1 entries"},
        ArgumentCase{"QueryWithoutAPlaceForThePointer",
                     [](qovsim::World& ioWorld) {
                       ioWorld.AddThing("Thing").RootObject()->QueryInterface(IID_QOVIAlias,
                                                                              nullptr);
                     },
                     "QueryInterface: oObject is null; the contract expects the place of the "
                     "interface pointer"},
        ArgumentCase{"EnumeratedObjectNull",
                     [](qovsim::World&) { QOVUSMObject().SetObject(nullptr); },
                     "QOVUSMObject::SetObject: iObject is null; the contract expects a "
                     "representation reference"},
        ArgumentCase{"EnumeratedObjectNotARepresentation",
                     [](qovsim::World& ioWorld) {
                       // A product is a real object of the world but of the wrong kind, so this
                       // case goes beyond the null check of the one before it.
                       QOVUSMObject().SetObject(ioWorld.AddProduct("Root").RootObject());
                     },
                     "QOVUSMObject::SetObject: iObject is Root; the contract expects a "
                     "representation reference"},
        ArgumentCase{"NotificationNotDestroyed",
                     [](qovsim::World& ioWorld) {
                       qovsim::PlainNode& thing = ioWorld.AddThing("Thing");
                       // Still alive at the end of the call.
                       auto kept = std::make_unique<QOVModify>(thing.Implementation(),
                                                               QOVBaseUnknown::ClassId(), 1);
                       // The call is ended here while kept still holds the notification, which is
                       // what records the violation.
                       qovsim::Buffers::EndOfCall();
                       // Destroyed before the test body ends the call once more. Otherwise that
                       // second end would find the notification alive again.
                       kept.reset();
                     },
                     "QOVModify::~QOVModify: the notifications built is 1 not destroyed"}),
    NameOf());

TEST_F(SceneStates, StateGivesOverloadsReferencedAndTheMonitorGivesTheStateUnreferenced) {
  qovsim::SceneState& state = world->AddState("Scene");
  qovsim::PlainNode& thing = world->AddThing("Thing");
  QOVIUSMState* current = nullptr;
  // No state is current in a new world, so the monitor fails and leaves the output null.
  EXPECT_EQ(QOVUSMMonitor::GetCurrentState(nullptr, current), E_FAIL);
  EXPECT_EQ(current, nullptr);

  world->SetCurrentState(&state);
  EXPECT_EQ(QOVUSMMonitor::GetCurrentState(nullptr, current), S_OK);
  ASSERT_EQ(current, state.FacetFor(IID_QOVIUSMState));
  // The count stays at 1: the monitor took no reference for the caller, so current must not be
  // released.
  EXPECT_EQ(Ledger::RefCountOf(state.RootObject()), 1u);

  QOVUSMOverload* overload = nullptr;
  // In mode 1 a missing overload is a failure, and nothing is created.
  EXPECT_EQ(current->GetOverload(thing.RootObject(), overload, 1), E_FAIL);
  EXPECT_EQ(overload, nullptr);
  EXPECT_EQ(current->GetOverload(thing.RootObject(), overload, 0), S_OK);
  ASSERT_EQ(overload, state.Find(&thing));
  // One reference is the state's and one is the caller's, given back with the release below.
  EXPECT_EQ(Ledger::RefCountOf(overload), 2u);
  EXPECT_TRUE(overload->GetPhysicalObject() == QOVBaseUnknown_var(thing.RootObject()));
  overload->Release();
  // Mode 0 creates; a caller of this contract always asks for the existing overload.
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("GetOverload: iMode is 0; the contract expects 1")));
}

// The state the monitor gives is lent for the call under way: kept past its end and used, it is
// a violation at that use; asked for again, it is lent again.
TEST_F(SceneStates, TheMonitorsStateIsLentForTheCallOnly) {
  qovsim::SceneState& state = world->AddState("Scene");
  qovsim::PlainNode& thing = world->AddThing("Thing");
  world->SetCurrentState(&state);
  QOVIUSMState* current = nullptr;
  ASSERT_EQ(QOVUSMMonitor::GetCurrentState(nullptr, current), S_OK);
  QOVUSMOverload* overload = nullptr;
  // "Thing" has no overload, so the call fails as it should. What matters here is that no
  // violation comes with it, since the pointer is still on loan.
  EXPECT_EQ(current->GetOverload(thing.RootObject(), overload, 1), E_FAIL);
  EXPECT_THAT(Violations::TakeSince(violations), ElementsAre());
  // Ends the call and with it the loan of the state, although the state itself lives on in the
  // world.
  qovsim::Buffers::EndOfCall();

  // The result is the same E_FAIL as before the end of the call. The recorded violation is the one
  // difference.
  EXPECT_EQ(current->GetOverload(thing.RootObject(), overload, 1), E_FAIL);
  EXPECT_THAT(Violations::TakeSince(violations),
              ElementsAre(HasSubstr("GetOverload: the interface pointer (Scene) is dead")));
  // Asking the monitor once more starts a new loan, so the same request passes without a
  // violation. A caller should fetch the state in each call and not store it.
  QOVIUSMState* again = nullptr;
  ASSERT_EQ(QOVUSMMonitor::GetCurrentState(nullptr, again), S_OK);
  EXPECT_EQ(again->GetOverload(thing.RootObject(), overload, 1), E_FAIL);
  EXPECT_THAT(Violations::TakeSince(violations), ElementsAre());
}

// ---------------------------------------------------------------------------------------------
// Model events
// ---------------------------------------------------------------------------------------------
using ModelEvents = HostTest;

TEST_F(ModelEvents, DispatchIsRecordedInTheWorld) {
  qovsim::PlainNode& thing = world->AddThing("Thing");
  qovsim::LightSet& set = world->AddSet("Set", "uuid-set");
  void* found = nullptr;
  ASSERT_EQ(thing.RootObject()->QueryInterface(IID_QOVIModelEvents, &found), S_OK);
  auto* events = static_cast<QOVIModelEvents*>(found);

  // Built from the object's implementation, the base class id and the flag 1, the three values the
  // contract fixes. This one serves as the correct case.
  QOVModify changed(thing.Implementation(), QOVBaseUnknown::ClassId(), 1);
  EXPECT_EQ(events->Dispatch(changed), S_OK);
  EXPECT_TRUE(Violations::NoneSince(violations)) << Violations::TextSince(violations);

  // Each departure from the notification the contract fixes is recorded where it happens.
  QOVModify other(nullptr, IID_QOVIAlias, 0);
  // Dispatch returns S_OK and records the notification even when its object is null, so the result
  // does not show the mistake.
  EXPECT_EQ(events->Dispatch(other), S_OK);
  // Nothing is wrong with this notification when it is built. It becomes wrong when the model
  // events of "Thing" dispatch it, so it gives one violation and that at Dispatch.
  QOVModify wrongObject(set.RootObject(), QOVBaseUnknown::ClassId(), 1);
  EXPECT_EQ(events->Dispatch(wrongObject), S_OK);
  events->Release();
  // Five violations in the order they arose: three from building the second notification, one from
  // dispatching it and one from dispatching the third.
  EXPECT_THAT(
      Violations::TakeSince(violations),
      ElementsAre(HasSubstr("QOVModify::QOVModify: iObject is null"),
                  HasSubstr("QOVModify::QOVModify: iId is QOVIAlias; the contract expects "
                            "QOVBaseUnknown::ClassId()"),
                  HasSubstr("QOVModify::QOVModify: iFlag is 0; the contract expects 1"),
                  HasSubstr("Dispatch: the notification's object is null; the contract expects "
                            "GetImpl(0) of the object whose model events dispatch it (Thing)"),
                  HasSubstr("Dispatch: the notification's object is Set; the contract")));

  // The faulty notifications are kept as well, with a null object shown as "null". The ASSERT
  // guards the indexing below.
  ASSERT_EQ(world->Notifications().size(), 3u);
  const qovsim::Notification& first = world->Notifications()[0];
  EXPECT_EQ(first.target, "Thing");
  EXPECT_EQ(first.object, "Thing");
  EXPECT_TRUE(first.idIsBaseUnknown);
  EXPECT_EQ(first.flag, 1);
  EXPECT_EQ(world->Notifications()[1].object, "null");
  EXPECT_FALSE(world->Notifications()[1].idIsBaseUnknown);
  EXPECT_THAT(Journal::Lines({"QOVIModelEvents::Dispatch"}),
              ElementsAre("QOVIModelEvents::Dispatch [Thing] Thing flag=1",
                          "QOVIModelEvents::Dispatch [Thing] null flag=0",
                          "QOVIModelEvents::Dispatch [Thing] Set flag=1"));
}

}  // namespace
