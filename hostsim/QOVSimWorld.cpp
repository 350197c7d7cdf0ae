// The stand-in host's in-memory objects: nodes (their identity, the life of their pointers,
// their interface query), the objects a scenario writes, and the world that builds them.
#include "QOVSimWorld.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

#include "SimNodes.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer by this macro, Clang through __has_feature. The Clang test is
// nested below, since a preprocessor without __has_feature could not parse the call in the same
// condition. When neither applies, QOVSIM_ASAN stays undefined and #if reads it as 0.
#define QOVSIM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOVSIM_ASAN 1
#endif
#endif
#if QOVSIM_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace qovsim {

namespace {
// The first bytes of a dead interface pointer (its table of virtual functions) are poisoned
// under AddressSanitizer, which then stops at the next call through it.
void Poison(SimIdentity& iPointer) {
#if QOVSIM_ASAN
  // One pointer's width is covered, no more: Hand, Lend and Revive read m_Dead of a dead pointer
  // before they unpoison it, so that bookkeeping has to stay readable.
  ASAN_POISON_MEMORY_REGION(iPointer.InterfacePointer(), sizeof(void*));
#else
  (void)iPointer;
#endif
}
// Takes the raw address and not the identity, because IdentityOfFacet must call it before it can
// look the identity up: that lookup reads the very table that is poisoned.
void Unpoison(void* iPointer) {
#if QOVSIM_ASAN
  ASAN_UNPOISON_MEMORY_REGION(iPointer, sizeof(void*));
#else
  (void)iPointer;
#endif
}
}  // namespace

namespace {

// The world built last and not yet destroyed, or null. Each World remembers the one before it and
// puts it back when destroyed, so nested worlds must end in the reverse order of their building.
World* g_world = nullptr;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nodes
// ---------------------------------------------------------------------------------------------
namespace {

// The identity of an object, found through its dynamic type. The cross-cast to SimIdentity
// compares type names and is slow; for a given dynamic type it always lands at the same offset
// from the complete object, so that offset is found once per type and kept in a small table
// indexed by the type (a type that meets another's slot is simply found again).
constexpr std::ptrdiff_t kNoIdentity = PTRDIFF_MIN;

struct IdentitySlot {
  const std::type_info* type = nullptr;
  // Zero could not mark "no identity", since an identity may lie at the very start of the complete
  // object.
  std::ptrdiff_t offset = kNoIdentity;
};
IdentitySlot g_identitySlots[64];

// The object must be of a polymorphic type and not null, as typeid and the cast to void* read its
// table. A type without a SimIdentity is remembered too, by kNoIdentity, so a foreign object costs
// the slow cast once and then gives null at once, as long as its slot is not taken over.
template <class Object>
SimIdentity* IdentityOf(Object* iObject) {
  const std::type_info* type = &typeid(*iObject);
  char* complete = static_cast<char*>(dynamic_cast<void*>(iObject));
  // The low four bits of the address say little because of alignment, so they are dropped. A
  // type_info at 0x1230 gives 0x123 = 291, and 291 % 64 = slot 35; one lying 1024 bytes further on
  // shares that slot, and the two then replace each other there.
  IdentitySlot& slot = g_identitySlots[(reinterpret_cast<std::uintptr_t>(type) >> 4) % 64];
  if (slot.type != type) {
    SimIdentity* identity = dynamic_cast<SimIdentity*>(iObject);
    slot.type = type;
    slot.offset = identity != nullptr ? reinterpret_cast<char*>(identity) - complete : kNoIdentity;
  }
  if (slot.offset == kNoIdentity) return nullptr;
  return reinterpret_cast<SimIdentity*>(complete + slot.offset);
}

}  // namespace

// Null and objects without an identity both give null, so callers can pass any live object
// pointer. Unlike IdentityOfFacet it does not unpoison, so the pointer's table must be readable.
Node* NodeOf(QOVBaseUnknown* iObject) {
  if (iObject == nullptr) return nullptr;
  SimIdentity* identity = IdentityOf(iObject);
  return identity != nullptr ? identity->SimNode() : nullptr;
}

Node* NodeOf(IUnknown* iObject) {
  if (iObject == nullptr) return nullptr;
  SimIdentity* identity = IdentityOf(iObject);
  return identity != nullptr ? identity->SimNode() : nullptr;
}

namespace {
// For pointers the host itself gives out: not null, and belonging to a node, else it throws. It
// makes the memory whole but leaves m_Dead as it was; the Hand or Lend that follows clears the
// flag.
template <class Object>
SimIdentity& IdentityOfFacet(Object* iPointer) {
  // A dead pointer's table is poisoned: the host reads it again only once it is whole.
  Unpoison(iPointer);
  SimIdentity* identity = IdentityOf(iPointer);
  if (identity == nullptr) throw std::logic_error("not an interface pointer of the stand-in");
  return *identity;
}
}  // namespace

// The pointer leaves with a reference of its own, which the receiver has to release through this
// same pointer, since references are counted per pointer as well as per object.
void HandOut(QOVBaseUnknown* iPointer) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->Hand(identity);
}
void HandOut(IUnknown* iPointer) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->Hand(identity);
}
// The pointer leaves without a reference. No giver lists this loan, so EndLoans does not undo it,
// in contrast to LendOutWhile below, whose loan ends with ioGiver's.
void LendOut(QOVBaseUnknown* iPointer) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->Lend(identity);
}
void LendOutWhile(QOVBaseUnknown* iPointer, Node& ioGiver) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->LendUntil(identity, ioGiver);
}

