// The stand-in host's in-memory objects and the builder that writes a scenario with them.
//
// Every object is a node: one root object with its facets, one facet per interface the object
// answers. Facets share the root's count and identity. The world holds one reference on each
// node it built; links between nodes are plain pointers and own nothing, so the object graph
// has no reference cycle and a balanced ledger means every object was destroyed.
//
// Identity is the runtime's: two pointers are the same object when they belong to one node,
// whichever interface or the implementation each is. The root class's IsEqual says so, handle
// equality (and so a list's Locate) asks it, and a scene state keeps its overloads by object,
// so any pointer of a physical object finds its overload. GetImpl(0) gives the node's
// implementation object, which is none of its interface pointers.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "QOVAlias.h"
#include "QOVAnnotationModel.h"
#include "QOVObjectModel.h"
#include "QOVProductNavigation.h"
#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "QOVVisualization.h"

namespace qovsim {

class Node;
class LightSet;

// Reached from any root or facet pointer of a node, without a host call.
//
// It also keeps the life of the interface pointer it stands for: the references taken through
// it, and whether it is dead, that is whether the references taken through it were all given
// back (a pointer that the host gives unreferenced lives as long as its giver).
class QOVHostExport SimIdentity {
 public:
  virtual Node* SimNode() = 0;
  // The interface pointer a caller holds for this identity.
  virtual void* InterfacePointer() = 0;

 protected:
  ~SimIdentity() = default;

 private:
  friend class Node;
  uint32_t m_HeldThrough = 0;  // references taken through this pointer, not yet given back
  bool m_Dead = false;
  uint32_t m_Lenders = 0;  // givers alive that gave it unreferenced
};

// The most references that owners have ever held on one object. A release that leaves more
// references than this cannot take an owner's, so it needs no look at the owners.
QOVHostExport uint32_t MostHeldByOwners();

// The node behind a root-class pointer, or null for an object that is not the stand-in's.
QOVHostExport Node* NodeOf(QOVBaseUnknown* iObject);
QOVHostExport Node* NodeOf(IUnknown* iObject);

// The implementation object behind a node's interfaces: what GetImpl(0) gives on any of them.
// It is a root-class object of its own, distinct from every interface pointer, with an IsA of
// its own ("<kind>Impl"); it shares the node's identity and count, and is not counted in the
// ledger as an object of its own.
class QOVHostExport NodeImplementation : public QOVBaseUnknown, public SimIdentity {
 public:
  explicit NodeImplementation(Node& iOwner);
  HRESULT QueryInterface(const IID& iIID, void** oObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  const char* IsA() const override { return m_IsA.c_str(); }
  QOVBaseUnknown* GetImpl(int iFlag) override;
  int IsEqual(QOVBaseUnknown* iOther) override;
  Node* SimNode() override { return &m_Owner; }
  void* InterfacePointer() override { return static_cast<QOVBaseUnknown*>(this); }
  void SetIsA(const std::string& iIsA) { m_IsA = iIsA; }

 private:
  Node& m_Owner;
  std::string m_IsA;
};

class QOVHostExport Node {
 public:
  Node(const char* iKind, const std::string& iLabel);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Kind() const { return m_Kind; }
  const std::string& Label() const { return m_Label; }
  // The object's root, as the host itself reaches it to hand it on: a root that the module
  // let go of is live again for whatever the host hands it to.
  virtual QOVBaseUnknown* RootObject() = 0;
  // The root, for the stand-in's own bookkeeping: its life stays as it is.
  QOVBaseUnknown* RootPointer() const { return m_Root; }

  // The answers of the root's interface query.
  HRESULT NodeQuery(const IID& iIID, void** oObject);
  // The object answers no more to that interface (or again, after Restore).
  Node& Lack(const IID& iIID);
  Node& Restore(const IID& iIID);
  bool Lacks(const IID& iIID) const;
  // The facet offered for an interface id, without a reference or a journal entry.
  void* FacetFor(const IID& iIID) const;
  Node& SetLateType(const std::string& iLateType);

  // The alias; an empty alias is given as it is.
  Node& SetAlias(const std::string& iAlias);
  const QOVUnicodeString& Alias() const { return m_Alias; }

  // What GetImpl(0) gives on the node's interfaces.
  QOVBaseUnknown* Implementation() { return &m_Implementation; }

