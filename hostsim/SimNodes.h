// Inside the stand-in host only: the objects the world builds, with the facets that answer the
// host's interfaces for them, and the ways the host hands its pointers out. QOVSimWorld.h gives
// what a scenario reads and writes of these objects; the facets are the stand-in's own.
#pragma once

#include <string>
#include <utility>

#include "QOVSimWorld.h"
#include "SimInternal.h"

namespace qovsim {

// ---------------------------------------------------------------------------------------------
// Handing pointers out
// ---------------------------------------------------------------------------------------------
// What a giver lends unreferenced: valid while the giver lives.
void LendOutWhile(QOVBaseUnknown* iPointer, Node& ioGiver);

// The host hands one of its interface pointers out referenced: it lives again if it was dead.
void HandOut(QOVBaseUnknown* iPointer);
void HandOut(IUnknown* iPointer);
// The host lends one of its pointers unreferenced for the call under way only (the overload a
// grabber or an updater is given, the scene state the monitor gives): used after the call, it is
// a violation at that use.
void LendForTheCall(QOVBaseUnknown* iPointer);
void LendForTheCall(IUnknown* iPointer);

// A facet on an interface based on IUnknown.
template <class Itf>
class UFacet : public Itf, public SimIdentity {
 public:
  explicit UFacet(Node& iOwner) : m_Owner(iOwner) {}
  virtual ~UFacet() = default;
  HRESULT QueryInterface(const IID& iIID, void** oObject) override {
    m_Owner.Use(*this, "QueryInterface");
    return m_Owner.NodeQuery(iIID, oObject);
  }
  ULONG AddRef() override { return m_Owner.AddRefThrough(*this); }
  ULONG Release() override { return m_Owner.ReleaseThrough(*this); }
  Node* SimNode() override { return &m_Owner; }
  void* InterfacePointer() override { return static_cast<Itf*>(this); }

 protected:
  Node& m_Owner;
};

// ---------------------------------------------------------------------------------------------
// Product structure
// ---------------------------------------------------------------------------------------------
// The reference interface of a product and of a representation. A product's child entities are
// its representation instances (selectors 1, 3) and its instances (1, 1); a representation has
// none. Either fails to list them when it is reached the occurrence way.
class ReferenceFacet : public Facet<QOVIPLMNavReference> {
 public:
  // iProduct: the product whose child entities are listed, or null for a representation.
  ReferenceFacet(Node& iOwner, const bool& iOccurrenceWay, const Product* iProduct)
      : Facet(iOwner), m_OccurrenceWay(iOccurrenceWay), m_Product(iProduct) {}
  HRESULT ListChildEntities(QOVListPtrQOVIPLMNavEntity& oList, const int& iSelA,
                            const int& iSelB) override;
  HRESULT ListOccurrences(void* iFirst, QOVListPtrQOVIPLMNavOccurrence& oList) override;

 private:
  const bool& m_OccurrenceWay;
  const Product* m_Product;
};

class RepReferenceFacet : public Facet<QOVIPLMNavRepReference> {
 public:
  using Facet::Facet;
  HRESULT ListRepInstances(QOVListPtrQOVIPLMNavRepInstance& oList) override;
};

class InstanceFacet : public Facet<QOVIPLMNavInstance> {
 public:
  using Facet::Facet;
  HRESULT GetReference(QOVBaseUnknown*& oRef) override;
};

class RepInstanceFacet : public Facet<QOVIPLMNavRepInstance> {
 public:
  using Facet::Facet;
  HRESULT GetRepReference(QOVBaseUnknown*& oRepRef) override;
};

class OccurrenceFacet : public Facet<QOVIPLMNavOccurrence> {
 public:
  using Facet::Facet;
  HRESULT ListChildOccurrences(QOVListPtrQOVIPLMNavOccurrence& oList) override;
  HRESULT GetReference(QOVBaseUnknown*& oRef) override;
};

class BuiltProduct final : public Product {
 public:
  explicit BuiltProduct(const std::string& iLabel);

