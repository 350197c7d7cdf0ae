// The stand-in host's services and plain classes: the monitor, the overload's physical object,
// the enumerated-object holder, property values, notifications, and the components that the
// factories create (stream service, set loading services, representation filter).
#include <cstring>

#include "QOVSimWorld.h"
#include "SimInternal.h"

// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
HRESULT QOVUSMMonitor::GetCurrentState(QOVBaseUnknown*, QOVIUSMState*& oState) {
  // The fault returned at entry decides how the call ends. Fail and NullOut are handled here; any
  // other value goes on as an ordinary call.
  const qovsim::Fault fault = qovsim::Enter("QOVUSMMonitor::GetCurrentState", "");
  // Cleared before the first return, so a caller never finds a stale pointer after a failure or a
  // null answer.
  oState = nullptr;
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  // Success with a null state: a caller that tests the result code alone would go on with a null
  // pointer.
  if (fault == qovsim::Fault::NullOut) return S_OK;
  qovsim::World* world = qovsim::World::Current();
  qovsim::SceneState* state = world != nullptr ? world->CurrentState() : nullptr;
  // Having no current world and having a world without a current state end the same way, as a
  // failure with oState null.
  if (state == nullptr) return E_FAIL;
  // The monitor keeps the state; the caller gets no reference of its own.
  oState = static_cast<QOVIUSMState*>(state->FacetFor(IID_QOVIUSMState));
  return S_OK;
}

QOVBaseUnknown_var QOVUSMOverload::GetPhysicalObject() {
  // There is no result code to carry a failure, so a fault of any kind comes out as an empty
  // handle, and callers have to test the handle itself.
  if (qovsim::EnterDescribed("QOVUSMOverload::GetPhysicalObject",
                             [this](std::string& oTarget, std::string&) {
                               oTarget = qovsim::LabelOf(this);
                             }) != qovsim::Fault::None)
    return QOVBaseUnknown_var();
  return QOVBaseUnknown_var(m_PhysicalObject);
}

void QOVUSMObject::SetObject(QOVBaseUnknown* iObject) {
  // The fault is dropped on purpose of the signature: the method returns nothing, so the object is
  // stored whatever fault the entry gives.
  qovsim::EnterDescribed("QOVUSMObject::SetObject", [iObject](std::string&, std::string& oArgs) {
    oArgs = qovsim::LabelOf(iObject);
  });
  m_Object = iObject;
}

QOVUSMObjIterator::~QOVUSMObjIterator() = default;

// ---------------------------------------------------------------------------------------------
// Visualization
// ---------------------------------------------------------------------------------------------
QOVVisPropertiesValues::QOVVisPropertiesValues() : m_Show(QOVShowAttributShow), m_HasShow(false) {}

HRESULT QOVVisPropertiesValues::GetShow(QOVShowAttribut& oShow) {
  const qovsim::Fault fault = qovsim::Enter("QOVVisPropertiesValues::GetShow", "");
  // m_HasShow starts false, so a fresh object fails here even without a fault, whereas GetShowAttr
  // on the same object succeeds with the initial QOVShowAttributShow.
  if (fault == qovsim::Fault::Fail || !m_HasShow) return E_FAIL;
  // With any fault other than Fail the call still returns S_OK but leaves oShow as the caller
  // passed it, since a show value has no null to give.
  if (fault == qovsim::Fault::None) oShow = m_Show;
  return S_OK;
}

HRESULT QOVVisPropertiesValues::GetShowAttr(QOVShowAttribut& oShow) {
  const qovsim::Fault fault = qovsim::Enter("QOVVisPropertiesValues::GetShowAttr", "");
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  // m_HasShow is not consulted, so a value that was never set reads as the constructor's default.
  if (fault == qovsim::Fault::None) oShow = m_Show;
  return S_OK;
}

HRESULT QOVVisPropertiesValues::SetShowAttr(QOVShowAttribut iShow) {
  // Fail is the one fault that keeps the value from being stored. The setter has no output to
  // leave null, so the others go on to FillShow.
  if (qovsim::EnterDescribed("QOVVisPropertiesValues::SetShowAttr",
                             [iShow](std::string&, std::string& oArgs) {
                               oArgs = std::to_string(iShow);
                             }) == qovsim::Fault::Fail)
    return E_FAIL;
  FillShow(iShow);
  return S_OK;
}