  // Each pointer of the node (its root, a facet, its implementation) counts the references
  // taken through it, on top of the node's count: a reference is given back through the
  // pointer it was taken through. A release through a pointer that holds none is recorded as
  // a violation at that call; the node's count is given back all the same.
  ULONG AddRefThrough(SimIdentity& ioPointer) {
    Use(ioPointer, "AddRef");
    ++ioPointer.m_HeldThrough;
    return m_Root != nullptr ? m_Root->QOVBaseUnknown::AddRef() : SharedAddRef();
  }
  ULONG ReleaseThrough(SimIdentity& ioPointer) {
    // The common case: the pointer keeps a reference, and the object more than its owners
    // could hold (so it is not destroyed either).
    if (ioPointer.m_HeldThrough > 1 && m_Root != nullptr && *m_RootCount > 1 &&
        *m_RootCount > MostHeldByOwners()) {
      --ioPointer.m_HeldThrough;
      return m_Root->QOVBaseUnknown::Release();
    }
    return ReleaseThroughSlowly(ioPointer);
  }
  // The host hands a pointer out referenced, or lends it unreferenced: either makes it live.
  ULONG Hand(SimIdentity& ioPointer);
  void Lend(SimIdentity& ioPointer);
  // Lent by a giver that does not live as long as the object: once the giver is gone, the
  // pointer is dead unless a reference was taken through it.
  void LendUntil(SimIdentity& ioPointer, Node& ioGiver);
  // The giver is going: what it lent and nobody took a reference through dies.
  void EndLoans();
  // Lent unreferenced for the call under way: at the end of the call (Buffers::EndOfCall) it
  // dies, unless a reference was taken through it or it is lent otherwise too.
  void LendForTheCall(SimIdentity& ioPointer);
  static void EndLoansOfTheCall();
  // Every call on an interface pointer: a dead one is a violation at that call.
  void Use(SimIdentity& iPointer, const char* iOp) {
    if (iPointer.m_Dead) UseDead(iPointer, iOp);
  }
  bool IsDead(SimIdentity& iPointer) const { return iPointer.m_Dead; }
  // Before the node is destroyed: its pointers' memory is whole again.
  void Revive();
  // The host reaches the object's root itself (to hand it to a call, or to take a reference
  // of its own): the root is live again.
  void ReachRoot();
  // The references held through one of the node's pointers.
  uint32_t HeldThrough(const void* iPointer) const;
  virtual SimIdentity* RootIdentity() = 0;
  // The node's count, without a pointer's.
  virtual ULONG SharedAddRef() = 0;
  virtual ULONG SharedRelease() = 0;
  // GetImpl on one of the node's interfaces: journaled, checked, faulted.
  QOVBaseUnknown* GiveImplementation(int iFlag);

  // A component of the host (a service the factories make for a caller) outlives its last
  // reference as a dead shell, until the end of the run: the ledger counts it destroyed, and a
  // call through any of its pointers is a violation at that call, never a use of freed memory.
  void KeepAsShell() { m_KeepsShell = true; }
  bool IsShell() const { return m_IsShell; }

  // Where annotation sets are found and loaded: at a representation instance or occurrence.
  LightSet* storedSet = nullptr;
  LightSet* loadableSet = nullptr;
  // The representation filter leaves this object out.
  bool excludedByFilter = false;

 protected:
  // The root, and where it keeps its count (set by the root's own class).
  QOVBaseUnknown* m_Root = nullptr;
  const uint32_t* m_RootCount = nullptr;

 protected:
  // The last reference of a node kept as a shell is given back: it becomes one (true), and its
  // memory stays. A node not kept as a shell gives false, and is destroyed as usual.
  bool BecomeShell();

 private:
  ULONG ReleaseThroughSlowly(SimIdentity& ioPointer);
  void UseDead(SimIdentity& iPointer, const char* iOp);
  bool m_KeepsShell = false;
  bool m_IsShell = false;

 protected:
  // Offers a facet for an interface id; the pointer is of that interface's type, the identity
  // the facet's own.
  void Offer(const IID& iIID, void* iFacet, SimIdentity* iIdentity);
  // A facet that no query gives (the host hands it out itself): its life is kept all the same.
  void Track(void* iFacet, SimIdentity* iIdentity);