// The label doubles as the first alias until SetAlias changes it. The implementation gets a type
// name of its own from the kind: "Product" gives "ProductImpl".
Node::Node(const char* iKind, const std::string& iLabel)
    : m_Kind(iKind), m_Label(iLabel), m_Alias(iLabel.c_str()) {
  m_Implementation.SetIsA(m_Kind + "Impl");
}

// Any fault shows as null, the one way this call has to fail. The implementation is a member of
// the node and comes back without a reference added, and a flag other than 0 gets the same
// pointer.
QOVBaseUnknown* Node::GiveImplementation(int iFlag) {
  const Fault fault =
      EnterDescribed("QOVBaseUnknown::GetImpl", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = m_Label;
        oArgs = std::to_string(iFlag);
      });
  ExpectValue("QOVBaseUnknown::GetImpl", "iFlag", iFlag, 0,
              "the implementation behind the interface");
  if (fault != Fault::None) return nullptr;
  return &m_Implementation;
}

// The implementation is a member of its node, not an object apart: queries go to the node's own
// NodeQuery, and references taken here count on the node as well as on this pointer.
NodeImplementation::NodeImplementation(Node& iOwner)
    : QOVBaseUnknown(FacetTag{}), m_Owner(iOwner) {}
HRESULT NodeImplementation::QueryInterface(const IID& iIID, void** oObject) {
  m_Owner.Use(*this, "QueryInterface");
  return m_Owner.NodeQuery(iIID, oObject);
}
ULONG NodeImplementation::AddRef() { return m_Owner.AddRefThrough(*this); }
ULONG NodeImplementation::Release() { return m_Owner.ReleaseThrough(*this); }

// Revives the pointer and counts the reference twice: on the pointer, to know when it dies, and on
// the object, to know when that does. Two references through the alias facet and one through the
// root leave 2 and 1 on the pointers and add 3 to the object.
ULONG Node::Hand(SimIdentity& ioPointer) {
  if (ioPointer.m_Dead) Unpoison(ioPointer.InterfacePointer());
  ioPointer.m_Dead = false;
  ++ioPointer.m_HeldThrough;
  return SharedAddRef();
}

// Raises m_Lenders and not the object's count: a loan keeps the pointer live but does not keep the
// object alive.
void Node::Lend(SimIdentity& ioPointer) {
  if (ioPointer.m_Dead) Unpoison(ioPointer.InterfacePointer());
  ioPointer.m_Dead = false;
  ++ioPointer.m_Lenders;
}

namespace {
// The pointers lent for the call under way, with the node each belongs to: a node destroyed
// before the call ends takes its own out, so that the end of the call reads none of them. Kept
// to the very end: the shells freed at exit are nodes too.
std::vector<std::pair<Node*, SimIdentity*>>& LoansOfTheCall() {
  static auto* const loans = new std::vector<std::pair<Node*, SimIdentity*>>();
  return *loans;
}
}  // namespace

void LendForTheCall(QOVBaseUnknown* iPointer) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->LendForTheCall(identity);
}
void LendForTheCall(IUnknown* iPointer) {
  SimIdentity& identity = IdentityOfFacet(iPointer);
  identity.SimNode()->LendForTheCall(identity);
}

// No counter is raised, only an entry made in the list. A pointer lent twice in one call is listed
// twice, which does no harm, as the end of the call merely tests its counts and sets a flag.
void Node::LendForTheCall(SimIdentity& ioPointer) {
  if (ioPointer.m_Dead) Unpoison(ioPointer.InterfacePointer());
  ioPointer.m_Dead = false;
  LoansOfTheCall().emplace_back(this, &ioPointer);
}

// Buffers::EndOfCall runs this first. A lent pointer lives on if a reference is held through it or
// another loan stands: an overload passed to Grab with both counts at 0 goes dead here, while one
// the grabber took a reference through stays live.
void Node::EndLoansOfTheCall() {
  // Dead, not poisoned: a call through it is the stand-in's to name, in every build.
  for (const auto& [node, lent] : LoansOfTheCall())
    if (lent->m_HeldThrough == 0 && lent->m_Lenders == 0) lent->m_Dead = true;
  LoansOfTheCall().clear();
}

void Node::LendUntil(SimIdentity& ioPointer, Node& ioGiver) {
  // A shell, reached through a dead pointer (a violation already), keeps no loan that could
  // outlive the object lent: what it hands out is live for the call, and lives on only through
  // the references taken on it.
  if (ioGiver.IsShell()) {
    if (ioPointer.m_Dead) Unpoison(ioPointer.InterfacePointer());
    ioPointer.m_Dead = false;
    return;
  }
  // Each loan raises m_Lenders once and adds one entry to the giver's list, even for a pointer
  // lent before, so that EndLoans lowers it as often as it was raised. The entries are plain
  // pointers: the node lent must still exist when the giver ends its loans.
  Lend(ioPointer);
  ioGiver.m_Loans.push_back(&ioPointer);
}

