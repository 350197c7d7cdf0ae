// The stand-in's dictionary and its TIE and BOA shells, driven by extensions written here the
// way a module writes them: an implementation class on the root class, a TIE class on a host
// interface that forwards to it, a BOA class that implements its interface itself, each
// entered with a registration object whose life is the test's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "support/QOVTestSupport.h"

namespace {

using qovsim::Dictionary;
using qovsim::Journal;
using qovsim::Ledger;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------------------------------------
// A TIE extension of representation references on the enumerator interface
// ---------------------------------------------------------------------------------------------
class SimTestEnumImpl : public QOVBaseUnknown {
 public:
  // Constructor and destructor keep s_Live equal to the number of implementations in existence, so
  // a test can tell a destroyed implementation from one that was merely released.
  SimTestEnumImpl() { ++s_Live; }
  ~SimTestEnumImpl() override { --s_Live; }
  QOVMetaClass* GetMetaObject() const override { return MetaObject(); }
  const char* IsA() const override { return "SimTestEnumImpl"; }

  // Stands in for real work: it notes what it was called with and answers S_FALSE with a null
  // iterator. S_FALSE differs from the E_UNEXPECTED that the TIE gives without an implementation,
  // so the result shows whether the call got through.
  HRESULT CreateIterator(QOVBaseUnknown* iContext, QOVUSMObjIterator*& oIterator) {
    seenContext = iContext;
    // Read before during runs, because a nested call through the same TIE class changes the
    // current implementation while it lasts.
    seenCurrent = qovsim::CurrentTieImplementation();
    if (during) during();
    oIterator = nullptr;
    return S_FALSE;
  }

  // Retrieved at the first call and kept in a function static. The late type BSMReference is what
  // links this extension to representation references, and the base is the root class, as the
  // contract expects of a late-type extension.
  static QOVMetaClass* MetaObject() {
    static QOVMetaClass* meta =
        fct_RetrieveMetaObject("SimTestEnumImpl", QOVLateTypeExtension,
                               QOVBaseUnknown::MetaObject(), "BSMReference", "SimTests", 32);
    return meta;
  }
  // The factory that Tie_Construct receives. It gives null instead of throwing when the allocation
  // fails, which leaves a TIE without an implementation. The new object starts without a
  // reference, so whoever takes it must add one.
  static QOVBaseUnknown* CreateInstance() { return new (std::nothrow) SimTestEnumImpl(); }

  static int s_Live;
  QOVBaseUnknown* seenContext = nullptr;
  QOVBaseUnknown* seenCurrent = nullptr;
  std::function<void()> during;  // run within the call, e.g. a nested call
};
int SimTestEnumImpl::s_Live = 0;

// The TIE is the object a caller holds. Its count, its implementation and its extended object are
// fields of the root class, and the Tie_ functions work on them through their addresses. Callers
// reach SimTestEnumImpl only through CreateIterator, while reference counting and queries go to
// the runtime.
class TIESimTestEnum : public QOVIUSMEnumerator {
 public:
  HRESULT QueryInterface(const IID& iIID, void** oObject) override {
    return Tie_Query(this, m_Impl, m_Extended, InterfaceClass(), 1, iIID, oObject);
  }
  // The address passed must be that of this TIE's own m_RefCount, and the kind must be that of the
  // interface class. The runtime records a violation for another place or another kind, as the
  // TieCalls cases show.
  ULONG AddRef() override { return Tie_AddRef(m_Impl, QOVTIEInterfaceClass, &m_RefCount); }
  ULONG Release() override {
    // Tie_Release reports through remove whether the object has to go, since the runtime does not
    // delete it. The flag starts at 0, so a release that leaves it alone deletes nothing.
    int remove = 0;
    const ULONG left = Tie_Release(remove, &m_Impl, m_Extended, QOVTIEInterfaceClass, &m_RefCount);
    // The remaining count is already in a local, because no field may be read once the object has
    // deleted itself.
    if (remove != 0) delete this;
    return left;
  }
  ~TIESimTestEnum() override { Tie_Destruct(this, &m_Impl, QOVTIEInterfaceClass, m_RefCount); }
  QOVMetaClass* GetMetaObject() const override { return InterfaceClass(); }