 private:
  std::string m_Kind;
  std::string m_Label;
  std::string m_LateType;
  QOVUnicodeString m_Alias;
  struct OfferedFacet {
    IID iid;
    void* facet;
    SimIdentity* identity;
  };
  std::vector<OfferedFacet> m_Facets;
  std::vector<OfferedFacet> m_Tracked;
  std::vector<SimIdentity*> m_Loans;  // what this node lent, while it lives
  std::vector<IID> m_Lacking;
  NodeImplementation m_Implementation{*this};
};

// The host lends one of its interface pointers unreferenced for as long as its object lives:
// a test that calls a facet it took with FacetFor, without a reference, lends it first.
QOVHostExport void LendOut(QOVBaseUnknown* iPointer);

// The root object of a node, on a given root-class base.
template <class Base>
class QOVHostExport SimRoot : public Base, public Node, public SimIdentity {
 public:
  SimRoot(const char* iKind, const std::string& iLabel) : Node(iKind, iLabel) {
    m_Root = this;
    m_RootCount = &this->m_RefCount;
  }

  HRESULT QueryInterface(const IID& iIID, void** oObject) override {
    Use(*this, "QueryInterface");
    return NodeQuery(iIID, oObject);
  }
  ULONG AddRef() override { return AddRefThrough(*this); }
  ULONG Release() override { return ReleaseThrough(*this); }
  SimIdentity* RootIdentity() override { return this; }
  ULONG SharedAddRef() override { return Base::AddRef(); }
  ULONG SharedRelease() override {
    // A shell counts what a call through a dead pointer took, and gives it back; it is not
    // destroyed again.
    if (IsShell()) return Base::m_RefCount > 0 ? --Base::m_RefCount : 0;
    if (Base::m_RefCount == 1 && BecomeShell()) return 0;
    // The last reference: the pointers' memory is whole again before it is freed.
    if (Base::m_RefCount == 1) Revive();
    return Base::Release();
  }
  void* InterfacePointer() override { return static_cast<Base*>(this); }
  QOVBaseUnknown* GetImpl(int iFlag) override {
    Use(*this, "GetImpl");
    return GiveImplementation(iFlag);
  }
  const char* IsA() const override { return Kind().c_str(); }
  int IsEqual(QOVBaseUnknown* iOther) override { return NodeOf(iOther) == this ? 1 : 0; }
  QOVBaseUnknown* RootObject() override {
    ReachRoot();
    return this;
  }
  Node* SimNode() override { return this; }

  static void* operator new(std::size_t iSize) { return ::operator new(iSize); }
  static void operator delete(void* iPtr) noexcept { ::operator delete(iPtr); }
};

// A facet on a root-class interface: counts and identity are the owner's.
template <class Itf>
class QOVHostExport Facet : public Itf, public SimIdentity {
 public:
  explicit Facet(Node& iOwner) : Itf(QOVBaseUnknown::FacetTag{}), m_Owner(iOwner) {}
  HRESULT QueryInterface(const IID& iIID, void** oObject) override {
    m_Owner.Use(*this, "QueryInterface");
    return m_Owner.NodeQuery(iIID, oObject);
  }
  ULONG AddRef() override { return m_Owner.AddRefThrough(*this); }
  ULONG Release() override { return m_Owner.ReleaseThrough(*this); }
  QOVBaseUnknown* GetImpl(int iFlag) override {
    m_Owner.Use(*this, "GetImpl");
    return m_Owner.GiveImplementation(iFlag);
  }
  void* InterfacePointer() override { return static_cast<Itf*>(this); }
  const char* IsA() const override { return m_Owner.Kind().c_str(); }
  int IsEqual(QOVBaseUnknown* iOther) override { return NodeOf(iOther) == &m_Owner ? 1 : 0; }
  Node* SimNode() override { return &m_Owner; }

 protected:
  Node& m_Owner;
};

// The facets every object of the product structure has.
class QOVHostExport AliasFacet : public Facet<QOVIAlias> {
 public:
  using Facet::Facet;
  HRESULT SetAlias(const QOVUnicodeString& iAlias) override;
  QOVUnicodeString GetAlias() override;
};

class QOVHostExport ModelEventsFacet : public Facet<QOVIModelEvents> {
 public:
  using Facet::Facet;
  HRESULT Dispatch(QOVModify& iNotification) override;
};

// A plain object of the product structure: it answers its alias and model events.
class QOVHostExport PlainNode : public SimRoot<QOVBaseUnknown> {
 public:
  PlainNode(const char* iKind, const std::string& iLabel);