// Takes back one loan per entry; a pointer dies once no lender and no reference is left. Lent by
// two givers, it goes from 2 to 1 and stays live when the first ends, then to 0 and dead when the
// second does.
void Node::EndLoans() {
  for (SimIdentity* lent : m_Loans) {
    if (lent->m_Lenders > 0) --lent->m_Lenders;
    if (lent->m_Lenders == 0 && lent->m_HeldThrough == 0 && !lent->m_Dead) {
      lent->m_Dead = true;
      Node* owner = lent->SimNode();
      // The root is marked dead but keeps its table readable, as the host still reaches the object
      // through it.
      if (lent != owner->RootIdentity()) Poison(*lent);
    }
  }
  m_Loans.clear();
}

// Reached by calls on dead pointers that are not poisoned, such as a root or a pointer lent for
// the call; under AddressSanitizer a call through a poisoned one stops before it gets here. The
// counts stay as they are, so the pointer is live again without holding a reference.
void Node::UseDead(SimIdentity& iPointer, const char* iOp) {
  RecordBeforeCall(iOp, "the interface pointer (" + m_Label + ")",
                   "dead: the references taken through it were given back, or what lent it "
                   "ended (its giver, or the call it was lent for)",
                   "a pointer that holds a reference, or one the host lent");
  // Recorded once: the pointer is taken as live again; a shell's stay dead, each call through
  // them a violation of its own.
  if (!m_IsShell) iPointer.m_Dead = false;
}

// Clearing the flag is enough: neither EndLoans nor ReleaseThroughSlowly poisons a root.
void Node::ReachRoot() { RootIdentity()->m_Dead = false; }

// Makes the node's own pointers live and readable again, those tracked without an IID as well as
// those offered, then the implementation and the root. The counts of references and lenders are
// not touched.
void Node::Revive() {
  for (const OfferedFacet& facet : m_Tracked)
    if (facet.identity->m_Dead) {
      Unpoison(facet.facet);
      facet.identity->m_Dead = false;
    }
  for (const OfferedFacet& facet : m_Facets)
    if (facet.identity->m_Dead) {
      Unpoison(facet.facet);
      facet.identity->m_Dead = false;
    }
  if (m_Implementation.m_Dead) Unpoison(&m_Implementation);
  m_Implementation.m_Dead = false;
  RootIdentity()->m_Dead = false;
}

ULONG Node::ReleaseThroughSlowly(SimIdentity& ioPointer) {
  // A release that the root refuses (below zero, or taking an owner's reference) gives back
  // nothing, through this pointer either.
  QOVBaseUnknown* root = RootPointer();
  // References held by owners inside the host are not the caller's to give back. With 2 held by
  // owners, a release at a count of 3 passes, and one at 2 is refused. HeldByOwners is asked only
  // if the count is within MostHeldByOwners, which spares most releases that lookup.
  const uint32_t count = QOVLedgerAccess::Count(root);
  if (count == 0 || (count <= MostHeldByOwners() && count <= Ledger::HeldByOwners(root)))
    return SharedRelease();
  // A reference taken through one pointer and released through another ends up here. The mismatch
  // is recorded, yet the object's count still goes down below, because the caller did give a
  // reference back.
  if (ioPointer.m_HeldThrough == 0) {
    Violations::Record("Release", "the pointer released through (" + m_Label + ")",
                       "a pointer that holds no reference",
                       "the pointer the reference was taken through");
  } else if (--ioPointer.m_HeldThrough == 0 && ioPointer.m_Lenders == 0) {
    // Marked before SharedRelease, which may drop the last reference and with it the object this
    // pointer is part of.
    ioPointer.m_Dead = true;
    // The root's memory is the object's own: it is freed with the object's last reference.
    if (&ioPointer != RootIdentity()) Poison(ioPointer);
  }
  return SharedRelease();
}

// Compares plain addresses, so iPointer must be the exact pointer that was offered; the address of
// another base of the same object does not match. An unknown pointer gives 0, and so does a facet
// that was only tracked.
uint32_t Node::HeldThrough(const void* iPointer) const {
  if (iPointer == static_cast<const void*>(RootPointer()))
    return const_cast<Node*>(this)->RootIdentity()->m_HeldThrough;
  if (iPointer == static_cast<const void*>(&m_Implementation))
    return m_Implementation.m_HeldThrough;
  for (const OfferedFacet& facet : m_Facets)
    if (facet.facet == iPointer) return facet.identity->m_HeldThrough;
  return 0;
}
QOVBaseUnknown* NodeImplementation::GetImpl(int iFlag) { return m_Owner.GiveImplementation(iFlag); }
// Compares nodes and not addresses, so any interface of the same object counts as equal. Null or a
// foreign object gives 0.
int NodeImplementation::IsEqual(QOVBaseUnknown* iOther) {
  return NodeOf(iOther) == &m_Owner ? 1 : 0;
}

