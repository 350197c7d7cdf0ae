// The stand-in host's services and plain classes of the contracts: the monitor, the overload's
// physical object, the enumerated-object holder and the iterator (QOVSceneFramework.h), property
// values and notifications (QOVVisualization.h), and the components that the three factories
// create (QOVAnnotationModel.h: stream service, set loading services, representation filter).
#include <cstring>
#include <string>
#include <typeinfo>

#include "QOVProductNavigation.h"

#include "QOVSimWorld.h"
#include "SimNodes.h"

// ---------------------------------------------------------------------------------------------
// Scene framework
// ---------------------------------------------------------------------------------------------
HRESULT QOVUSMMonitor::GetCurrentState(QOVBaseUnknown* iContext, QOVIUSMState*& oState) {
  const char* op = "QOVUSMMonitor::GetCurrentState";
  // The lambda runs inside EnterDescribed, before it returns, so capturing the pointer by value
  // and writing references to local strings is enough. The fault that comes back steers the rest
  // of the method.
  const qovsim::Fault fault = qovsim::EnterDescribed(
      op, [iContext](std::string&, std::string& oArgs) { oArgs = qovsim::LabelOf(iContext); });
  // These checks record a violation and let the call go on, so a caller that passes a stale
  // pointer still gets the normal result.
  qovsim::ExpectNullOnEntry(op, "iContext", iContext);
  qovsim::ExpectNullOnEntry(op, "oState", oState);
  // The state is given unreferenced: a failure never hands it back.
  if (qovsim::Fails(fault)) return E_FAIL;
  // Success with a null pointer: a caller that tests the HRESULT alone would go on to use null.
  if (fault == qovsim::Fault::NullOut) {
    oState = nullptr;
    return S_OK;
  }
  // No current world and a world without a current state end the same way, with E_FAIL and oState
  // left as the caller passed it.
  qovsim::World* world = qovsim::World::Current();
  qovsim::SceneState* state = world != nullptr ? world->CurrentState() : nullptr;
  if (state == nullptr) return E_FAIL;
  // The monitor keeps the state; the caller gets no reference of its own, and a pointer that
  // is valid for the call under way.
  oState = static_cast<QOVIUSMState*>(state->FacetFor(IID_QOVIUSMState));
  qovsim::LendForTheCall(oState);
  return S_OK;
}

QOVBaseUnknown_var QOVUSMOverload::GetPhysicalObject() {
  if (qovsim::Node* overload = qovsim::NodeOf(this))
    overload->Use(*overload->RootIdentity(), "GetPhysicalObject");
  // The method has no HRESULT, so each fault, NullOut as well as the failing ones, comes out as an
  // empty handle.
  if (qovsim::EnterDescribed("QOVUSMOverload::GetPhysicalObject",
                             [this](std::string& oTarget, std::string&) {
                               oTarget = qovsim::LabelOf(this);
                             }) != qovsim::Fault::None)
    return QOVBaseUnknown_var();
  // The overload hands its object on: the host reaches it afresh.
  if (qovsim::Node* physical = qovsim::NodeOf(m_PhysicalObject)) physical->RootObject();
  return QOVBaseUnknown_var(m_PhysicalObject);
}

// The result of EnterDescribed is dropped because a void method can't report failure: a planned
// fault doesn't stop the object from being stored.
void QOVUSMObject::SetObject(QOVBaseUnknown* iObject) {
  const char* op = "QOVUSMObject::SetObject";
  qovsim::EnterDescribed(
      op, [iObject](std::string&, std::string& oArgs) { oArgs = qovsim::LabelOf(iObject); });
  // An enumerated object: a representation reference (through whichever of its pointers).
  qovsim::Node* node = qovsim::NodeOf(iObject);
  // An object that belongs to no node passes, since there are no facets to ask about; null and a
  // node without the representation reference facet are recorded. The null test comes first, so
  // the received text is "null" in that case and LabelOf isn't called.
  QOVSIM_EXPECT(op, "iObject",
                iObject != nullptr &&
                    (node == nullptr || node->FacetFor(IID_QOVIPLMNavRepReference) != nullptr),
                iObject == nullptr ? std::string("null") : qovsim::LabelOf(iObject),
                "a representation reference");
  // Stored even when the check above recorded a violation, null included.
  m_Object = iObject;
}