 private:
  AliasFacet m_AliasFacet{*this};
  ModelEventsFacet m_Events{*this};
};

class Instance;
class RepInstance;
class RepRef;
class Occurrence;

// The objects below are what a scenario reads and writes. The world builds each of them with
// the facets of its kind, which only the stand-in itself sees.

// ---------------------------------------------------------------------------------------------
// Product structure
// ---------------------------------------------------------------------------------------------
class QOVHostExport Product : public PlainNode {
 public:
  // When set, ListChildEntities fails: the structure below is reached the occurrence way.
  bool occurrenceWay = false;
  std::vector<Instance*> instances;
  std::vector<RepInstance*> repInstances;

 protected:
  explicit Product(const std::string& iLabel);
};

class QOVHostExport RepRef : public PlainNode {
 public:
  // When cleared, ListRepInstances fails: the representation is reached through its
  // occurrences.
  bool listsInstances = true;
  // When set, ListChildEntities fails (a representation has no child entities otherwise).
  bool occurrenceWay = false;
  std::vector<RepInstance*> instances;

 protected:
  explicit RepRef(const std::string& iLabel);
};

class QOVHostExport Instance : public PlainNode {
 public:
  Product* reference;

 protected:
  Instance(const std::string& iLabel, Product* iReference);
};

class QOVHostExport RepInstance : public PlainNode {
 public:
  RepRef* reference;

 protected:
  RepInstance(const std::string& iLabel, RepRef* iReference);
};

class QOVHostExport Occurrence : public PlainNode {
 public:
  Node* standsFor;  // a Product or a RepRef (or anything a test wants)
  std::vector<Occurrence*> children;

 protected:
  Occurrence(const std::string& iLabel, Node* iStandsFor);
};

// ---------------------------------------------------------------------------------------------
// Annotation model
// ---------------------------------------------------------------------------------------------
// An annotation object: it answers its light-object interface and its visualization properties
// (the show attribute).
class QOVHostExport LightObjectNode : public PlainNode {
 public:
  // The UUID text; empty gives an empty zero-terminated buffer.
  std::u16string uuid;
  int show = QOVShowAttributShow;  // the show attribute its visualization properties give
  virtual LightSet* SetOf() = 0;

 protected:
  LightObjectNode(const char* iKind, const std::string& iLabel, const std::string& iUUID);
};

class QOVHostExport MemberList : public SimRoot<QOVBaseUnknown> {
 public:
  std::vector<Node*> items;  // a null item is given as a null entry

  QOVITPSMemberList* Interface() const { return m_Interface; }

 protected:
  explicit MemberList(const std::string& iLabel);
  QOVITPSMemberList* m_Interface = nullptr;  // the list's facet, which no query gives
};

class QOVHostExport LightSet : public LightObjectNode {
 public:
  ~LightSet() override;
  unsigned char enable = 1;
  unsigned char visu = 1;
  Node* owner = nullptr;  // what GetOwner gives; null gives a null owner
  // The four member lists A, B, C, D.
  MemberList* lists[4] = {};
  LightSet* SetOf() override { return this; }

  QOVITPSLightSet* SetInterface() const { return m_SetInterface; }

 protected:
  LightSet(const std::string& iLabel, const std::string& iUUID);
  QOVITPSLightSet* m_SetInterface = nullptr;  // the set's light-set facet
};

class QOVHostExport Annotation : public LightObjectNode {
 public:
  LightSet* set;  // the set GetLightSet gives
  LightSet* SetOf() override { return set; }

 protected:
  Annotation(const std::string& iLabel, const std::string& iUUID, LightSet* iSet);
};

// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
class QOVHostExport Property : public SimRoot<QOVUSMProperty> {
 public:
  explicit Property(const std::string& iName);
  ~Property() override;

  HRESULT SetValue(void* iValue, int iNumber) override;
  HRESULT GetValue(void*& oValue, int& oNumber) override;
  HRESULT SetNameList(QOVListValQOVUnicodeString iNames, int iNumber) override;
  HRESULT GetNameList(QOVListValQOVUnicodeString& oNames, int& oNumber) override;

  // What the property holds. The value buffer is the property's.
  QOVListValQOVUnicodeString names;
  int namesNumber = 0;
  void* value = nullptr;
  int valueNumber = 0;
  // The 32-bit code in the value buffer, or 0 when there is none.
  int32_t Code() const;
  // Replaces the value with a new 4-byte buffer holding iCode.
  void PutCode(int32_t iCode, int iNumber = 1);
};

class QOVHostExport Overload : public SimRoot<QOVUSMOverload> {
 public:
  Overload(const std::string& iLabel, Node* iPhysical);
  ~Overload() override;
  HRESULT GetProperty(const char* iName, QOVBaseUnknown*& oProperty, int iMode) override;