  // Opens the class's call context around the call. The value Run saved is copied at once: a
  // nested call through the same class saves into the same context.
  HRESULT CreateIterator(QOVBaseUnknown* iContext, QOVUSMObjIterator*& oIterator) override {
    // Run makes m_Impl the current implementation and gives back the one to call. The cast holds
    // because Create is given either an object from SimTestEnumImpl::CreateInstance or a shared
    // one that the caller must have made of the same class.
    auto* impl = static_cast<SimTestEnumImpl*>(Tie_StackCtx::Run(s_Context, m_Impl));
    QOVBaseUnknown* const saved = s_Context != nullptr ? s_Context->Saved : nullptr;
    // A TIE whose implementation could not be allocated answers E_UNEXPECTED and leaves oIterator
    // untouched. The result is kept in a local so that the context below is closed on this path
    // too.
    const HRESULT result =
        impl != nullptr ? impl->CreateIterator(iContext, oIterator) : E_UNEXPECTED;
    // Closes the context by writing the earlier implementation back to the place Run changed.
    // Without this the implementation would still count as current after the call, and an outer
    // call would resume with the wrong one.
    if (s_Context != nullptr && s_Context->Location != nullptr) *s_Context->Location = saved;
    return result;
  }

  // Describes the TIE itself: the interface it answers and the class that implements it. The
  // static object keeps one address for the whole run, so Tie_Construct, queries and GetMetaObject
  // all refer to the same description.
  static QOVMetaClass* InterfaceClass() {
    static QOVMetaClass meta(IID_QOVIUSMEnumerator, "QOVIUSMEnumerator",
                             QOVIUSMEnumerator::MetaObject(), SimTestEnumImpl::MetaObject(),
                             QOVTIEInterfaceClass);
    return &meta;
  }
  // The creation function entered in the dictionary. iFirst is the object being extended and
  // iSecond an implementation to share; when iSecond is null, the runtime makes one with
  // CreateInstance. The TIE comes back with a count of 0, so a direct caller has to add the first
  // reference.
  static QOVBaseUnknown* Create(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond) {
    auto* tie = new (std::nothrow) TIESimTestEnum();
    // Covers a failed allocation of the TIE itself. A failed allocation of the implementation is a
    // different case: it still gives a TIE, with Impl() null.
    if (tie == nullptr) return nullptr;
    // The class's context goes in and the one to use from now on comes out. It must be stored,
    // because Run accepts only the context Tie_Construct gave this class.
    s_Context =
        Tie_Construct(tie, InterfaceClass(), &tie->m_Impl, 1, iFirst,
                      SimTestEnumImpl::MetaObject()->GetClassId(), QOVLateTypeExtension, s_Context,
                      &SimTestEnumImpl::CreateInstance, iSecond, &tie->m_Extended);
    return tie;
  }

  SimTestEnumImpl* Impl() const { return static_cast<SimTestEnumImpl*>(m_Impl); }
  QOVBaseUnknown* Extended() const { return m_Extended; }
  // The places the TIE hands to the runtime's reference entries, and the class's context.
  QOVBaseUnknown** ImplPlace() { return &m_Impl; }
  // Lets a test call the reference entries directly with the right place, or contrast it with a
  // wrong one.
  uint32_t* CountPlace() { return &m_RefCount; }
  static Tie_StackCtx* Context() { return s_Context; }

 private:
  // One context for all TIEs of this class, null until the first Create. Because it is shared, a
  // nested call overwrites what the outer call saved in it.
  static Tie_StackCtx* s_Context;
};
Tie_StackCtx* TIESimTestEnum::s_Context = nullptr;

// ---------------------------------------------------------------------------------------------
// A BOA extension of a test late type on the updater interface
// ---------------------------------------------------------------------------------------------
class SimTestUpdaterBOA : public QOVIUSMUpdater {
 public:
  SimTestUpdaterBOA() { ++s_Live; }
  ~SimTestUpdaterBOA() override { --s_Live; }
  QOVMetaClass* GetMetaObject() const override { return MetaObject(); }
  // Ignores the overload, so a test may pass null, and keeps the flag as proof that the call
  // arrived.
  HRESULT Update(QOVUSMOverload*, int iFlag) override {
    lastFlag = iFlag;
    return S_OK;
  }

  // The base here is the interface's description and not the root class, because a BOA object is
  // itself the interface. The dictionary entry must name that same interface, otherwise the
  // registration is a violation.
  static QOVMetaClass* MetaObject() {
    static QOVMetaClass* meta =
        fct_RetrieveMetaObject("SimTestUpdaterBOA", QOVBOAExtension, QOVIUSMUpdater::MetaObject(),
                               "SimTestBOAType", "SimTests", 32);
    return meta;
  }
  static QOVBaseUnknown* CreateInstance() { return new (std::nothrow) SimTestUpdaterBOA(); }
  // No TIE is involved: ToCreateBOA makes the object with CreateInstance and is told the one
  // interface it stands for. That makes a single allocation per extension, where a TIE needs two.
  static QOVBaseUnknown* Create(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond) {
    return ToCreateBOA(iFirst, iSecond, MetaObject(), IID_QOVIUSMUpdater, &CreateInstance);
  }