namespace {
std::string IteratorClass(const void* iIterator) {
  // The cast back from void* is exact because the constructor registers its own this pointer, of
  // this same class. The ledger gets the function and not a finished name: during the base
  // constructor typeid would still give the base class, not the derived iterator.
  return "iterator " +
         qovsim::Demangled(typeid(*static_cast<const QOVUSMObjIterator*>(iIterator)).name());
}
}  // namespace

// An iterator is the caller's to delete: the ledger counts it from its construction.
QOVUSMObjIterator::QOVUSMObjIterator() { qovsim::Ledger::EnterOther(this, &IteratorClass); }
// Leaves under the same base-class address that the constructor entered, whatever the layout of
// the derived iterator.
QOVUSMObjIterator::~QOVUSMObjIterator() { qovsim::Ledger::LeaveOther(this); }

// ---------------------------------------------------------------------------------------------
// Visualization
// ---------------------------------------------------------------------------------------------
QOVVisPropertiesValues::QOVVisPropertiesValues() : m_Show(QOVShowAttributShow), m_HasShow(false) {}

// Fails while m_HasShow is false, unlike GetShowAttr. On a newly built object this returns E_FAIL
// and leaves oShow alone, while GetShowAttr returns S_OK with QOVShowAttributShow, the
// constructor's default.
HRESULT QOVVisPropertiesValues::GetShow(QOVShowAttribut& oShow) {
  const qovsim::Fault fault = qovsim::Enter("QOVVisPropertiesValues::GetShow", "");
  qovsim::ExpectValue("QOVVisPropertiesValues::GetShow", "oShow", oShow, 0, "0 before the call");
  if (qovsim::Fails(fault) || !m_HasShow) return E_FAIL;
  // Under NullOut the call reports success but oShow keeps the value it had on entry.
  if (fault == qovsim::Fault::None) oShow = m_Show;
  return S_OK;
}

HRESULT QOVVisPropertiesValues::GetShowAttr(QOVShowAttribut& oShow) {
  const qovsim::Fault fault = qovsim::Enter("QOVVisPropertiesValues::GetShowAttr", "");
  qovsim::ExpectValue("QOVVisPropertiesValues::GetShowAttr", "oShow", oShow, 0,
                      "0 before the call");
  if (qovsim::Fails(fault)) return E_FAIL;
  if (fault == qovsim::Fault::None) oShow = m_Show;
  return S_OK;
}

HRESULT QOVVisPropertiesValues::SetShowAttr(QOVShowAttribut iShow) {
  // With no out value to blank, NullOut is treated like a failure: the method returns before the
  // value is checked or stored.
  if (qovsim::EnterDescribed("QOVVisPropertiesValues::SetShowAttr",
                             [iShow](std::string&, std::string& oArgs) {
                               oArgs = std::to_string(iShow);
                             }) != qovsim::Fault::None)
    return E_FAIL;
  // A value out of range is recorded, not refused: 2 leaves a violation with the text "2", then
  // goes to FillShow and the call returns S_OK.
  QOVSIM_EXPECT("QOVVisPropertiesValues::SetShowAttr", "iShow",
                iShow == QOVShowAttributShow || iShow == QOVShowAttributNoShow,
                std::to_string(iShow), "0 (shown) or 1 (hidden)");
  FillShow(iShow);
  return S_OK;
}

QOVModify::QOVModify(QOVBaseUnknown* iObject, const IID& iId, int iFlag)
    : m_Object(iObject), m_Id(iId), m_Flag(iFlag) {
  // Counted before the checks, so a notification built with wrong arguments is counted too and its
  // destructor has something to take back.
  ++qovsim::LiveNotifications();
  const char* op = "QOVModify::QOVModify";
  QOVSIM_EXPECT(op, "iObject", iObject != nullptr, "null", "the changed object");
  QOVSIM_EXPECT(op, "iId", iId == QOVBaseUnknown::ClassId(), qovsim::InterfaceName(iId),
                "QOVBaseUnknown::ClassId()");
  qovsim::ExpectValue(op, "iFlag", iFlag, 1, "a modification");
}
QOVModify::~QOVModify() {
  // The counter is an unsigned size_t: taking one from 0 would wrap to the largest value.
  if (qovsim::LiveNotifications() > 0) --qovsim::LiveNotifications();
}