// Entries are matched by their node alone. The facets they point to may be members of a derived
// class, already destroyed when this base destructor runs.
Node::~Node() {
  auto& loans = LoansOfTheCall();
  loans.erase(std::remove_if(loans.begin(), loans.end(),
                             [this](const auto& iLoan) { return iLoan.first == this; }),
              loans.end());
}

namespace {
// The shells, freed when the program ends.
class Shells {
 public:
  ~Shells() {
    for (Node* shell : m_Shells) delete shell;
  }
  // Takes ownership. The destructor deletes once per entry, so a node may be kept here just once.
  void Keep(Node* iShell) { m_Shells.push_back(iShell); }

 private:
  std::vector<Node*> m_Shells;
};
Shells& TheShells() {
  static Shells shells;
  return shells;
}
}  // namespace

// Turns the node into a shell instead of letting it be freed: its count ends, its pointers are all
// dead, but its memory stays so that late calls can still be named. True means that TheShells now
// owns the node and the caller must not delete it; false means that nothing was changed.
bool Node::BecomeShell() {
  if (!m_KeepsShell) return false;
  QOVBaseUnknown* root = RootPointer();
  *QOVLedgerAccess::CountPlace(root) = 0;
  QOVLedgerAccess::EndCount(root);
  // What it lent dies with it; so does every pointer of its own, its memory made whole first (a
  // pointer given back before was poisoned): a call through one is the stand-in's to name, in
  // every build.
  EndLoans();
  // Has to stand between its neighbours. EndLoans may have just poisoned a pointer of this very
  // node, and Revive clears the dead flags, so marking the pointers dead before it would be
  // undone.
  Revive();
  for (const std::vector<OfferedFacet>* facets : {&m_Facets, &m_Tracked})
    for (const OfferedFacet& facet : *facets) facet.identity->m_Dead = true;
  m_Implementation.m_Dead = true;
  RootIdentity()->m_Dead = true;
  // From here on UseDead leaves the pointers dead, and LendUntil makes no lasting loan on behalf
  // of this node.
  m_IsShell = true;
  TheShells().Keep(this);
  return true;
}

// iFacet must already be cast to the interface that iIID names, since it goes out as a void*
// without further adjustment. The order of offers counts: if an IID is offered twice, the first
// facet answers.
void Node::Offer(const IID& iIID, void* iFacet, SimIdentity* iIdentity) {
  m_Facets.push_back({iIID, iFacet, iIdentity});
}
// For facets that no query finds by IID, but which have to be revived and marked dead with the
// rest. They sit in a list of their own, so the empty IID is not compared with a request.
void Node::Track(void* iFacet, SimIdentity* iIdentity) {
  m_Tracked.push_back({IID{}, iFacet, iIdentity});
}

// A plain lookup: it takes no reference and does not heed Lack, unlike NodeQuery.
void* Node::FacetFor(const IID& iIID) const {
  for (const OfferedFacet& facet : m_Facets)
    if (facet.iid == iIID) return facet.facet;
  return nullptr;
}

// Withholds an interface from NodeQuery, which checks this list before anything else it could
// answer with: even IUnknown, or an extension the late type would supply, can be withheld. Adding
// an IID twice has no further effect, and Restore undoes it.
Node& Node::Lack(const IID& iIID) {
  if (!Lacks(iIID)) m_Lacking.push_back(iIID);
  return *this;
}

Node& Node::Restore(const IID& iIID) {
  m_Lacking.erase(std::remove(m_Lacking.begin(), m_Lacking.end(), iIID), m_Lacking.end());
  return *this;
}

bool Node::Lacks(const IID& iIID) const {
  return std::find(m_Lacking.begin(), m_Lacking.end(), iIID) != m_Lacking.end();
}

Node& Node::SetLateType(const std::string& iLateType) {
  m_LateType = iLateType;
  return *this;
}

Node& Node::SetAlias(const std::string& iAlias) {
  m_Alias = QOVUnicodeString(iAlias.c_str());
  return *this;
}

// Looks for the interface in turn among the root, the offered facets and, if a late type is set,
// the dictionary's extensions. A pointer found here goes out with a reference taken through it.
// The planned faults come in three shapes: Fail writes nothing, NullOut reports success with null,
// and FailHandBack hands the pointer out with its reference and still returns E_NOINTERFACE.
HRESULT Node::NodeQuery(const IID& iIID, void** oObject) {
  if (oObject == nullptr) {
    RecordBeforeCall("QueryInterface", "oObject", "null", "the place of the interface pointer");
    return E_INVALIDARG;
  }
  ExpectNullOnEntry("QueryInterface", "oObject", *oObject);
  const Fault fault =
      EnterDescribed("QueryInterface", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = m_Label;
        oArgs = InterfaceName(iIID);
      });
  if (fault == Fault::Fail) return E_NOINTERFACE;
  if (fault == Fault::NullOut) {
    *oObject = nullptr;
    return S_OK;
  }
  if (Lacks(iIID)) return E_NOINTERFACE;
  void* found = nullptr;
  SimIdentity* through = nullptr;
  // Both identity IIDs give the same root pointer, whichever facet was asked, as COM requires so
  // that two interfaces can be compared for being one object.
  if (iIID == CLSID_QOVBaseUnknown || iIID == IID_IUnknown) {
    found = RootPointer();
    through = RootIdentity();
  }
  for (const OfferedFacet& facet : m_Facets)
    if (found == nullptr && facet.iid == iIID) {
      found = facet.facet;
      through = facet.identity;
    }
  if (found != nullptr) {
    Hand(*through);
    *oObject = found;
    return fault == Fault::FailHandBack ? E_NOINTERFACE : S_OK;
  }
  // With nothing of the node's own to hand back, this fault ends the query before the dictionary
  // is asked.
  if (fault == Fault::FailHandBack) return E_NOINTERFACE;
  if (!m_LateType.empty())
    return Dictionary::CreateExtension(m_LateType.c_str(), iIID, RootPointer(), oObject);
  return E_NOINTERFACE;
}