  static int s_Live;
  // Starts at a value no test passes, so an Update that never arrived can be told apart.
  int lastFlag = -1;
};
int SimTestUpdaterBOA::s_Live = 0;

// Writes each entry as kind, name, late type, interface and framework, joined by single spaces.
// The expected strings in the tests, such as kTieEntry, depend on this order.
std::vector<std::string> EntryTexts() {
  std::vector<std::string> texts;
  for (const qovsim::DictionaryEntry& entry : Dictionary::Entries())
    texts.push_back(entry.kind + " " + entry.name + " " + entry.lateType + " " +
                    entry.interfaceName + " " + entry.framework);
  return texts;
}

const char* const kTieEntry = "extension SimTestEnumImpl BSMReference QOVIUSMEnumerator SimTests";

// ---------------------------------------------------------------------------------------------
// TIE
// ---------------------------------------------------------------------------------------------
class TieExtension : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep");
  }
  // Asks the representation reference for the enumerator; gives the TIE, or null.
  TIESimTestEnum* Query(HRESULT& oResult) {
    // QueryInterface hands out the interface pointer as void*, so it must first be cast back to
    // QOVIUSMEnumerator before the dynamic cast to the TIE class. A null stays null through both
    // casts. On success the caller owns one reference and has to release it.
    void* found = nullptr;
    oResult = rep->RootObject()->QueryInterface(IID_QOVIUSMEnumerator, &found);
    return dynamic_cast<TIESimTestEnum*>(static_cast<QOVIUSMEnumerator*>(found));
  }
  qovsim::RepRef* rep = nullptr;
};

TEST_F(TieExtension, QueryThroughTheLateTypeCreatesTieAndImplementationLastReleaseEndsBoth) {
  // Taken before the registration, so the count can be compared once with the entry present (one
  // more) and once after the block has ended (the same again).
  const std::size_t entriesBefore = Dictionary::Entries().size();
  {
    // The entry lives as long as this object. The enclosing block ends it on purpose, so that the
    // query after the block runs without it.
    QOVFillDictionary entry(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                            &TIESimTestEnum::Create, nullptr, 1);
    EXPECT_THAT(EntryTexts(), Contains(kTieEntry));
    EXPECT_EQ(Dictionary::Entries().size(), entriesBefore + 1);

    // Marked after the registration and after the scene is built, so what is live since then is
    // just the TIE and its implementation, hence the 2 expected below.
    const Ledger::Checkpoint local = Ledger::Mark();
    Journal::Clear();
    HRESULT result = E_FAIL;
    TIESimTestEnum* tie = Query(result);
    EXPECT_EQ(result, S_OK);
    ASSERT_NE(tie, nullptr);
    EXPECT_THAT(Journal::Lines({"QueryInterface", "Tie_Construct"}),
                ElementsAre("QueryInterface [Rep] QOVIUSMEnumerator",
                            "Tie_Construct QOVIUSMEnumerator flag=1 kind=4"));
    // One allocation for the TIE in Create and one for the implementation inside Tie_Construct.
    EXPECT_EQ(Journal::Count("QOVBaseUnknown::operator new"), 2u);

    // The caller holds the TIE's one reference; the TIE holds the implementation's; the
    // extended object is not held.
    EXPECT_EQ(Ledger::RefCountOf(tie), 1u);
    ASSERT_NE(tie->Impl(), nullptr);
    EXPECT_EQ(Ledger::RefCountOf(tie->Impl()), 1u);
    EXPECT_EQ(SimTestEnumImpl::s_Live, 1);
    EXPECT_EQ(tie->Extended(), rep->RootObject());
    EXPECT_EQ(Ledger::RefCountOf(rep->RootObject()), 1u);
    EXPECT_EQ(Ledger::LiveSince(local), 2u);

    // The TIE answers its own interface and IUnknown; the rest is the extended object's.
    void* own = nullptr;
    EXPECT_EQ(tie->QueryInterface(IID_IUnknown, &own), S_OK);
    // Both sides are compared as root class addresses, since that is the pointer an IUnknown query
    // gives out.
    EXPECT_EQ(own, static_cast<void*>(static_cast<QOVBaseUnknown*>(tie)));
    EXPECT_EQ(Ledger::RefCountOf(tie), 2u);
    static_cast<QOVBaseUnknown*>(own)->Release();
    void* alias = nullptr;
    EXPECT_EQ(tie->QueryInterface(IID_QOVIAlias, &alias), S_OK);
    // The alias comes from the extended object, so its reference is counted there: the
    // representation's root object goes from 1 to 2 while the TIE's count does not change.
    EXPECT_EQ(qovsim::NodeOf(static_cast<QOVBaseUnknown*>(static_cast<QOVIAlias*>(alias))), rep);
    EXPECT_EQ(Ledger::RefCountOf(rep->RootObject()), 2u);
    static_cast<QOVIAlias*>(alias)->Release();
    void* state = nullptr;
    EXPECT_EQ(tie->QueryInterface(IID_QOVIUSMState, &state), E_NOINTERFACE);
    EXPECT_EQ(state, nullptr);

    // The TIE's count falls from 1 to 0, Release deletes it, and the implementation loses its only
    // holder. The live count of 0 and the balanced ledger confirm that both are gone.
    EXPECT_EQ(tie->Release(), 0u);
    EXPECT_EQ(SimTestEnumImpl::s_Live, 0);
    EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
  }
  // The registration object is gone, and its entry with it.
  EXPECT_THAT(EntryTexts(), Not(Contains(kTieEntry)));
  EXPECT_EQ(Dictionary::Entries().size(), entriesBefore);
  // Starts as S_OK so that the E_NOINTERFACE checked below must have been written by the query.
  HRESULT result = S_OK;
  EXPECT_EQ(Query(result), nullptr);
  EXPECT_EQ(result, E_NOINTERFACE);
}