// ---------------------------------------------------------------------------------------------
// Components
// ---------------------------------------------------------------------------------------------
namespace qovsim {
namespace {

// The node that a handle's object belongs to.
Node* SiteOf(const QOVBaseUnknown_var& iObject) {
  return NodeOf(static_cast<QOVBaseUnknown*>(iObject));
}

// Null gives false, so callers may pass the result of SiteOf unchecked; they then have to choose
// the text "null" themselves before asking the site for its kind.
bool IsRepInstanceOrOccurrence(Node* iSite) {
  return iSite != nullptr && (iSite->FacetFor(IID_QOVIPLMNavRepInstance) != nullptr ||
                              iSite->FacetFor(IID_QOVIPLMNavOccurrence) != nullptr);
}

// The end of a component factory: the new component referenced through the out-pointer, given
// with success, or with a failure that hands back.
HRESULT GiveComponent(void* iInterface, void** oObject, Fault iFault) {
  *oObject = iInterface;
  // The pointer is already written when the failure is chosen, which is what handing back means
  // here. Fail and NullOut must be dealt with before this call, as both would come out as S_OK
  // with a component.
  return iFault == Fault::FailHandBack ? E_FAIL : S_OK;
}

// The root object carries the life and the bookkeeping, and the nested facet carries the
// interface, reaching the root through m_Owner. The facet is a member, so an interface pointer is
// good for no longer than the service itself.
class StreamService : public SimRoot<QOVBaseUnknown> {
 public:
  // FindLightSet lends sets out against this service as owner, so those loans have to end with it.
  ~StreamService() override { EndLoans(); }
  StreamService() : SimRoot<QOVBaseUnknown>("StreamService", "stream service") {
    KeepAsShell();
    // Offered under its id because QOVInstantiateComponent reaches the interface through
    // NodeQuery. The cast fixes which base subobject the pointer names, which matters as the
    // factory passes it on as void*.
    Offer(IID_QOVITPSStreamUnstreamServices,
          static_cast<QOVITPSStreamUnstreamServices*>(&m_Service), &m_Service);
  }

 private:
  class ServiceFacet : public UFacet<QOVITPSStreamUnstreamServices> {
   public:
    using UFacet::UFacet;
    // Looks only at the set already stored at the site. A set that is merely loadable counts as
    // not found until LoadLightSet has stored it.
    HRESULT FindLightSet(const QOVBaseUnknown_var& iRep, QOVBaseUnknown*& oLightSet,
                         unsigned char& oFound) override {
      m_Owner.Use(*this, "FindLightSet");
      Node* site = SiteOf(iRep);
      const Fault fault = EnterDescribed("QOVITPSStreamUnstreamServices::FindLightSet",
                                         [&](std::string& oTarget, std::string& oArgs) {
                                           oTarget = m_Owner.Label();
                                           oArgs = site != nullptr ? site->Label() : "null";
                                         });
      const char* op = "QOVITPSStreamUnstreamServices::FindLightSet";
      QOVSIM_EXPECT(op, "iRep", IsRepInstanceOrOccurrence(site),
                    site != nullptr ? site->Kind() : "null",
                    "a representation instance or an occurrence");
      ExpectNullOnEntry(op, "oLightSet", oLightSet);
      ExpectValue(op, "oFound", oFound, 0, "0 before the call");
      // The set is given unreferenced: a failure never hands it back.
      if (Fails(fault)) return E_FAIL;
      // The flag says found while the pointer is null, so a caller that trusts oFound alone is
      // caught out.
      if (fault == Fault::NullOut) {
        oLightSet = nullptr;
        oFound = 1;
        return S_OK;
      }
      // Finding no set is an answer, not an error: S_OK with oFound 0. A null handle ends here
      // too, after its violation is recorded.
      if (site == nullptr || site->storedSet == nullptr) {
        oLightSet = nullptr;
        oFound = 0;
        return S_OK;
      }
      // The service gives the set without a reference for the caller, through a pointer that
      // is valid while the service lives: the caller takes its own reference before it lets
      // the service go.
      oFound = 1;
      oLightSet = site->storedSet->SetInterface();
      LendOutWhile(oLightSet, m_Owner);
      return S_OK;
    }
  } m_Service{*this};
};

class LightSetServices : public SimRoot<QOVBaseUnknown> {
 public:
  LightSetServices() : SimRoot<QOVBaseUnknown>("LightSetServices", "set loading services") {
    KeepAsShell();
    // Tracked, not offered under an id: the factory takes the pointer straight from Interface()
    // and makes no query.
    Track(static_cast<QOVITPSLightSetServices*>(&m_Service), &m_Service);
  }
  QOVITPSLightSetServices* Interface() { return &m_Service; }