HRESULT AliasFacet::SetAlias(const QOVUnicodeString& iAlias) {
  m_Owner.Use(*this, "SetAlias");
  if (Fails(Enter("QOVIAlias::SetAlias", m_Owner.Label()))) return E_FAIL;
  m_Owner.SetAlias(iAlias.CastToCharPtr());
  return S_OK;
}

QOVUnicodeString AliasFacet::GetAlias() {
  m_Owner.Use(*this, "GetAlias");
  // There is no HRESULT to fail by, so any fault shows as an empty alias.
  if (Enter("QOVIAlias::GetAlias", m_Owner.Label()) != Fault::None) return QOVUnicodeString();
  return m_Owner.Alias();
}

// A notification that names another object is recorded as a violation but still goes to the
// current world. A dispatch made to fail does not reach the world, and with no world alive the
// call succeeds without telling anyone.
HRESULT ModelEventsFacet::Dispatch(QOVModify& iNotification) {
  m_Owner.Use(*this, "Dispatch");
  const std::string object = LabelOf(iNotification.GetObject());
  const Fault fault =
      EnterDescribed("QOVIModelEvents::Dispatch", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = m_Owner.Label();
        oArgs = object + " flag=" + std::to_string(iNotification.GetFlag());
      });
  // The notification names the changed object by its implementation.
  QOVSIM_EXPECT(
      "QOVIModelEvents::Dispatch", "the notification's object",
      iNotification.GetObject() == m_Owner.Implementation(),
      iNotification.GetObject() == nullptr ? std::string("null") : object,
      "GetImpl(0) of the object whose model events dispatch it (" + m_Owner.Label() + ")");
  if (Fails(fault)) return E_FAIL;
  if (World* world = World::Current())
    world->Notify({m_Owner.Label(), object, iNotification.GetId() == QOVBaseUnknown::ClassId(),
                   iNotification.GetFlag()});
  return S_OK;
}

PlainNode::PlainNode(const char* iKind, const std::string& iLabel)
    : SimRoot<QOVBaseUnknown>(iKind, iLabel) {
  // The cast to the interface comes before the conversion to void*, as the interface part may lie
  // at another address than the facet itself.
  Offer(IID_QOVIAlias, static_cast<QOVIAlias*>(&m_AliasFacet), &m_AliasFacet);
  Offer(IID_QOVIModelEvents, static_cast<QOVIModelEvents*>(&m_Events), &m_Events);
}

// ---------------------------------------------------------------------------------------------
// Product structure and annotation model: what a scenario reads and writes of them (their
// facets are in SimNodes.cpp)
// ---------------------------------------------------------------------------------------------
Product::Product(const std::string& iLabel) : PlainNode("Product", iLabel) {}

RepRef::RepRef(const std::string& iLabel) : PlainNode("RepRef", iLabel) {}

// The reference is a plain pointer: the instance does not keep the product alive, so both rely on
// the world that holds them. RepInstance and Occurrence work alike.
Instance::Instance(const std::string& iLabel, Product* iReference)
    : PlainNode("Instance", iLabel), reference(iReference) {}

RepInstance::RepInstance(const std::string& iLabel, RepRef* iReference)
    : PlainNode("RepInstance", iLabel), reference(iReference) {}

Occurrence::Occurrence(const std::string& iLabel, Node* iStandsFor)
    : PlainNode("Occurrence", iLabel), standsFor(iStandsFor) {}

LightObjectNode::LightObjectNode(const char* iKind, const std::string& iLabel,
                                 const std::string& iUUID)
    : PlainNode(iKind, iLabel), uuid(QOVUnicodeString(iUUID.c_str()).Wide()) {}

MemberList::MemberList(const std::string& iLabel) : SimRoot<QOVBaseUnknown>("MemberList", iLabel) {}

LightSet::LightSet(const std::string& iLabel, const std::string& iUUID)
    : LightObjectNode("LightSet", iLabel, iUUID) {}

// The set owns a reference to each of its lists, given back here. The members in the lists are
// plain pointers and are left alone.
LightSet::~LightSet() {
  for (MemberList* list : lists) Ledger::GiveBack(list);
}

Annotation::Annotation(const std::string& iLabel, const std::string& iUUID, LightSet* iSet)
    : LightObjectNode("Annotation", iLabel, iUUID), set(iSet) {}
// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
Property::Property(const std::string& iName) : SimRoot<QOVUSMProperty>("Property", iName) {}

Property::~Property() {
  // Drop has to come before the delete. While the buffer is still followed as kept, the free hook
  // would take this free for a caller's, leave the memory unfreed, and Drop would then record a
  // violation that nobody committed.
  Buffers::Drop(value);
  ::operator delete(value);
}

// Takes over iValue whatever the result: kept on success, freed here on failure, so a caller must
// not free it after E_FAIL. A refused call leaves the earlier value in place.
HRESULT Property::SetValue(void* iValue, int iNumber) {
  Use(*this, "SetValue");
  // The buffer holds iNumber codes of 4 bytes; a shorter one is never read.
  const std::size_t needed = iNumber > 0 ? static_cast<std::size_t>(iNumber) * sizeof(int32_t) : 0;
  const std::size_t size = Buffers::SizeOf(iValue);
  // SIZE_MAX means that the size is unknown, and the buffer is then taken as long enough. With a
  // known size, iNumber = 2 needs 8 bytes, so a 4-byte buffer is refused below without being read.
  // A number of 0 or less needs no bytes, and no code is journaled.
  const bool readable = iValue != nullptr && (size == SIZE_MAX || size >= needed);
  const Fault fault =
      EnterDescribed("QOVUSMProperty::SetValue", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = Label();
        oArgs = "n=" + std::to_string(iNumber);
        if (readable && needed > 0)
          oArgs = "code=" + std::to_string(*static_cast<int32_t*>(iValue)) + " " + oArgs;
      });
  if (iValue != nullptr && !readable) {
    Violations::Record("QOVUSMProperty::SetValue", "the value buffer (" + Label() + ")",
                       std::to_string(size) + " bytes long",
                       std::to_string(needed) + " bytes long, 4 for each of its iNumber (" +
                           std::to_string(iNumber) + ") codes");
    // A host would read past its end; this stand-in refuses the buffer, and frees it.
    ::operator delete(iValue);
    return E_FAIL;
  }
  QOVSIM_EXPECT("QOVUSMProperty::SetValue", "iValue", iValue != nullptr, "null",
                "the value buffer, which the property keeps");
  ExpectValue("QOVUSMProperty::SetValue", "iNumber", iNumber, 1, "one value");
  if (Fails(fault)) {
    // This stand-in does not keep a buffer it refused; it frees it.
    ::operator delete(iValue);
    return E_FAIL;
  }
  Buffers::Drop(value);
  ::operator delete(value);
  value = iValue;
  // The address of the member goes along so that the end of the call can see whether the property
  // still keeps this buffer when a caller has freed it.
  Buffers::Keep(value, &value, "QOVUSMProperty::SetValue", Label());
  valueNumber = iNumber;
  return S_OK;
}

// Gives out the property's own buffer, not a copy. The caller must not free it, and it is valid
// until the value is replaced or the property destroyed. Under NullOut the number is still set,
// beside a null buffer.
HRESULT Property::GetValue(void*& oValue, int& oNumber) {
  Use(*this, "GetValue");
  const Fault fault = Enter("QOVUSMProperty::GetValue", Label());
  ExpectNullOnEntry("QOVUSMProperty::GetValue", "oValue", oValue);
  if (Fails(fault)) return E_FAIL;
  oNumber = valueNumber;
  oValue = fault == Fault::NullOut ? nullptr : value;
  return S_OK;
}

// The list counts from 1. A wrong list or number is recorded as a violation but stored all the
// same, unless a fault makes the call fail.
HRESULT Property::SetNameList(QOVListValQOVUnicodeString iNames, int iNumber) {
  Use(*this, "SetNameList");
  const Fault fault =
      EnterDescribed("QOVUSMProperty::SetNameList", [&](std::string& oTarget, std::string& oArgs) {
        std::string text;
        for (int i = 1; i <= iNames.Size(); ++i)
          text += (i > 1 ? "," : "") + std::string(iNames[i].CastToCharPtr());
        oTarget = Label();
        oArgs = "names=" + text + " n=" + std::to_string(iNumber);
      });
  ExpectValue("QOVUSMProperty::SetNameList", "iNumber", iNumber, 1, "one name list");
  QOVSIM_EXPECT("QOVUSMProperty::SetNameList", "iNames",
                iNames.Size() == 1 && std::string(iNames[1].CastToCharPtr()) == Label(),
                "a list of " + std::to_string(iNames.Size()) + " entries" +
                    (iNames.Size() == 1 ? std::string(": \"") + iNames[1].CastToCharPtr() + "\""
                                        : std::string()),
                "one entry, the property's name \"" + Label() + "\"");
  if (Fails(fault)) return E_FAIL;
  names = std::move(iNames);
  namesNumber = iNumber;
  return S_OK;
}