 private:
  ReferenceFacet m_Reference{*this, occurrenceWay, this};
};

class BuiltRepRef final : public RepRef {
 public:
  explicit BuiltRepRef(const std::string& iLabel);

 private:
  RepReferenceFacet m_RepReference{*this};
  ReferenceFacet m_Reference{*this, occurrenceWay, nullptr};
};

class BuiltInstance final : public Instance {
 public:
  BuiltInstance(const std::string& iLabel, Product* iReference);

 private:
  InstanceFacet m_Instance{*this};
};

class BuiltRepInstance final : public RepInstance {
 public:
  BuiltRepInstance(const std::string& iLabel, RepRef* iReference);

 private:
  RepInstanceFacet m_RepInstance{*this};
};

class BuiltOccurrence final : public Occurrence {
 public:
  BuiltOccurrence(const std::string& iLabel, Node* iStandsFor);

 private:
  OccurrenceFacet m_Occurrence{*this};
};

// ---------------------------------------------------------------------------------------------
// Annotation model
// ---------------------------------------------------------------------------------------------
class LightObjFacet : public UFacet<QOVITPSLightObj> {
 public:
  using UFacet::UFacet;
  HRESULT GetLightSet(QOVITPSLightSet*& oLightSet) override;
  HRESULT GetUUID(unsigned short*& oUUID) override;
};

class VisPropertiesFacet : public Facet<QOVIVisProperties> {
 public:
  using Facet::Facet;
  HRESULT GetPropertiesAtt(QOVVisPropertiesValues& oValues, QOVVisPropertyType iType, int iA,
                           unsigned int iB, int iC) override;
};

// An annotation object (a set, an annotation) with the facets every annotation object answers.
template <class Object>
class WithLightObjectFacets : public Object {
 public:
  template <class... Args>
  explicit WithLightObjectFacets(Args&&... iArgs) : Object(std::forward<Args>(iArgs)...) {
    this->Offer(IID_QOVITPSLightObj, static_cast<QOVITPSLightObj*>(&m_LightObj), &m_LightObj);
    this->Offer(IID_QOVIVisProperties, static_cast<QOVIVisProperties*>(&m_VisProperties),
                &m_VisProperties);
  }

 private:
  LightObjFacet m_LightObj{*this};
  VisPropertiesFacet m_VisProperties{*this};
};

class MemberListFacet : public UFacet<QOVITPSMemberList> {
 public:
  using UFacet::UFacet;
  HRESULT GetCount(unsigned int* oCount) override;
  HRESULT GetItem(unsigned int iIndex, IUnknown** oItem) override;
};

class BuiltMemberList final : public MemberList {
 public:
  explicit BuiltMemberList(const std::string& iLabel);

 private:
  MemberListFacet m_List{*this};
};

// A facet of a set that holds one of its flag bytes (its enable, its display flag): the getter
// gives the byte, the setter takes it, each journaled, checked and faulted the same way. Each
// operation is named twice: as the journal names it ("Interface::Operation"), and by itself for
// a call on a dead pointer.
template <class Base>
class FlagFacet : public Base {
 public:
  FlagFacet(Node& iOwner, unsigned char& ioFlag) : Base(iOwner), m_Flag(ioFlag) {}

 protected:
  HRESULT GetFlag(const char* iUse, const char* iOp, const char* iArgument, unsigned char& oFlag) {
    this->m_Owner.Use(*this, iUse);
    const Fault fault = Enter(iOp, this->m_Owner.Label());
    ExpectValue(iOp, iArgument, oFlag, 0, "0 before the call");
    if (Fails(fault)) return E_FAIL;
    if (fault == Fault::None) oFlag = m_Flag;
    return S_OK;
  }
  // Journals a call that passes the flag; false when it is to fail. The flag is 0 or 1.
  bool EnterWithFlag(const char* iUse, const char* iOp, const char* iArgument,
                     unsigned char iFlag) {
    this->m_Owner.Use(*this, iUse);
    if (EnterDescribed(iOp, [&](std::string& oTarget, std::string& oArgs) {
          oTarget = this->m_Owner.Label();
          oArgs = std::to_string(iFlag);
        }) != Fault::None)
      return false;
    ExpectFlag(iOp, iArgument, iFlag);
    return true;
  }
  HRESULT SetFlag(const char* iUse, const char* iOp, const char* iArgument, unsigned char iFlag) {
    if (!EnterWithFlag(iUse, iOp, iArgument, iFlag)) return E_FAIL;
    m_Flag = iFlag;
    return S_OK;
  }