 private:
  class ServiceFacet : public UFacet<QOVITPSLightSetServices> {
   public:
    using UFacet::UFacet;
    // Takes the stored set if the site has one, else the loadable one. For a site with just a
    // loadable set, FindLightSet first gives oFound 0; after a successful load it gives oFound 1
    // and that same set.
    HRESULT LoadLightSet(const QOVBaseUnknown_var& iRepInst, QOVBaseUnknown_var& oLightSet,
                         unsigned char& oFlag, unsigned char iModeA, unsigned char iModeB,
                         unsigned char iModeC) override {
      m_Owner.Use(*this, "LoadLightSet");
      Node* site = SiteOf(iRepInst);
      const Fault fault = EnterDescribed(
          "QOVITPSLightSetServices::LoadLightSet", [&](std::string& oTarget, std::string& oArgs) {
            oTarget = m_Owner.Label();
            oArgs = (site != nullptr ? site->Label() : std::string("null")) + " " +
                    std::to_string(iModeA) + "," + std::to_string(iModeB) + "," +
                    std::to_string(iModeC);
          });
      const char* op = "QOVITPSLightSetServices::LoadLightSet";
      QOVSIM_EXPECT(op, "iRepInst", IsRepInstanceOrOccurrence(site),
                    site != nullptr ? site->Kind() : "null",
                    "a representation instance (or the occurrence that stands for it)");
      QOVSIM_EXPECT(op, "oLightSet", oLightSet.IsNull(), "a handle that is not empty",
                    "an empty handle, which the call fills");
      ExpectValue(op, "oFlag", oFlag, 0, "0 before the call");
      // The three modes are checked against 0, 1, 1 and have no part in choosing the set, so other
      // values leave violations but the same result.
      ExpectValue(op, "iModeA", iModeA, 0, "the first loading mode");
      ExpectValue(op, "iModeB", iModeB, 1, "the second loading mode");
      ExpectValue(op, "iModeC", iModeC, 1, "the third loading mode");
      // Tests Fail alone, not Fails(): FailHandBack has to go on until the handle is filled.
      if (fault == Fault::Fail) return E_FAIL;
      if (fault == Fault::NullOut) {
        oLightSet = nullptr;
        return S_OK;
      }
      if (site == nullptr) return E_FAIL;
      LightSet* set = site->storedSet != nullptr ? site->storedSet : site->loadableSet;
      if (set == nullptr) return E_FAIL;
      oLightSet = set->RootObject();
      // The handle is filled but the site and oFlag stay untouched, so this failed load doesn't
      // make a loadable set visible to FindLightSet.
      if (fault == Fault::FailHandBack) return E_FAIL;
      // Once loaded, the set is found at its site too.
      site->storedSet = set;
      oFlag = 1;
      return S_OK;
    }
  } m_Service{*this};
};

class RepRefFilter : public SimRoot<QOVBaseUnknown> {
 public:
  RepRefFilter() : SimRoot<QOVBaseUnknown>("RepRefFilter", "representation filter") {
    KeepAsShell();
    Track(static_cast<QOVIKORRepRefFilter*>(&m_Filter), &m_Filter);
  }
  QOVIKORRepRefFilter* Interface() { return &m_Filter; }