HRESULT Property::GetNameList(QOVListValQOVUnicodeString& oNames, int& oNumber) {
  Use(*this, "GetNameList");
  const Fault fault = Enter("QOVUSMProperty::GetNameList", Label());
  ExpectEmptyOnEntry("QOVUSMProperty::GetNameList", "oNames", oNames.Size());
  if (Fails(fault)) return E_FAIL;
  if (fault == Fault::NullOut) return S_OK;
  // Appends without clearing, so entries already in the caller's list would stay in front; hence
  // the check above that it arrives empty.
  for (int i = 1; i <= names.Size(); ++i) oNames.Append(names[i]);
  oNumber = namesNumber;
  return S_OK;
}

// Reads the first code alone. A property that has no value yet also gives 0, so the result does
// not tell it from one whose code is 0.
int32_t Property::Code() const {
  return value != nullptr ? *static_cast<const int32_t*>(value) : 0;
}

// The host's own way to set a code, without journal or faults. The buffer comes from the scalar
// operator new, to match the scalar delete that frees it later here, in SetValue or in the
// destructor.
void Property::PutCode(int32_t iCode, int iNumber) {
  Buffers::Drop(value);
  ::operator delete(value);
  value = ::operator new(sizeof(int32_t));
  Buffers::Keep(value, &value, "QOVUSMProperty::SetValue", Label());
  *static_cast<int32_t*>(value) = iCode;
  valueNumber = iNumber;
}

Overload::Overload(const std::string& iLabel, Node* iPhysical)
    : SimRoot<QOVUSMOverload>("Overload", iLabel) {
  m_PhysicalObject = iPhysical != nullptr ? iPhysical->RootPointer() : nullptr;
}

Overload::~Overload() {
  for (auto& entry : m_Properties) Ledger::GiveBack(entry.second);
}

// The overload holds one reference per property and gives it back when destroyed. Callers look the
// name up first: creating it again would replace the entry and lose that reference.
Property& Overload::Create(const std::string& iName) {
  Property* property = new Property(iName);
  Ledger::Hold(property);
  m_Properties[iName] = property;
  return *property;
}

// With no property of that name, mode 0 creates one without a value, and mode 1 gives E_FAIL; any
// other mode is recorded and acts like 1. FailHandBack gives an existing property out with its
// reference and still returns E_FAIL, but it creates nothing.
HRESULT Overload::GetProperty(const char* iName, QOVBaseUnknown*& oProperty, int iMode) {
  Use(*this, "GetProperty");
  const std::string name = iName != nullptr ? iName : "";
  const Fault fault =
      EnterDescribed("QOVUSMOverload::GetProperty", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = Label();
        oArgs = name + " mode=" + std::to_string(iMode);
      });
  const char* op = "QOVUSMOverload::GetProperty";
  QOVSIM_EXPECT(op, "iName", iName != nullptr && *iName != 0, "empty", "the property's name");
  QOVSIM_EXPECT(op, "iMode", iMode == 0 || iMode == 1, std::to_string(iMode),
                "1 (an existing property only) or 0 (the property of that name, created)");
  ExpectNullOnEntry(op, "oProperty", oProperty);
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    oProperty = nullptr;
    return S_OK;
  }
  Property* property = Find(name);
  if (property == nullptr) {
    if (iMode != 0 || fault == Fault::FailHandBack) return E_FAIL;
    property = &Create(name);
  }
  property->Hand(*property);
  oProperty = property;
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

Property* Overload::Find(const std::string& iName) const {
  auto found = m_Properties.find(iName);
  return found != m_Properties.end() ? found->second : nullptr;
}

// Leaves the property as a module's SetNameList and SetValue with one entry each would. The names
// are cleared first, so that a repeated Put does not pile them up.
Property& Overload::Put(const std::string& iName, int32_t iCode) {
  Property* property = Find(iName);
  if (property == nullptr) property = &Create(iName);
  property->names.RemoveAll();
  property->names.Append(QOVUnicodeString(iName.c_str()));
  property->namesNumber = 1;
  property->PutCode(iCode, 1);
  return *property;
}

std::map<std::string, int32_t> Overload::Codes() const {
  std::map<std::string, int32_t> codes;
  for (const auto& entry : m_Properties) codes[entry.first] = entry.second->Code();
  return codes;
}

SceneState::SceneState(const std::string& iLabel) : PlainNode("SceneState", iLabel) {}

SceneState::~SceneState() {
  for (auto& entry : m_Overloads) Ledger::GiveBack(entry.second);
}

// One overload per object and state, made on first request and labelled by both, as in
// "State1:Bolt". m_Overloads carries the references given back at the end, while m_Index serves
// the lookup by node address; both must be filled together.
Overload& SceneState::OverloadFor(Node& iPhysical) {
  if (Overload* found = Find(&iPhysical)) return *found;
  Overload* overload = new Overload(Label() + ":" + iPhysical.Label(), &iPhysical);
  Ledger::Hold(overload);
  m_Overloads.emplace_back(&iPhysical, overload);
  m_Index[&iPhysical] = overload;
  return *overload;
}