  // The property of that name, or null. Test aid: creates one holding a name list with the
  // name and the code, each with 1, as a capture writes it.
  Property* Find(const std::string& iName) const;
  Property& Put(const std::string& iName, int32_t iCode);
  // Every property, by name.
  std::map<std::string, int32_t> Codes() const;
  std::size_t PropertyCount() const { return m_Properties.size(); }

 private:
  Property& Create(const std::string& iName);
  std::unordered_map<std::string, Property*> m_Properties;
};

class QOVHostExport SceneState : public PlainNode {
 public:
  ~SceneState() override;
  // The overload for a physical object, created when missing.
  Overload& OverloadFor(Node& iPhysical);
  Overload* Find(Node* iPhysical) const;

 protected:
  explicit SceneState(const std::string& iLabel);

 private:
  std::vector<std::pair<Node*, Overload*>> m_Overloads;
  std::unordered_map<Node*, Overload*> m_Index;
};

// A notification a product-structure object's listeners received.
struct Notification {
  std::string target;  // the object whose model events dispatched it
  std::string object;  // the object the notification names
  bool idIsBaseUnknown = false;
  int flag = 0;
};

// ---------------------------------------------------------------------------------------------
// The world: builds a scenario and owns it
// ---------------------------------------------------------------------------------------------
class QOVHostExport World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world that host services (stream service, loading, filter, monitor) look in.
  static World* Current();

  Product& AddProduct(const std::string& iLabel);
  RepRef& AddRep(const std::string& iLabel);
  // An instance of iChild aggregated by iParent.
  Instance& Instantiate(Product& iParent, Product& iChild, const std::string& iLabel);
  // A representation instance of iRep aggregated by iParent.
  RepInstance& Aggregate(Product& iParent, RepRef& iRep, const std::string& iLabel);
  // A representation instance of iRep that no product aggregates.
  RepInstance& AddRepInstance(RepRef& iRep, const std::string& iLabel);
  // An occurrence standing for iStandsFor, child of iParent (or a root when null).
  Occurrence& AddOccurrence(Occurrence* iParent, Node& iStandsFor, const std::string& iLabel);
  // The occurrence tree of a product: one child occurrence per instance and per representation
  // instance, down every level. Labels are the parent's label, "/", the instance's label.
  Occurrence& BuildOccurrences(Product& iRoot);
  // The occurrences that stand for a node, in the order they were built.
  std::vector<Occurrence*> OccurrencesOf(const Node* iNode) const;

  LightSet& AddSet(const std::string& iLabel, const std::string& iUUID);
  // The set is found (stream service) at that representation instance or occurrence.
  LightSet& StoreSet(LightSet& iSet, Node& iSite);
  Annotation& AddAnnotation(LightSet& iSet, char iList, const std::string& iLabel,
                            const std::string& iUUID, int iShow = QOVShowAttributShow);
  // Appends an existing object (or null) to one of a set's lists 'A' to 'D'; another letter
  // throws std::invalid_argument.
  void AddMember(LightSet& iSet, char iList, Node* iMember);
  PlainNode& AddThing(const std::string& iLabel);

  SceneState& AddState(const std::string& iLabel);
  void SetCurrentState(SceneState* iState);
  SceneState* CurrentState() const { return m_Current; }

  // What the navigation getters (GetReference, GetRepReference, GetOwner) hand back: the
  // object's root, or, when set, its navigation-entity interface pointer where it has one.
  // Either is the object: a caller that needs the root asks the object for it.
  bool navigationGivesFacets = false;

  const std::vector<Notification>& Notifications() const { return m_Notifications; }
  void ClearNotifications() { m_Notifications.clear(); }
  void Notify(const Notification& iNotification) { m_Notifications.push_back(iNotification); }

  // Takes one reference on a node the world did not build, and keeps it until the end.
  template <class T>
  T& Adopt(T* iNode) {
    Keep(iNode->RootPointer());
    return *iNode;
  }

 private:
  void Keep(QOVBaseUnknown* iRoot);
  void BuildBelow(Occurrence& iOccurrence, Product& iProduct);

  std::vector<QOVBaseUnknown*> m_Held;
  std::vector<Occurrence*> m_Occurrences;
  std::vector<Notification> m_Notifications;
  SceneState* m_Current = nullptr;
  World* m_Previous = nullptr;
};

}  // namespace qovsim
