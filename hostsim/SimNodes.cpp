// The objects the world builds and their facets: what each host interface of the product
// structure, the annotation model and the scene state answers.
#include "SimNodes.h"

#include <string>
#include <vector>

namespace qovsim {

namespace {

// Fills a pointer list with referenced entries, or with one null entry for a null-out fault.
// The caller gives the list empty. A failure that hands back fills it all the same.
template <class Interface, class Item>
HRESULT FillList(const char* iOp, QOVRawCollPV& oList, const std::vector<Item*>& iItems,
                 Fault iFault, Interface* (*iFacetOf)(Item*)) {
  // The list is checked before the fault is looked at, so leftovers from an earlier call are
  // noticed even on a call that is made to fail.
  ExpectEmptyOnEntry(iOp, "oList", oList.Size());
  if (iFault == Fault::Fail) return E_FAIL;
  // A null-out fault reports success with one null entry, so a caller that trusts the result alone
  // meets a null pointer inside the list.
  if (iFault == Fault::NullOut) {
    oList.Append(nullptr);
    return S_OK;
  }
  // With a hand-back failure and two items, the caller gets E_FAIL, a list of two entries and two
  // references to release. The items themselves must not be null, since the facet functions call
  // straight into them.
  for (Item* item : iItems) {
    Interface* facet = iFacetOf(item);
    HandOut(facet);
    oList.Append(facet);
  }
  return iFault == Fault::FailHandBack ? E_FAIL : S_OK;
}

// FacetFor gives a void pointer, so the cast back is right only if the facet was offered under
// iIID as exactly this interface type. That is why the constructors below cast each facet to its
// interface before they pass it to Offer.
template <class Interface>
Interface* FacetOf(Node* iNode, const IID& iIID) {
  return static_cast<Interface*>(iNode->FacetFor(iIID));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Product structure
// ---------------------------------------------------------------------------------------------
namespace {
// This function and the three after it have the signature FillList takes as iFacetOf. FillList
// deduces its interface type from them, so the one passed decides which facet of each item the
// list holds.
QOVIPLMNavEntity* EntityOfInstance(Instance* iItem) {
  return FacetOf<QOVIPLMNavEntity>(iItem, IID_QOVIPLMNavEntity);
}
QOVIPLMNavEntity* EntityOfRepInstance(RepInstance* iItem) {
  return FacetOf<QOVIPLMNavEntity>(iItem, IID_QOVIPLMNavEntity);
}
QOVIPLMNavRepInstance* RepInstanceOf(RepInstance* iItem) {
  return FacetOf<QOVIPLMNavRepInstance>(iItem, IID_QOVIPLMNavRepInstance);
}
QOVIPLMNavOccurrence* OccurrenceOf(Occurrence* iItem) {
  return FacetOf<QOVIPLMNavOccurrence>(iItem, IID_QOVIPLMNavOccurrence);
}

// Gives a node referenced through an out-pointer (null when there is none). A failure leaves
// the out-pointer as it was, unless it hands back.
HRESULT GiveReferenced(const char* iOp, Node* iNode, QOVBaseUnknown*& oObject, Fault iFault) {
  // The out-pointer must be null on entry: a pointer still held there would be overwritten below
  // and its reference lost.
  ExpectNullOnEntry(iOp, "the out-pointer", oObject);
  // With no node there is nothing to hand back, so a hand-back failure then acts as a plain one.
  if (iFault == Fault::Fail || (iFault == Fault::FailHandBack && iNode == nullptr)) return E_FAIL;
  // A missing node is a success with a null pointer, the same answer a null-out fault gives.
  // Callers must test the pointer as well as the result.
  if (iFault == Fault::NullOut || iNode == nullptr) {
    oObject = nullptr;
    return S_OK;
  }
  // The world's setting decides which pointer stands for the node: its entity facet, or its root
  // pointer. The root pointer also serves when there is no current world or the node has no entity
  // facet.
  World* world = World::Current();
  void* entity = world != nullptr && world->navigationGivesFacets
                     ? iNode->FacetFor(IID_QOVIPLMNavEntity)
                     : nullptr;
  oObject = entity != nullptr ? static_cast<QOVIPLMNavEntity*>(entity) : iNode->RootPointer();
  // The reference is counted on the very pointer that is given, facet or root, so the caller's
  // release must come through that same pointer.
  HandOut(oObject);
  return iFault == Fault::FailHandBack ? E_FAIL : S_OK;
}

// The selectors a reference is listed with: (1, 3) representation instances, (1, 1) instances.
void ExpectSelectors(int iSelA, int iSelB) {
  // This only checks the pair. ListChildEntities chooses the list by its own tests afterwards, so
  // a newly supported pair has to be added in both places.
  QOVSIM_EXPECT("QOVIPLMNavReference::ListChildEntities", "iSelA, iSelB",
                iSelA == 1 && (iSelB == 3 || iSelB == 1),
                std::to_string(iSelA) + ", " + std::to_string(iSelB),
                "1, 3 (representation instances) or 1, 1 (instances)");
}
}  // namespace

// One facet answers both the entity and the reference interface. It holds the product's
// occurrenceWay by reference, so a scenario that changes the flag after construction changes the
// next answer.
BuiltProduct::BuiltProduct(const std::string& iLabel) : Product(iLabel) {
  Offer(IID_QOVIPLMNavEntity, static_cast<QOVIPLMNavEntity*>(&m_Reference), &m_Reference);
  Offer(IID_QOVIPLMNavReference, static_cast<QOVIPLMNavReference*>(&m_Reference), &m_Reference);
}

HRESULT ReferenceFacet::ListChildEntities(QOVListPtrQOVIPLMNavEntity& oList, const int& iSelA,
                                          const int& iSelB) {
  // Use comes first here, as in the other methods that call it, so that a call on a dead pointer
  // is noticed under the operation's short name before anything else happens.
  m_Owner.Use(*this, "ListChildEntities");
  const char* op = "QOVIPLMNavReference::ListChildEntities";
  // The lambda supplies the target and arguments for the journal; selectors 1 and 3 are written as
  // "1,3". The fault that comes back steers the rest of the call.
  const Fault fault = EnterDescribed(op, [&](std::string& oTarget, std::string& oArgs) {
    oTarget = m_Owner.Label();
    oArgs = std::to_string(iSelA) + "," + std::to_string(iSelB);
  });
  ExpectSelectors(iSelA, iSelB);
  // A null product marks the facet of a representation, which must return before the product's
  // lists are read below.
  if (m_Product == nullptr) {
    // A representation: no child entities to give.
    ExpectEmptyOnEntry(op, "oList", oList.Size());
    // The condition groups as (fails or occurrence way), then the choice of result: either one
    // alone is enough for E_FAIL.
    return Fails(fault) || m_OccurrenceWay ? E_FAIL : S_OK;
  }
  // Reached the occurrence way, a product fails whatever the fault. FillList is not reached on
  // this path, so the entry check on the list is made here.
  if (m_OccurrenceWay) {
    ExpectEmptyOnEntry(op, "oList", oList.Size());
    return E_FAIL;
  }
  if (iSelA == 1 && iSelB == 3)
    return FillList(op, oList, m_Product->repInstances, fault, &EntityOfRepInstance);
  if (iSelA == 1 && iSelB == 1)
    return FillList(op, oList, m_Product->instances, fault, &EntityOfInstance);
  // Other selector pairs end here with nothing appended to the list.
  return Fails(fault) ? E_FAIL : S_OK;
}

// Unlike ListChildEntities, this does not look at the occurrence way. It serves products and
// representations alike, because the world is asked with the owning node and not with m_Product.
HRESULT ReferenceFacet::ListOccurrences(void* iFirst, QOVListPtrQOVIPLMNavOccurrence& oList) {
  m_Owner.Use(*this, "ListOccurrences");
  const char* op = "QOVIPLMNavReference::ListOccurrences";
  const Fault fault = Enter(op, m_Owner.Label());
  ExpectNullOnEntry(op, "iFirst", iFirst);
  World* world = World::Current();
  // Without a current world the vector is empty, and a call with no fault succeeds with an empty
  // list.
  const std::vector<Occurrence*> occurrences =
      world != nullptr ? world->OccurrencesOf(&m_Owner) : std::vector<Occurrence*>();
  return FillList(op, oList, occurrences, fault, &OccurrenceOf);
}

// Two facets share this node. The entity interface is answered by m_RepReference, while
// m_Reference, built with a null product, answers only as the plain reference and so lists no
// children.
BuiltRepRef::BuiltRepRef(const std::string& iLabel) : RepRef(iLabel) {
  Offer(IID_QOVIPLMNavEntity, static_cast<QOVIPLMNavEntity*>(&m_RepReference), &m_RepReference);
  Offer(IID_QOVIPLMNavRepReference, static_cast<QOVIPLMNavRepReference*>(&m_RepReference),
        &m_RepReference);
  Offer(IID_QOVIPLMNavReference, static_cast<QOVIPLMNavReference*>(&m_Reference), &m_Reference);
  SetLateType("BSMReference");
}

HRESULT RepReferenceFacet::ListRepInstances(QOVListPtrQOVIPLMNavRepInstance& oList) {
  m_Owner.Use(*this, "ListRepInstances");
  const char* op = "QOVIPLMNavRepReference::ListRepInstances";
  const Fault fault = Enter(op, m_Owner.Label());
  // The downcast is unchecked: this facet may only be a member of a node derived from RepRef. The
  // same bond between facet and owner holds for the other casts of m_Owner.
  RepRef& rep = static_cast<RepRef&>(m_Owner);
  // A representation set not to list its instances fails whatever the fault and leaves the list as
  // it came. The entry check is repeated because FillList is skipped.
  if (!rep.listsInstances) {
    ExpectEmptyOnEntry(op, "oList", oList.Size());
    return E_FAIL;
  }
  return FillList(op, oList, rep.instances, fault, &RepInstanceOf);
}

BuiltInstance::BuiltInstance(const std::string& iLabel, Product* iReference)
    : Instance(iLabel, iReference) {
  Offer(IID_QOVIPLMNavEntity, static_cast<QOVIPLMNavEntity*>(&m_Instance), &m_Instance);
  Offer(IID_QOVIPLMNavInstance, static_cast<QOVIPLMNavInstance*>(&m_Instance), &m_Instance);
}

// Enter runs while the arguments are evaluated, so the call is entered before GiveReferenced
// checks the out-pointer. An instance without a reference answers S_OK and null.
HRESULT InstanceFacet::GetReference(QOVBaseUnknown*& oRef) {
  m_Owner.Use(*this, "GetReference");
  const char* op = "QOVIPLMNavInstance::GetReference";
  return GiveReferenced(op, static_cast<Instance&>(m_Owner).reference, oRef,
                        Enter(op, m_Owner.Label()));
}

BuiltRepInstance::BuiltRepInstance(const std::string& iLabel, RepRef* iReference)
    : RepInstance(iLabel, iReference) {
  Offer(IID_QOVIPLMNavEntity, static_cast<QOVIPLMNavEntity*>(&m_RepInstance), &m_RepInstance);
  Offer(IID_QOVIPLMNavRepInstance, static_cast<QOVIPLMNavRepInstance*>(&m_RepInstance),
        &m_RepInstance);
}

HRESULT RepInstanceFacet::GetRepReference(QOVBaseUnknown*& oRepRef) {
  m_Owner.Use(*this, "GetRepReference");
  const char* op = "QOVIPLMNavRepInstance::GetRepReference";
  return GiveReferenced(op, static_cast<RepInstance&>(m_Owner).reference, oRepRef,
                        Enter(op, m_Owner.Label()));
}

// The occurrence stands for any kind of node, not just a product. GetReference below gives that
// node back.
BuiltOccurrence::BuiltOccurrence(const std::string& iLabel, Node* iStandsFor)
    : Occurrence(iLabel, iStandsFor) {
  Offer(IID_QOVIPLMNavEntity, static_cast<QOVIPLMNavEntity*>(&m_Occurrence), &m_Occurrence);
  Offer(IID_QOVIPLMNavOccurrence, static_cast<QOVIPLMNavOccurrence*>(&m_Occurrence), &m_Occurrence);
}

// Only direct children are listed; a caller that wants the whole tree calls this again on each
// child.
HRESULT OccurrenceFacet::ListChildOccurrences(QOVListPtrQOVIPLMNavOccurrence& oList) {
  m_Owner.Use(*this, "ListChildOccurrences");
  const char* op = "QOVIPLMNavOccurrence::ListChildOccurrences";
  const Fault fault = Enter(op, m_Owner.Label());
  return FillList(op, oList, static_cast<Occurrence&>(m_Owner).children, fault, &OccurrenceOf);
}

HRESULT OccurrenceFacet::GetReference(QOVBaseUnknown*& oRef) {
  m_Owner.Use(*this, "GetReference");
  const char* op = "QOVIPLMNavOccurrence::GetReference";
  return GiveReferenced(op, static_cast<Occurrence&>(m_Owner).standsFor, oRef,
                        Enter(op, m_Owner.Label()));
}

// ---------------------------------------------------------------------------------------------
// Annotation model
// ---------------------------------------------------------------------------------------------
HRESULT LightObjFacet::GetLightSet(QOVITPSLightSet*& oLightSet) {
  m_Owner.Use(*this, "GetLightSet");
  const char* op = "QOVITPSLightObj::GetLightSet";
  const Fault fault = Enter(op, m_Owner.Label());
  // The out-pointer is checked ahead of the fault branches, so a stale pointer is noticed
  // whichever way the call ends.
  ExpectNullOnEntry(op, "oLightSet", oLightSet);
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    oLightSet = nullptr;
    return S_OK;
  }
  LightSet* set = static_cast<LightObjectNode&>(m_Owner).SetOf();
  // Having no set is a failure here and leaves oLightSet as it was, unlike GiveReferenced, which
  // reports success with null for a missing node.
  if (set == nullptr) return E_FAIL;
  HandOut(set->SetInterface());
  oLightSet = set->SetInterface();
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

HRESULT LightObjFacet::GetUUID(unsigned short*& oUUID) {
  m_Owner.Use(*this, "GetUUID");
  const char* op = "QOVITPSLightObj::GetUUID";
  const Fault fault = Enter(op, m_Owner.Label());
  ExpectNullOnEntry(op, "oUUID", oUUID);
  if (fault == Fault::Fail) return E_FAIL;
  // The caller can meet success with no buffer at all, so it must test the pointer before reading
  // the text.
  if (fault == Fault::NullOut) {
    oUUID = nullptr;
    return S_OK;
  }
  const std::u16string& text = static_cast<LightObjectNode&>(m_Owner).uuid;
  // The extra element holds the closing zero: "AB" takes three elements, 'A', 'B' and 0. The
  // caller gets no length, so that zero is what ends the text.
  oUUID = new unsigned short[text.size() + 1];
  for (std::size_t i = 0; i < text.size(); ++i) oUUID[i] = text[i];
  oUUID[text.size()] = 0;
  // The buffer is registered as an array because it comes from new[], and so has to be freed with
  // delete[]. Changing the allocation means changing the form given here.
  Buffers::Give(oUUID, FreeForm::Array, op, m_Owner.Label());
  // A failure that hands back still gives the buffer: the caller frees it either way.
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

HRESULT VisPropertiesFacet::GetPropertiesAtt(QOVVisPropertiesValues& oValues,
                                             QOVVisPropertyType iType, int iA, unsigned int iB,
                                             int iC) {
  m_Owner.Use(*this, "GetPropertiesAtt");
  const Fault fault = EnterDescribed(
      "QOVIVisProperties::GetPropertiesAtt", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = m_Owner.Label();
        oArgs = "type=" + std::to_string(iType) + " " + std::to_string(iA) + "," +
                std::to_string(iB) + "," + std::to_string(iC);
      });
  const char* op = "QOVIVisProperties::GetPropertiesAtt";
  // Values that already hold a show attribute would hide a call that fills nothing, as the
  // null-out case below does.
  QOVSIM_EXPECT(op, "oValues", !oValues.HasShow(), "values that already hold a show attribute",
                "default-constructed values, which the call fills");
  ExpectValue(op, "iType", iType, QOVVisPropertyShow, "the type that carries the show attribute");
  ExpectValue(op, "iA", iA, 0, "the show query");
  ExpectValue(op, "iB", iB, 0, "the show query");
  ExpectValue(op, "iC", iC, 0, "the show query");
  // Both kinds of failure end here with oValues untouched, since there is no reference or buffer
  // to hand back.
  if (Fails(fault)) return E_FAIL;
  if (fault == Fault::NullOut) return S_OK;
  // The attribute is read from the owner at each call, so a scenario's change to show is seen by
  // the next query. For another type the call succeeds and fills nothing.
  if (iType == QOVVisPropertyShow)
    oValues.FillShow(static_cast<QOVShowAttribut>(static_cast<LightObjectNode&>(m_Owner).show));
  return S_OK;
}

// The facet is a member of this class, built after the base, so the base's interface pointer can
// be set only in the constructor body.
BuiltMemberList::BuiltMemberList(const std::string& iLabel) : MemberList(iLabel) {
  m_Interface = &m_List;
  Track(static_cast<QOVITPSMemberList*>(&m_List), &m_List);
}

HRESULT MemberListFacet::GetCount(unsigned int* oCount) {
  m_Owner.Use(*this, "GetCount");
  const Fault fault = Enter("QOVITPSMemberList::GetCount", m_Owner.Label());
  // The count is read only when there is somewhere to read it from; a null oCount is accepted and
  // ends in S_OK with nothing written, unless the call is made to fail.
  if (oCount != nullptr)
    ExpectValue("QOVITPSMemberList::GetCount", "oCount", *oCount, 0, "0 before the call");
  if (Fails(fault)) return E_FAIL;
  if (fault == Fault::NullOut || oCount == nullptr) return S_OK;
  *oCount = static_cast<unsigned int>(static_cast<MemberList&>(m_Owner).items.size());
  return S_OK;
}

HRESULT MemberListFacet::GetItem(unsigned int iIndex, IUnknown** oItem) {
  m_Owner.Use(*this, "GetItem");
  const char* op = "QOVITPSMemberList::GetItem";
  const Fault fault = EnterDescribed(op, [&](std::string& oTarget, std::string& oArgs) {
    oTarget = m_Owner.Label();
    oArgs = std::to_string(iIndex);
  });
  // The out-pointer is read here, so oItem itself must not be null, unlike oCount in GetCount.
  ExpectNullOnEntry(op, "oItem", *oItem);
  const auto& items = static_cast<MemberList&>(m_Owner).items;
  // With three items, indexes 0 to 2 pass and 3 does not. The fault branches come before the range
  // test further down, so a faulted call with index 3 gives the fault's answer, not E_INVALIDARG.
  QOVSIM_EXPECT(op, "iIndex", iIndex < items.size(), std::to_string(iIndex),
                "an index from 0 to count - 1 (count " + std::to_string(items.size()) + ")");
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    *oItem = nullptr;
    return S_OK;
  }
  if (iIndex >= items.size()) return E_INVALIDARG;
  // A list may hold null entries. They count in GetCount and come back as null with success.
  if (items[iIndex] == nullptr) {
    *oItem = nullptr;
    return Fails(fault) ? E_FAIL : S_OK;
  }
  Node* item = items[iIndex];
  // The item is given by its root pointer, so the reference is counted on the root identity to
  // match. The caller gets an IUnknown and has to query it for the interface it needs.
  item->Hand(*item->RootIdentity());
  *oItem = item->RootPointer();
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

// The base constructor has already offered the light object and visual property facets. This one
// adds the interfaces that only a set answers.
BuiltLightSet::BuiltLightSet(const std::string& iLabel, const std::string& iUUID)
    : WithLightObjectFacets(iLabel, iUUID) {
  m_SetInterface = &m_LightSet;
  Offer(IID_QOVITPSLightSet, static_cast<QOVITPSLightSet*>(&m_LightSet), &m_LightSet);
  Offer(IID_QOVIKORSetVisuForDisplay, static_cast<QOVIKORSetVisuForDisplay*>(&m_Visu), &m_Visu);
  Offer(IID_QOVITPSSetEnable, static_cast<QOVITPSSetEnable*>(&m_Enable), &m_Enable);
  Offer(IID_QOVITPSSetMembers, static_cast<QOVITPSSetMembers*>(&m_Members), &m_Members);
  // The letters follow the list indexes: for a set labelled "S", lists[0] is "S.listA" and
  // lists[3] is "S.listD". The GetMemberList methods rely on the same order.
  const char names[] = "ABCD";
  for (int i = 0; i < 4; ++i) {
    lists[i] = new BuiltMemberList(iLabel + ".list" + names[i]);
    // Each list goes to the ledger as soon as it is created; nothing in this class deletes it.
    Ledger::Hold(lists[i]);
  }
}

HRESULT LightSetFacet::GetOwner(QOVBaseUnknown*& oOwner) {
  m_Owner.Use(*this, "GetOwner");
  const char* op = "QOVITPSLightSet::GetOwner";
  return GiveReferenced(op, static_cast<LightSet&>(m_Owner).owner, oOwner,
                        Enter(op, m_Owner.Label()));
}

HRESULT EnableFacet::ApplyEnable(unsigned char iEnable) {
  const char* op = "QOVITPSSetEnable::ApplyEnable";
  // Any fault, null-out included, makes this return E_FAIL before the pending value is touched, so
  // the caller can apply again without a new SetEnable.
  if (!EnterWithFlag("ApplyEnable", op, "iEnable", iEnable)) return E_FAIL;
  // Applying follows setting, with the same value.
  ExpectValue(op, "iEnable", iEnable, m_EnableToApply, "the value SetEnable was given just before");
  // The pending value is used up by one call. After SetEnable(1), ApplyEnable(1) matches, but a
  // second ApplyEnable(1) is compared with -1. The set's own flag was already written by SetEnable
  // and does not change here.
  m_EnableToApply = -1;
  return S_OK;
}

// The shared body of the four list getters. It does not call Use, so each getter must do so first
// under its own name. iIndex must be 0 to 3, as it is not checked.
HRESULT MembersFacet::GiveList(int iIndex, const char* iOp, QOVITPSMemberList** oList) {
  const Fault fault = Enter(iOp, m_Owner.Label());
  ExpectNullOnEntry(iOp, "oList", *oList);
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    *oList = nullptr;
    return S_OK;
  }
  MemberList* list = static_cast<LightSet&>(m_Owner).lists[iIndex];
  HandOut(list->Interface());
  *oList = list->Interface();
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

// Adds up the four lists, null entries included: sizes 2, 0, 1 and 0 give 3. There is no Enter
// here, so this method takes no fault, and a null oCount is accepted.
HRESULT MembersFacet::GetMemberCount(unsigned int* oCount) {
  m_Owner.Use(*this, "GetMemberCount");
  unsigned int count = 0;
  for (MemberList* list : static_cast<LightSet&>(m_Owner).lists)
    count += static_cast<unsigned int>(list->items.size());
  if (oCount != nullptr) *oCount = count;
  return S_OK;
}
HRESULT MembersFacet::GetMemberListA(QOVITPSMemberList** oList) {
  m_Owner.Use(*this, "GetMemberListA");
  return GiveList(0, "QOVITPSSetMembers::GetMemberListA", oList);
}
HRESULT MembersFacet::GetMemberListB(QOVITPSMemberList** oList) {
  m_Owner.Use(*this, "GetMemberListB");
  return GiveList(1, "QOVITPSSetMembers::GetMemberListB", oList);
}
HRESULT MembersFacet::GetMemberListC(QOVITPSMemberList** oList) {
  m_Owner.Use(*this, "GetMemberListC");
  return GiveList(2, "QOVITPSSetMembers::GetMemberListC", oList);
}
HRESULT MembersFacet::GetMemberListD(QOVITPSMemberList** oList) {
  m_Owner.Use(*this, "GetMemberListD");
  return GiveList(3, "QOVITPSSetMembers::GetMemberListD", oList);
}
// The operations that would change or sort the members do nothing, so the lists keep what was put
// in their items directly.
HRESULT MembersFacet::AddMember(IUnknown*) { return E_NOTIMPL; }
HRESULT MembersFacet::RemoveMember(IUnknown*) { return E_NOTIMPL; }
HRESULT MembersFacet::HasMember(IUnknown*, unsigned char* oHas) {
  m_Owner.Use(*this, "HasMember");
  // The 0 only gives the byte a defined value; with E_NOTIMPL it says nothing about membership.
  if (oHas != nullptr) *oHas = 0;
  return E_NOTIMPL;
}
HRESULT MembersFacet::SortMembers() { return E_NOTIMPL; }
HRESULT MembersFacet::ClearMembers() { return E_NOTIMPL; }

// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
BuiltSceneState::BuiltSceneState(const std::string& iLabel) : SceneState(iLabel) {
  Offer(IID_QOVIUSMState, static_cast<QOVIUSMState*>(&m_State), &m_State);
}

HRESULT StateFacet::GetOverload(QOVBaseUnknown* iPhysicalObject, QOVUSMOverload*& oOverload,
                                int iMode) {
  m_Owner.Use(*this, "GetOverload");
  const Fault fault =
      EnterDescribed("QOVIUSMState::GetOverload", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = m_Owner.Label();
        oArgs = LabelOf(iPhysicalObject) + " mode=" + std::to_string(iMode);
      });
  const char* op = "QOVIUSMState::GetOverload";
  QOVSIM_EXPECT(op, "iPhysicalObject", iPhysicalObject != nullptr, "null", "the physical object");
  // Mode 1 is what callers are expected to pass, yet mode 0 is still carried out below.
  ExpectValue(op, "iMode", iMode, 1, "the existing overload only");
  ExpectNullOnEntry(op, "oOverload", oOverload);
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    oOverload = nullptr;
    return S_OK;
  }
  SceneState& state = static_cast<SceneState&>(m_Owner);
  Node* physical = NodeOf(iPhysicalObject);
  Overload* overload = state.Find(physical);
  if (overload == nullptr) {
    // Mode 1 with no overload fails and leaves oOverload as it was. Mode 0 creates one, but not
    // under a hand-back failure, so a failing call never adds an overload to the state.
    if (iMode != 0 || physical == nullptr || fault == Fault::FailHandBack) return E_FAIL;
    overload = &state.OverloadFor(*physical);
  }
  // The overload is its own identity, so the reference is counted on the object itself and not on
  // a facet. This also happens for a hand-back failure, which leaves the caller a reference to
  // release.
  overload->Hand(*overload);
  oOverload = overload;
  return fault == Fault::FailHandBack ? E_FAIL : S_OK;
}

}  // namespace qovsim