Overload* SceneState::Find(Node* iPhysical) const {
  auto found = m_Index.find(iPhysical);
  return found != m_Index.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// World
// ---------------------------------------------------------------------------------------------
World::World() : m_Previous(g_world) { g_world = this; }

World::~World() {
  // The previous world becomes current before anything is given back, so a notification dispatched
  // while the nodes go does not reach the world being destroyed.
  g_world = m_Previous;
  m_Current = nullptr;
  // Give back the world's references, newest first, so nothing refers to a destroyed node
  // while it is destroyed.
  for (auto it = m_Held.rbegin(); it != m_Held.rend(); ++it) Ledger::GiveBack(*it);
}

World* World::Current() { return g_world; }

// Takes one reference per entry, which the destructor gives back, so a node lives at least as long
// as its world.
void World::Keep(QOVBaseUnknown* iRoot) {
  Ledger::Hold(iRoot);
  m_Held.push_back(iRoot);
}

Product& World::AddProduct(const std::string& iLabel) { return Adopt(new BuiltProduct(iLabel)); }
RepRef& World::AddRep(const std::string& iLabel) { return Adopt(new BuiltRepRef(iLabel)); }
PlainNode& World::AddThing(const std::string& iLabel) {
  return Adopt(new PlainNode("Thing", iLabel));
}

Instance& World::Instantiate(Product& iParent, Product& iChild, const std::string& iLabel) {
  Instance& instance = Adopt(new BuiltInstance(iLabel, &iChild));
  iParent.instances.push_back(&instance);
  return instance;
}

// Links the new instance both ways: AddRepInstance enters it with the representation, and this
// adds it to the product. Calling AddRepInstance alone gives an instance that no product lists.
RepInstance& World::Aggregate(Product& iParent, RepRef& iRep, const std::string& iLabel) {
  RepInstance& instance = AddRepInstance(iRep, iLabel);
  iParent.repInstances.push_back(&instance);
  return instance;
}

RepInstance& World::AddRepInstance(RepRef& iRep, const std::string& iLabel) {
  RepInstance& instance = Adopt(new BuiltRepInstance(iLabel, &iRep));
  iRep.instances.push_back(&instance);
  return instance;
}

// A null parent makes a root. Each occurrence also enters m_Occurrences, the list OccurrencesOf
// searches.
Occurrence& World::AddOccurrence(Occurrence* iParent, Node& iStandsFor, const std::string& iLabel) {
  Occurrence& occurrence = Adopt(new BuiltOccurrence(iLabel, &iStandsFor));
  if (iParent != nullptr) iParent->children.push_back(&occurrence);
  m_Occurrences.push_back(&occurrence);
  return occurrence;
}

Occurrence& World::BuildOccurrences(Product& iRoot) {
  Occurrence& root = AddOccurrence(nullptr, iRoot, iRoot.Label());
  BuildBelow(root, iRoot);
  return root;
}

// Unfolds the product recursively, its representations before its child products. If Car has
// instances W1 and W2 of Wheel, and Wheel has one representation instance R1, the result is Car,
// Car/W1, Car/W1/R1, Car/W2 and Car/W2/R1. The structure must not contain itself, or this would
// not end, and instances added afterwards get no occurrence.
void World::BuildBelow(Occurrence& iOccurrence, Product& iProduct) {
  for (RepInstance* instance : iProduct.repInstances)
    AddOccurrence(&iOccurrence, *instance->reference,
                  iOccurrence.Label() + "/" + instance->Label());
  for (Instance* instance : iProduct.instances) {
    Occurrence& child = AddOccurrence(&iOccurrence, *instance->reference,
                                      iOccurrence.Label() + "/" + instance->Label());
    BuildBelow(child, *instance->reference);
  }
}

// Matches what an occurrence stands for, which is the reference and not the instance: in the
// example above, Wheel gives two occurrences, in the order they were built.
std::vector<Occurrence*> World::OccurrencesOf(const Node* iNode) const {
  std::vector<Occurrence*> result;
  for (Occurrence* occurrence : m_Occurrences)
    if (occurrence->standsFor == iNode) result.push_back(occurrence);
  return result;
}

LightSet& World::AddSet(const std::string& iLabel, const std::string& iUUID) {
  return Adopt(new BuiltLightSet(iLabel, iUUID));
}

// A site has room for one stored set: storing another replaces the link, and the earlier set
// itself stays as it was.
LightSet& World::StoreSet(LightSet& iSet, Node& iSite) {
  iSite.storedSet = &iSet;
  return iSet;
}

Annotation& World::AddAnnotation(LightSet& iSet, char iList, const std::string& iLabel,
                                 const std::string& iUUID, int iShow) {
  Annotation& annotation = Adopt(new BuiltAnnotation(iLabel, iUUID, &iSet));
  annotation.show = iShow;
  AddMember(iSet, iList, &annotation);
  return annotation;
}

void World::AddMember(LightSet& iSet, char iList, Node* iMember) {
  if (iList < 'A' || iList > 'D')
    throw std::invalid_argument(std::string("a set has the lists A to D, not ") + iList);
  // The letter gives the index, 'A' being 0 and 'C' being 2. The member is entered as a plain
  // pointer, without a reference.
  iSet.lists[iList - 'A']->items.push_back(iMember);
}

SceneState& World::AddState(const std::string& iLabel) {
  return Adopt(new BuiltSceneState(iLabel));
}

void World::SetCurrentState(SceneState* iState) { m_Current = iState; }

}  // namespace qovsim