TEST_F(TieExtension, CallContextSetsTheCurrentImplementationForTheCallOnly) {
  QOVFillDictionary entry(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                          &TIESimTestEnum::Create, nullptr, 1);
  HRESULT result = E_FAIL;
  TIESimTestEnum* tie = Query(result);
  ASSERT_NE(tie, nullptr);
  // Whatever was current before the call is the value that has to come back; the test does not
  // assume it is null.
  QOVBaseUnknown* const before = qovsim::CurrentTieImplementation();

  QOVUSMObjIterator* iterator = nullptr;
  EXPECT_EQ(tie->CreateIterator(rep->RootObject(), iterator), S_FALSE);
  EXPECT_EQ(tie->Impl()->seenCurrent, tie->Impl());
  EXPECT_EQ(tie->Impl()->seenContext, rep->RootObject());
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  tie->Release();
}

// The reference entries and the call context are given what the TIE table fixes: the TIE's
// implementation, the kind of its interface class, the places in its root class, the context
// that Tie_Construct gave its class and the implementation to call. Each departure is a
// violation at that entry. Every case takes and gives back one reference, so the TIE ends as it
// began.
struct TieCallCase {
  const char* name;
  // Makes the wrong call on a live TIE that holds one reference. It must leave the count at 1,
  // because the test's closing release expects to reach 0.
  std::function<void(TIESimTestEnum&)> call;
  const char* violation;
};
// GoogleTest finds this function by its name and argument type and prints the case's name with it;
// a std::function member has no readable form of its own.
void PrintTo(const TieCallCase& iCase, std::ostream* oStream) { *oStream << iCase.name; }

class TieCalls : public TieExtension, public ::testing::WithParamInterface<TieCallCase> {};

TEST_P(TieCalls, AnArgumentTheTieTableFixesIsChecked) {
  QOVFillDictionary entry(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                          &TIESimTestEnum::Create, nullptr, 1);
  HRESULT result = E_FAIL;
  TIESimTestEnum* tie = Query(result);
  ASSERT_NE(tie, nullptr);
  GetParam().call(*tie);
  // Exactly one violation may be recorded, so a case must get every argument right except the one
  // it is about.
  EXPECT_THAT(qovsim::Violations::TakeSince(violations),
              ElementsAre(HasSubstr(GetParam().violation)));
  EXPECT_EQ(tie->Release(), 0u);
}