 private:
  class FilterFacet : public UFacet<QOVIKORRepRefFilter> {
   public:
    using UFacet::UFacet;
    // The answer is a flag byte with no HRESULT beside it, so a fault can only show as one of the
    // two answers.
    unsigned char IsRepRefExcluded(const QOVBaseUnknown_var& iRepRef) override {
      m_Owner.Use(*this, "IsRepRefExcluded");
      Node* rep = SiteOf(iRepRef);
      const Fault fault = EnterDescribed("QOVIKORRepRefFilter::IsRepRefExcluded",
                                         [&](std::string& oTarget, std::string& oArgs) {
                                           oTarget = m_Owner.Label();
                                           oArgs = rep != nullptr ? rep->Label() : "null";
                                         });
      QOVSIM_EXPECT("QOVIKORRepRefFilter::IsRepRefExcluded", "iRepRef",
                    rep != nullptr && rep->FacetFor(IID_QOVIPLMNavRepReference) != nullptr,
                    rep != nullptr ? rep->Kind() : "null", "a representation reference");
      // A failure reads as "excluded"; the caller can't tell it from a real exclusion.
      if (Fails(fault)) return 1;
      // NullOut has no special case and gets the normal answer. A null reference counts as not
      // excluded, 0, after its violation.
      return rep != nullptr && rep->excludedByFilter ? 1 : 0;
    }
  } m_Filter{*this};
};

// A factory of the contract that makes one component, named by its number (iOnly): the
// component made, handed out and given through oObject, or the fault asked for.
template <class Made, class Component>
HRESULT InstantiateComponent(const char* iOp, Component iComponent, Component iOnly,
                             const char* iOnlyText, void** oObject) {
  const Fault fault = EnterDescribed(
      iOp, [iComponent](std::string&, std::string& oArgs) { oArgs = std::to_string(iComponent); });
  ExpectValue(iOp, "iComponent", iComponent, iOnly, iOnlyText);
  // Must come before the next check, which dereferences oObject.
  if (oObject == nullptr) return E_INVALIDARG;
  ExpectNullOnEntry(iOp, "oObject", *oObject);
  // FailHandBack is let through on purpose, since GiveComponent needs a real component to hand
  // back with E_FAIL.
  if (fault == Fault::Fail) return E_FAIL;
  if (fault == Fault::NullOut) {
    *oObject = nullptr;
    return S_OK;
  }
  // Comes after the NullOut case, so a wrong component number under that fault still returns S_OK
  // with null. Otherwise it fails here, before anything is built.
  if (iComponent != iOnly) return E_FAIL;
  auto* made = new Made();
  // Done for both outcomes of GiveComponent, so a component that goes back with E_FAIL has been
  // handed out just like one given with success.
  HandOut(made->Interface());
  return GiveComponent(made->Interface(), oObject, fault);
}

}  // namespace
}  // namespace qovsim

HRESULT QOVInstantiateComponent(const char* iClassName, const IID& iIID, void** oObject) {
  const char* op = "QOVInstantiateComponent";
  // A null name becomes "" for the journal text and for strcmp, neither of which can take null.
  // ExpectText still gets the raw pointer, so it reports null and not an empty text; the call then
  // ends in E_FAIL at the name comparison.
  const char* name = iClassName != nullptr ? iClassName : "";
  const qovsim::Fault fault =
      qovsim::EnterDescribed(op, [name](std::string&, std::string& oArgs) { oArgs = name; });
  qovsim::ExpectText(op, "iClassName", iClassName, "QOVETPSStreamUnstreamServices");
  QOVSIM_EXPECT(op, "iIID", iIID == IID_QOVITPSStreamUnstreamServices, qovsim::InterfaceName(iIID),
                "the id of QOVITPSStreamUnstreamServices");
  if (oObject == nullptr) return E_INVALIDARG;
  qovsim::ExpectNullOnEntry(op, "oObject", *oObject);
  if (fault == qovsim::Fault::Fail) return E_FAIL;
  if (fault == qovsim::Fault::NullOut) {
    *oObject = nullptr;
    return S_OK;
  }
  if (std::strcmp(name, "QOVETPSStreamUnstreamServices") != 0) return E_FAIL;
  auto* service = new qovsim::StreamService();
  // A reference of the factory's own, which holds the service while it is being queried. The
  // Release at the end gives it back on success and failure alike.
  service->AddRef();
  void* found = nullptr;
  // An id other than the due one has been recorded but not refused; the query decides. If it fails
  // yet leaves a pointer, that reference is released here and oObject isn't written.
  HRESULT result = service->NodeQuery(iIID, &found);
  if (SUCCEEDED(result))
    result = qovsim::GiveComponent(found, oObject, fault);
  else if (found != nullptr)
    static_cast<QOVITPSStreamUnstreamServices*>(found)->Release();  // a query that handed back
  service->Release();
  return result;
}

// The caller receives the pointer from LightSetServices::Interface() as void*, so it must cast it
// back to QOVITPSLightSetServices* and to no other type.
HRESULT QOVTPSInstantiateComponentBase(QOVTPSComponent iComponent, void** oObject) {
  return qovsim::InstantiateComponent<qovsim::LightSetServices>(
      "QOVTPSInstantiateComponentBase", iComponent, QOVTPSLightSetServicesComponent,
      "QOVTPSLightSetServicesComponent, the set loading services", oObject);
}

// Same path as the set loading factory, but the void* here stands for a QOVIKORRepRefFilter*.
HRESULT QOVKORInstantiateComponentBase(QOVKORComponent iComponent, void** oObject) {
  return qovsim::InstantiateComponent<qovsim::RepRefFilter>(
      "QOVKORInstantiateComponentBase", iComponent, QOVKORRepRefFilterComponent,
      "QOVKORRepRefFilterComponent, the representation filter", oObject);
}