QOVModify::QOVModify(QOVBaseUnknown* iObject, const IID& iId, int iFlag)
    : m_Object(iObject), m_Id(iId), m_Flag(iFlag) {}
QOVModify::~QOVModify() = default;

// ---------------------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------------------
namespace qovsim {
namespace {

// The node that a handle's object belongs to.
Node* SiteOf(const QOVBaseUnknown_var& iObject) {
  // Callers must allow for a null node; each of the three facets below tests for it before reading
  // the node.
  return NodeOf(static_cast<QOVBaseUnknown*>(iObject));
}

// This component is reached by interface query: it offers its facet under an interface id, which
// QOVInstantiateComponent then asks for through NodeQuery. The other two components are handed out
// directly through Interface() instead.
class StreamService : public SimRoot<QOVBaseUnknown> {
 public:
  StreamService() : SimRoot<QOVBaseUnknown>("StreamService", "stream service") {
    // Done in the constructor body, when the member m_Service is already constructed although it
    // is declared further down.
    Offer(IID_QOVITPSStreamUnstreamServices,
          static_cast<QOVITPSStreamUnstreamServices*>(&m_Service));
  }

 private:
  class ServiceFacet : public UFacet<QOVITPSStreamUnstreamServices> {
   public:
    using UFacet::UFacet;
    HRESULT FindLightSet(const QOVBaseUnknown_var& iRep, QOVBaseUnknown*& oLightSet,
                         unsigned char& oFound) override {
      // Resolved before the entry call because the description of the arguments needs the node's
      // label, or "null" when there is no node.
      Node* site = SiteOf(iRep);
      const Fault fault = EnterDescribed("QOVITPSStreamUnstreamServices::FindLightSet",
                                         [&](std::string& oTarget, std::string& oArgs) {
                                           oTarget = m_Owner.Label();
                                           oArgs = site != nullptr ? site->Label() : "null";
                                         });
      // Both outputs are reset ahead of the fault checks, so a failure reads as no set and not
      // found.
      oLightSet = nullptr;
      oFound = 0;
      if (fault == Fault::Fail) return E_FAIL;
      // The contradictory answer: found is 1 while the set stays null. It exercises callers that
      // trust the flag without looking at the pointer.
      if (fault == Fault::NullOut) {
        oFound = 1;
        return S_OK;
      }
      // Finding nothing is not an error here: the result is S_OK with oFound 0. LoadLightSet
      // answers the same two situations differently, by trying loadableSet or by failing.
      if (site == nullptr || site->storedSet == nullptr) return S_OK;
      // The service gives the set it keeps, without a reference for the caller.
      oFound = 1;
      oLightSet = site->storedSet->RootObject();
      return S_OK;
    }
  } m_Service{*this};
};

class LightSetServices : public SimRoot<QOVBaseUnknown> {
 public:
  LightSetServices() : SimRoot<QOVBaseUnknown>("LightSetServices", "set loading services") {}
  QOVITPSLightSetServices* Interface() { return &m_Service; }

 private:
  class ServiceFacet : public UFacet<QOVITPSLightSetServices> {
   public:
    using UFacet::UFacet;
    // The three modes go into the call's description and have no effect on which set is loaded.
    // Modes 1, 0 and 1 at a site labelled X are described as "X 1,0,1".
    HRESULT LoadLightSet(const QOVBaseUnknown_var& iRepInst, QOVBaseUnknown_var& oLightSet,
                         unsigned char& oFlag, unsigned char iModeA, unsigned char iModeB,
                         unsigned char iModeC) override {
      Node* site = SiteOf(iRepInst);
      const Fault fault = EnterDescribed(
          "QOVITPSLightSetServices::LoadLightSet", [&](std::string& oTarget, std::string& oArgs) {
            oTarget = m_Owner.Label();
            oArgs = (site != nullptr ? site->Label() : std::string("null")) + " " +
                    std::to_string(iModeA) + "," + std::to_string(iModeB) + "," +
                    std::to_string(iModeC);
          });
      if (fault == Fault::Fail) return E_FAIL;
      // The outputs are written on the last path alone, so here, as on every failure, oLightSet
      // and oFlag keep what the caller passed in.
      if (fault == Fault::NullOut) return S_OK;
      if (site == nullptr) return E_FAIL;
      // A set already stored wins over the loadable one, so repeated loads at one site give the
      // same set as long as storedSet is unchanged.
      LightSet* set = site->storedSet != nullptr ? site->storedSet : site->loadableSet;
      if (set == nullptr) return E_FAIL;
      // Once loaded, the set is found at its site too.
      site->storedSet = set;
      oFlag = 1;
      oLightSet = set->RootObject();
      return S_OK;
    }
  } m_Service{*this};
};

class RepRefFilter : public SimRoot<QOVBaseUnknown> {
 public:
  RepRefFilter() : SimRoot<QOVBaseUnknown>("RepRefFilter", "representation filter") {}
  QOVIKORRepRefFilter* Interface() { return &m_Filter; }