namespace {
// Calls Tie_Release with the right arguments but does not act on remove. It is therefore fit only
// for giving back an extra reference, going from 2 to 1, and not for the last one.
void GiveBack(TIESimTestEnum& ioTie) {
  int remove = 0;
  Tie_Release(remove, ioTie.ImplPlace(), ioTie.Extended(), QOVTIEInterfaceClass,
              ioTie.CountPlace());
}
// Raises the count to 2 first, so that the wrong release under test brings it back to 1 and the
// TIE outlives it.
void TakeOne(TIESimTestEnum& ioTie) {
  Tie_AddRef(ioTie.Impl(), QOVTIEInterfaceClass, ioTie.CountPlace());
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Cases, TieCalls,
    ::testing::Values(
        TieCallCase{"AddRefWithANullImplementation",
                    [](TIESimTestEnum& ioTie) {
                      // The count is raised in spite of the null argument, from 1 to 2, so the
                      // reference has to be given back.
                      Tie_AddRef(nullptr, QOVTIEInterfaceClass, ioTie.CountPlace());
                      GiveBack(ioTie);
                    },
                    "Tie_AddRef: iImpl is null; the contract expects the TIE's implementation"},
        TieCallCase{"AddRefWithAnotherKind",
                    [](TIESimTestEnum& ioTie) {
                      Tie_AddRef(ioTie.Impl(), QOVLateTypeExtension, ioTie.CountPlace());
                      GiveBack(ioTie);
                    },
                    "Tie_AddRef: iKind is 4"},
        TieCallCase{"AddRefOnAnotherCount",
                    [](TIESimTestEnum& ioTie) {
                      // The raise goes to this local, which moves from 1 to 2. The TIE's own count
                      // is not touched, so there is nothing to give back.
                      uint32_t count = 1;
                      Tie_AddRef(ioTie.Impl(), QOVTIEInterfaceClass, &count);
                    },
                    "Tie_AddRef: ioRefCount is another place; the contract expects the place of "
                    "a TIE's reference count"},
        TieCallCase{"ReleaseWithAnotherImplementationPlace",
                    [](TIESimTestEnum& ioTie) {
                      TakeOne(ioTie);
                      // Holds the right implementation at the wrong address: the check is on the
                      // place, not on the value found there.
                      QOVBaseUnknown* impl = ioTie.Impl();
                      int remove = 0;
                      Tie_Release(remove, &impl, ioTie.Extended(), QOVTIEInterfaceClass,
                                  ioTie.CountPlace());
                    },
                    "Tie_Release: ioImplPlace is another place"},
        TieCallCase{"ReleaseWithAnotherExtendedObject",
                    [](TIESimTestEnum& ioTie) {
                      TakeOne(ioTie);
                      int remove = 0;
                      Tie_Release(remove, ioTie.ImplPlace(), nullptr, QOVTIEInterfaceClass,
                                  ioTie.CountPlace());
                    },
                    "Tie_Release: iExtended is null; the contract expects the TIE's extended "
                    "object"},
        TieCallCase{"ReleaseWithAnotherKind",
                    [](TIESimTestEnum& ioTie) {
                      TakeOne(ioTie);
                      int remove = 0;
                      Tie_Release(remove, ioTie.ImplPlace(), ioTie.Extended(),
                                  QOVInterfaceDescription, ioTie.CountPlace());
                    },
                    "Tie_Release: iKind is 8"},
        TieCallCase{"RunWithAnotherContext",
                    [](TIESimTestEnum& ioTie) {
                      // The implementation is the right one, so the foreign context is the only
                      // departure. Run takes no reference, so neither helper is needed here.
                      Tie_StackCtx other;
                      Tie_StackCtx::Run(&other, ioTie.Impl());
                    },
                    "Tie_StackCtx::Run: iContext is another context"},
        TieCallCase{"RunWithAnotherImplementation",
                    [](TIESimTestEnum&) { Tie_StackCtx::Run(TIESimTestEnum::Context(), nullptr); },
                    "Tie_StackCtx::Run: iImpl is null; the contract expects the implementation "
                    "of a TIE of the context's class"}),
    NameOf());

TEST_F(TieExtension, NestedCallThroughTheSameClassRestoresEachLevel) {
  QOVFillDictionary entry(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                          &TIESimTestEnum::Create, nullptr, 1);
  // A second representation gives a second TIE of the same class. Both use the same s_Context,
  // which is the situation under test.
  qovsim::RepRef& other = world->AddRep("Other");
  HRESULT result = E_FAIL;
  TIESimTestEnum* outer = Query(result);
  void* found = nullptr;
  ASSERT_EQ(other.RootObject()->QueryInterface(IID_QOVIUSMEnumerator, &found), S_OK);
  auto* inner = dynamic_cast<TIESimTestEnum*>(static_cast<QOVIUSMEnumerator*>(found));
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(inner, nullptr);
  QOVBaseUnknown* const before = qovsim::CurrentTieImplementation();

  QOVBaseUnknown* afterInner = nullptr;
  // The outer Run saves before and makes the outer implementation current. The inner Run then
  // saves the outer implementation over it in the shared context, and restores it when it ends.
  // The outer call restores before from its own local copy; reading the context again at that
  // point would give the outer implementation instead. The inner implementation has no during, so
  // the nesting stops at one level.
  outer->Impl()->during = [&] {
    QOVUSMObjIterator* iterator = nullptr;
    inner->CreateIterator(other.RootObject(), iterator);
    afterInner = qovsim::CurrentTieImplementation();
  };
  QOVUSMObjIterator* iterator = nullptr;
  outer->CreateIterator(rep->RootObject(), iterator);

  EXPECT_EQ(outer->Impl()->seenCurrent, outer->Impl());
  EXPECT_EQ(inner->Impl()->seenCurrent, inner->Impl());
  EXPECT_EQ(afterInner, outer->Impl());
  EXPECT_EQ(qovsim::CurrentTieImplementation(), before);
  inner->Release();
  outer->Release();
}

TEST_F(TieExtension, SharedImplementationIsHeldNotCreated) {
  QOVBaseUnknown* shared = SimTestEnumImpl::CreateInstance();
  ASSERT_NE(shared, nullptr);
  // The test's own reference, raising the count from 0 to 1. It keeps the shared implementation
  // alive after the TIE has gone.
  shared->AddRef();
  // Called directly and not through a query, because this is how a test can pass an implementation
  // as the second argument. The TIE adds its own reference to it, which makes 2.
  QOVBaseUnknown* made = TIESimTestEnum::Create(rep->RootObject(), shared);
  ASSERT_NE(made, nullptr);
  auto* tie = static_cast<TIESimTestEnum*>(made);
  EXPECT_EQ(tie->Impl(), shared);
  EXPECT_EQ(SimTestEnumImpl::s_Live, 1);
  EXPECT_EQ(Ledger::RefCountOf(shared), 2u);
  // Create leaves the TIE's count at 0, so this pair takes it to 1 and back to 0. That last
  // release deletes the TIE, which drops its hold on the shared implementation from 2 to 1.
  tie->AddRef();
  tie->Release();
  EXPECT_EQ(Ledger::RefCountOf(shared), 1u);
  shared->Release();
  EXPECT_EQ(SimTestEnumImpl::s_Live, 0);
}

// The runtime could not make the implementation: the TIE still lives and dies cleanly, and a
// release below zero is recorded although there is no implementation to name.
TEST_F(TieExtension, TieWithoutImplementationIsStillCounted) {
  // The second allocation is the implementation's, since Create allocates the TIE first. A plan
  // for the first would make Create return null instead.
  qovsim::FaultPlan::Add({"QOVBaseUnknown::operator new", "", "", 2, qovsim::Fault::Fail});
  const Ledger::Checkpoint local = Ledger::Mark();
  auto* tie = static_cast<TIESimTestEnum*>(TIESimTestEnum::Create(rep->RootObject(), nullptr));
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(tie->Impl(), nullptr);
  EXPECT_EQ(SimTestEnumImpl::s_Live, 0);
  QOVUSMObjIterator* iterator = nullptr;
  EXPECT_EQ(tie->CreateIterator(rep->RootObject(), iterator), E_UNEXPECTED);

  // No reference was added after Create, so this release starts from 0. It is recorded as one too
  // many, still answers 0 and does not ask for removal, so the TIE remains the one live object.
  EXPECT_EQ(tie->Release(), 0u);
  EXPECT_EQ(Ledger::OverReleasesSince(local), 1u);
  EXPECT_EQ(Ledger::LiveSince(local), 1u);
  // The release above did not delete the TIE, so the test ends it itself. Without this the ledger
  // would not balance.
  delete tie;
  EXPECT_THAT(Ledger::TakeOverReleasesSince(local),
              ElementsAre("release below zero: an object without implementation"));
  EXPECT_THAT(qovsim::Violations::TakeSince(violations),
              ElementsAre(HasSubstr("Tie_Release: the TIE's reference count is 0")));
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
}

// An extension is entered once for an interface: a second entry, which would shadow the first
// for every lookup, is a violation at the entry; once the first is gone, entering it is fine.
TEST_F(TieExtension, SecondEntryOfTheSameExtensionIsAViolation) {
  {
    // Both registrations live in this block and end in reverse order, second before first, so the
    // dictionary holds neither when the extension is entered again below.
    QOVFillDictionary first(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                            &TIESimTestEnum::Create, nullptr, 1);
    // ElementsAre with no arguments matches an empty list: the first entry is no violation.
    EXPECT_THAT(qovsim::Violations::TakeSince(violations), ElementsAre());
    QOVFillDictionary second(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                             &TIESimTestEnum::Create, nullptr, 1);
    EXPECT_THAT(qovsim::Violations::TakeSince(violations),
                ElementsAre(HasSubstr("QOVFillDictionary: iImplementation is SimTestEnumImpl for "
                                      "QOVIUSMEnumerator, entered a second time; the contract "
                                      "expects each extension entered once for each interface it "
                                      "implements")));
  }
  QOVFillDictionary again(SimTestEnumImpl::MetaObject(), QOVIUSMEnumerator::MetaObject(),
                          &TIESimTestEnum::Create, nullptr, 1);
  EXPECT_THAT(qovsim::Violations::TakeSince(violations), ElementsAre());
}

// ---------------------------------------------------------------------------------------------
// BOA
// ---------------------------------------------------------------------------------------------
using BoaExtension = HostTest;

TEST_F(BoaExtension, CreatedThroughTheDictionaryImplementsItsInterface) {
  QOVFillDictionary entry(SimTestUpdaterBOA::MetaObject(), QOVIUSMUpdater::MetaObject(),
                          &SimTestUpdaterBOA::Create, nullptr, 1);
  EXPECT_THAT(EntryTexts(),
              Contains("extension SimTestUpdaterBOA SimTestBOAType QOVIUSMUpdater SimTests"));

  void* found = nullptr;
  // No extended object is passed, as this BOA extension does not need one to be made. The object
  // arrives with one reference, which belongs to the test.
  ASSERT_EQ(Dictionary::CreateExtension("SimTestBOAType", IID_QOVIUSMUpdater, nullptr, &found),
            S_OK);
  auto* updater = static_cast<QOVIUSMUpdater*>(found);
  ASSERT_NE(updater, nullptr);
  EXPECT_EQ(Ledger::RefCountOf(updater), 1u);
  EXPECT_EQ(SimTestUpdaterBOA::s_Live, 1);
  EXPECT_EQ(updater->Update(nullptr, 7), S_OK);
  EXPECT_EQ(dynamic_cast<SimTestUpdaterBOA*>(updater)->lastFlag, 7);

  // A BOA extension is a single object, so the root ids and its own interface all lead to the same
  // address. Each round gives its reference back, which keeps the count at 1 for the final
  // release.
  for (const IID* iid : {&IID_IUnknown, &CLSID_QOVBaseUnknown, &IID_QOVIUSMUpdater}) {
    void* same = nullptr;
    EXPECT_EQ(updater->QueryInterface(*iid, &same), S_OK) << qovsim::InterfaceName(*iid);
    EXPECT_EQ(same, static_cast<void*>(static_cast<QOVBaseUnknown*>(updater)));
    static_cast<QOVBaseUnknown*>(same)->Release();
  }
  void* other = nullptr;
  EXPECT_EQ(updater->QueryInterface(IID_QOVIUSMGrabber, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);

  EXPECT_EQ(updater->Release(), 0u);
  EXPECT_EQ(SimTestUpdaterBOA::s_Live, 0);
}

TEST_F(BoaExtension, ObjectOfThatLateTypeReachesItThroughItsQuery) {
  QOVFillDictionary entry(SimTestUpdaterBOA::MetaObject(), QOVIUSMUpdater::MetaObject(),
                          &SimTestUpdaterBOA::Create, nullptr, 1);
  qovsim::PlainNode& thing = world->AddThing("Thing");
  // The late type is the key the query uses in the dictionary, together with the interface id.
  // With this name the plain object matches the entry above.
  thing.SetLateType("SimTestBOAType");
  void* found = nullptr;
  ASSERT_EQ(thing.RootObject()->QueryInterface(IID_QOVIUSMUpdater, &found), S_OK);
  EXPECT_NE(dynamic_cast<SimTestUpdaterBOA*>(static_cast<QOVIUSMUpdater*>(found)), nullptr);
  static_cast<QOVIUSMUpdater*>(found)->Release();
  // Taken away, the interface is not looked for in the dictionary.
  thing.Lack(IID_QOVIUSMUpdater);
  // Cleared because it still holds the address of the extension released above.
  found = nullptr;
  EXPECT_EQ(thing.RootObject()->QueryInterface(IID_QOVIUSMUpdater, &found), E_NOINTERFACE);
  EXPECT_EQ(SimTestUpdaterBOA::s_Live, 0);
}

TEST_F(BoaExtension, NoEntryForThatPairGivesNoInterface) {
  QOVFillDictionary entry(SimTestUpdaterBOA::MetaObject(), QOVIUSMUpdater::MetaObject(),
                          &SimTestUpdaterBOA::Create, nullptr, 1);
  // Each half of the key is tried with the other half right: first a registered type with another
  // interface, then the registered interface with another type. Neither lookup may create an
  // object.
  void* found = nullptr;
  EXPECT_EQ(Dictionary::CreateExtension("SimTestBOAType", IID_QOVIUSMGrabber, nullptr, &found),
            E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Dictionary::CreateExtension("OtherType", IID_QOVIUSMUpdater, nullptr, &found),
            E_NOINTERFACE);
  EXPECT_EQ(SimTestUpdaterBOA::s_Live, 0);
}

TEST_F(BoaExtension, FailedAllocationGivesOutOfMemory) {
  QOVFillDictionary entry(SimTestUpdaterBOA::MetaObject(), QOVIUSMUpdater::MetaObject(),
                          &SimTestUpdaterBOA::Create, nullptr, 1);
  // A BOA extension is one allocation, so the first one is made to fail, unlike the TIE test,
  // which fails the second. E_OUTOFMEMORY keeps this case distinct from a missing entry.
  qovsim::FaultPlan::Add({"QOVBaseUnknown::operator new", "", "", 1, qovsim::Fault::Fail});
  void* found = nullptr;
  EXPECT_EQ(Dictionary::CreateExtension("SimTestBOAType", IID_QOVIUSMUpdater, nullptr, &found),
            E_OUTOFMEMORY);
  EXPECT_EQ(found, nullptr);
}

// An entry that names an interface its object does not answer: the object made for the
// query is destroyed again.
TEST_F(BoaExtension, ObjectThatDoesNotAnswerTheEntrysInterfaceIsDestroyed) {
  // Entered for the grabber interface although the object implements the updater. Creation itself
  // succeeds, and the query for the grabber interface that follows fails.
  QOVFillDictionary entry(SimTestUpdaterBOA::MetaObject(), QOVIUSMGrabber::MetaObject(),
                          &SimTestUpdaterBOA::Create, nullptr, 1);
  const Ledger::Checkpoint local = Ledger::Mark();
  void* found = nullptr;
  EXPECT_EQ(Dictionary::CreateExtension("SimTestBOAType", IID_QOVIUSMGrabber, nullptr, &found),
            E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(SimTestUpdaterBOA::s_Live, 0);
  EXPECT_TRUE(Ledger::BalancedSince(local)) << Ledger::TableSince(local);
  // This violation comes from the registration at the top of the test and has to be taken here as
  // an expected one.
  EXPECT_THAT(qovsim::Violations::TakeSince(violations),
              ElementsAre(HasSubstr("QOVFillDictionary: iInterface is an interface description "
                                    "(kind 8); the contract expects the interface the BOA "
                                    "extension's description derives from")));
}

// ---------------------------------------------------------------------------------------------
// Class descriptions
// ---------------------------------------------------------------------------------------------
TEST(ClassDescriptions, RetrievedOnceByNameWithTheirPlaceInTheDictionary) {
  // This test has no fixture, so it sets its own mark for the violations it takes at the end.
  const qovsim::Violations::Checkpoint violations = qovsim::Violations::Mark();
  QOVMetaClass* first = fct_RetrieveMetaObject("SimTestDescribed", QOVLateTypeExtension,
                                               QOVIUSMGrabber::MetaObject(), "LateA", "FwA", 3);
  // Same name with every other argument different. The description made first is returned
  // unchanged, as the checks below show, yet the new arguments are still held against the contract
  // and add violations of their own.
  QOVMetaClass* again =
      fct_RetrieveMetaObject("SimTestDescribed", QOVBOAExtension, nullptr, "LateB", "FwB", 4);
  EXPECT_EQ(first, again);
  EXPECT_STREQ(first->GetName(), "SimTestDescribed");
  EXPECT_EQ(first->GetTypeOfClass(), QOVLateTypeExtension);
  EXPECT_STREQ(first->GetLateType(), "LateA");
  EXPECT_STREQ(first->GetFWname(), "FwA");
  EXPECT_EQ(first->GetNumber(), 3);
  // The test follows the chain of bases: the grabber interface given as base and the root class
  // above it count, while a sibling interface does not.
  EXPECT_TRUE(first->IsAKindOf("QOVIUSMGrabber"));
  EXPECT_TRUE(first->IsAKindOf("QOVBaseUnknown"));
  EXPECT_FALSE(first->IsAKindOf("QOVIUSMUpdater"));
  // Each class has its own id.
  QOVMetaClass* other =
      fct_RetrieveMetaObject("SimTestDescribedToo", QOVLateTypeExtension, nullptr, "", "", 0);
  // The eight violations expected next follow the order of the three calls: two from the first
  // (base and number), two from the repeated name (null base and number 4), and four from this
  // last description, whose base, late type, framework and number are all wrong.
  EXPECT_NE(first->GetClassId(), other->GetClassId());
  // Each description made against the contract is recorded: a late-type extension derives
  // from the root class, the number is 32, the late type and framework are named.
  EXPECT_THAT(qovsim::Violations::TakeSince(violations),
              ElementsAre(HasSubstr("iBase is an interface description (kind 8); the contract "
                                    "expects QOVBaseUnknown::MetaObject()"),
                          HasSubstr("iNumber is 3; the contract expects 32"),
                          HasSubstr("iBase is null"), HasSubstr("iNumber is 4"),
                          HasSubstr("iBase is null"), HasSubstr("iLateType is empty"),
                          HasSubstr("iFramework is empty"), HasSubstr("iNumber is 0")));
}

}  // namespace