 private:
  unsigned char& m_Flag;
};

class VisuFacet : public FlagFacet<Facet<QOVIKORSetVisuForDisplay>> {
 public:
  using FlagFacet::FlagFacet;
  HRESULT GetVisuForDisplay(unsigned char& oVisu) override {
    return GetFlag("GetVisuForDisplay", "QOVIKORSetVisuForDisplay::GetVisuForDisplay", "oVisu",
                   oVisu);
  }
  HRESULT SetVisuForDisplay(unsigned char iVisu) override {
    return SetFlag("SetVisuForDisplay", "QOVIKORSetVisuForDisplay::SetVisuForDisplay", "iVisu",
                   iVisu);
  }
};

class EnableFacet : public FlagFacet<UFacet<QOVITPSSetEnable>> {
 public:
  using FlagFacet::FlagFacet;
  HRESULT GetEnable(unsigned char& oEnable) override {
    return GetFlag("GetEnable", "QOVITPSSetEnable::GetEnable", "oEnable", oEnable);
  }
  HRESULT SetEnable(unsigned char iEnable) override {
    m_EnableToApply = iEnable;
    return SetFlag("SetEnable", "QOVITPSSetEnable::SetEnable", "iEnable", iEnable);
  }
  HRESULT ApplyEnable(unsigned char iEnable) override;

 private:
  // The value the last SetEnable was given, which ApplyEnable must follow; -1: none.
  int m_EnableToApply = -1;
};

class LightSetFacet : public Facet<QOVITPSLightSet> {
 public:
  using Facet::Facet;
  HRESULT GetOwner(QOVBaseUnknown*& oOwner) override;
};

class MembersFacet : public UFacet<QOVITPSSetMembers> {
 public:
  using UFacet::UFacet;
  HRESULT GetMemberCount(unsigned int* oCount) override;
  HRESULT GetMemberListA(QOVITPSMemberList** oList) override;
  HRESULT GetMemberListB(QOVITPSMemberList** oList) override;
  HRESULT AddMember(IUnknown* iMember) override;
  HRESULT RemoveMember(IUnknown* iMember) override;
  HRESULT HasMember(IUnknown* iMember, unsigned char* oHas) override;
  HRESULT GetMemberListC(QOVITPSMemberList** oList) override;
  HRESULT SortMembers() override;
  HRESULT ClearMembers() override;
  HRESULT GetMemberListD(QOVITPSMemberList** oList) override;

 private:
  HRESULT GiveList(int iIndex, const char* iOp, QOVITPSMemberList** oList);
};

class BuiltLightSet final : public WithLightObjectFacets<LightSet> {
 public:
  BuiltLightSet(const std::string& iLabel, const std::string& iUUID);

 private:
  LightSetFacet m_LightSet{*this};
  VisuFacet m_Visu{*this, visu};
  EnableFacet m_Enable{*this, enable};
  MembersFacet m_Members{*this};
};

class BuiltAnnotation final : public WithLightObjectFacets<Annotation> {
 public:
  BuiltAnnotation(const std::string& iLabel, const std::string& iUUID, LightSet* iSet)
      : WithLightObjectFacets(iLabel, iUUID, iSet) {}
};

// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
class StateFacet : public Facet<QOVIUSMState> {
 public:
  using Facet::Facet;
  HRESULT GetOverload(QOVBaseUnknown* iPhysicalObject, QOVUSMOverload*& oOverload,
                      int iMode) override;
};

class BuiltSceneState final : public SceneState {
 public:
  explicit BuiltSceneState(const std::string& iLabel);

 private:
  StateFacet m_State{*this};
};

}  // namespace qovsim