 private:
  class FilterFacet : public UFacet<QOVIKORRepRefFilter> {
   public:
    using UFacet::UFacet;
    unsigned char IsRepRefExcluded(const QOVBaseUnknown_var& iRepRef) override {
      Node* rep = SiteOf(iRepRef);
      const Fault fault = EnterDescribed("QOVIKORRepRefFilter::IsRepRefExcluded",
                                         [&](std::string& oTarget, std::string& oArgs) {
                                           oTarget = m_Owner.Label();
                                           oArgs = rep != nullptr ? rep->Label() : "null";
                                         });
      // The answer is a plain flag with no room for an error, so a failing call reports the
      // representation as excluded.
      if (fault == Fault::Fail) return 1;
      // NullOut changes nothing here, and a handle without a node counts as not excluded.
      return rep != nullptr && rep->excludedByFilter ? 1 : 0;
    }
  } m_Filter{*this};
};

}  // namespace
}  // namespace qovsim

HRESULT QOVInstantiateComponent(const char* iClassName, const IID& iIID, void** oObject) {
  // A null name becomes an empty one, so both the description and strcmp get a valid string; it
  // matches no component and ends in E_FAIL.
  const char* name = iClassName != nullptr ? iClassName : "";
  const qovsim::Fault fault = qovsim::EnterDescribed(
      "QOVInstantiateComponent", [name](std::string&, std::string& oArgs) { oArgs = name; });
  // Tested after the entry call, so even a call with a null out-pointer passes through the entry,
  // and before the first write through oObject.
  if (oObject == nullptr) return E_INVALIDARG;
  *oObject = nullptr;
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  if (fault == qovsim::Fault::NullOut) return S_OK;
  if (std::strcmp(name, "QOVETPSStreamUnstreamServices") != 0) return E_FAIL;
  auto* service = new qovsim::StreamService();
  // This reference keeps the service through the query and is given up right after it, so the
  // factory keeps none and the caller holds what the query gave.
  service->AddRef();
  const HRESULT result = service->NodeQuery(iIID, oObject);
  service->Release();
  return result;
}

HRESULT QOVTPSInstantiateComponentBase(QOVTPSComponent iComponent, void** oObject) {
  const qovsim::Fault fault = qovsim::EnterDescribed(
      "QOVTPSInstantiateComponentBase",
      [iComponent](std::string&, std::string& oArgs) { oArgs = std::to_string(iComponent); });
  if (oObject == nullptr) return E_INVALIDARG;
  *oObject = nullptr;
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  if (fault == qovsim::Fault::NullOut) return S_OK;
  // One component is known; any other value fails with the out-pointer already null.
  if (iComponent != QOVTPSLightSetServicesComponent) return E_FAIL;
  auto* services = new qovsim::LightSetServices();
  // No Release follows: this reference passes to the caller. The pointer handed out is the
  // interface's, not the component's, so the caller must read the void pointer as
  // QOVITPSLightSetServices.
  services->AddRef();
  *oObject = services->Interface();
  return S_OK;
}

HRESULT QOVKORInstantiateComponentBase(QOVKORComponent iComponent, void** oObject) {
  const qovsim::Fault fault = qovsim::EnterDescribed(
      "QOVKORInstantiateComponentBase",
      [iComponent](std::string&, std::string& oArgs) { oArgs = std::to_string(iComponent); });
  if (oObject == nullptr) return E_INVALIDARG;
  *oObject = nullptr;
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  if (fault == qovsim::Fault::NullOut) return S_OK;
  if (iComponent != QOVKORRepRefFilterComponent) return E_FAIL;
  auto* filter = new qovsim::RepRefFilter();
  // As with the loading services, the caller takes over this reference, and must read the result
  // as QOVIKORRepRefFilter.
  filter->AddRef();
  *oObject = filter->Interface();
  return S_OK;
}
