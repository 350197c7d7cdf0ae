// The stand-in runtime's class descriptions, dictionary, and TIE and BOA shells.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "SimInternal.h"

// ---------------------------------------------------------------------------------------------
// Class descriptions
// ---------------------------------------------------------------------------------------------
QOVMetaClass::QOVMetaClass(const IID& iIID, const char* iName, const QOVMetaClass* iParent,
                           const QOVMetaClass* iSecond, ENUMTypeOfClass iKind)
    : m_Id(iIID),
      m_Name(iName != nullptr ? iName : ""),
      m_Parent(iParent),
      m_Second(iSecond),
      m_Kind(iKind) {}

int QOVMetaClass::IsAKindOf(const char* iName) const {
  if (iName == nullptr) return 0;
  for (const QOVMetaClass* meta = this; meta != nullptr; meta = meta->m_Parent)
    if (meta->m_Name == iName) return 1;
  return 0;
}

namespace {

// A class id made from a class name, so that each extension class has its own.
CLSID ClassIdFromName(const char* iName) {
  uint64_t hash = 1469598103934665603ull;
  for (const char* p = iName; *p != 0; ++p)
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  CLSID id{};
  id.Data1 = static_cast<uint32_t>(hash >> 32);
  id.Data2 = static_cast<uint16_t>(hash >> 16);
  id.Data3 = static_cast<uint16_t>(hash);
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(hash >> (8 * i));
  return id;
}

struct Entry {
  int number;
  bool extension;
  IID iid;                      // the interface's id
  QOVMetaClass* description;    // interface description, or implementation description
  QOVMetaClass* interfaceMeta;  // extensions: the interface they implement
  QOVCreateFunction create;
};

struct DictionaryState {
  std::map<std::string, std::unique_ptr<QOVMetaClass>> extensionClasses;
  // Interface descriptions entered by AddDictionary, by interface name.
  std::map<std::string, std::pair<IID, QOVMetaClass*>> descriptions;
  std::vector<Entry> entries;
  int next = 0;
};

DictionaryState& TheDictionary() {
  static DictionaryState* state = new DictionaryState();
  return *state;
}

QOVBaseUnknown* g_currentTieImplementation = nullptr;

}  // namespace

QOVMetaClass* fct_RetrieveMetaObject(const char* iClassName, ENUMTypeOfClass iKind,
                                     const QOVMetaClass* iBase, const char* iLateType,
                                     const char* iFramework, int iNumber) {
  if (qovsim::Enter("fct_RetrieveMetaObject", "", iClassName) != qovsim::Fault::None)
    return nullptr;
  auto& classes = TheDictionary().extensionClasses;
  auto found = classes.find(iClassName);
  if (found != classes.end()) return found->second.get();
  auto meta = std::make_unique<QOVMetaClass>(ClassIdFromName(iClassName), iClassName, iBase,
                                             nullptr, iKind);
  meta->SetLateType(iLateType);
  meta->SetFWname(iFramework);
  meta->SetNumber(iNumber);
  QOVMetaClass* result = meta.get();
  classes[iClassName] = std::move(meta);
  return result;
}

void AddDictionary(const IID& iIID, const CLSID&, const char* iName, const char*, void*,
                   QOVMetaClass* iDescription, void*, void*, int, int, int, void*) {
  if (qovsim::Enter("AddDictionary", "", iName != nullptr ? iName : "") != qovsim::Fault::None)
    return;
  TheDictionary().descriptions[iName != nullptr ? iName : ""] = {iIID, iDescription};
}

QOVFillDictionary::QOVFillDictionary(const IID& iIID, const CLSID&, QOVMetaClass* iDescription,
                                     void*)
    : m_Entry(0) {
  if (qovsim::Enter("QOVFillDictionary", "",
                    iDescription != nullptr ? iDescription->GetName() : "") != qovsim::Fault::None)
    return;
  DictionaryState& dictionary = TheDictionary();
  m_Entry = ++dictionary.next;
  dictionary.entries.push_back({m_Entry, false, iIID, iDescription, nullptr, nullptr});
}

QOVFillDictionary::QOVFillDictionary(QOVMetaClass* iImplementation, QOVMetaClass* iInterface,
                                     QOVCreateFunction iCreate, void*, int)
    : m_Entry(0) {
  if (qovsim::Enter("QOVFillDictionary", "",
                    iImplementation != nullptr ? iImplementation->GetName() : "") !=
      qovsim::Fault::None)
    return;
  DictionaryState& dictionary = TheDictionary();
  m_Entry = ++dictionary.next;
  const IID iid = iInterface != nullptr ? iInterface->GetClassId() : IID{};
  dictionary.entries.push_back({m_Entry, true, iid, iImplementation, iInterface, iCreate});
}

QOVFillDictionary::~QOVFillDictionary() {
  auto& entries = TheDictionary().entries;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->number == m_Entry) {
      entries.erase(it);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// The host's own interface descriptions
// ---------------------------------------------------------------------------------------------
QOVMetaClass* QOVIUSMEnumerator::MetaObject() {
  static QOVMetaClass meta(IID_QOVIUSMEnumerator, "QOVIUSMEnumerator", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}
QOVMetaClass* QOVIUSMGrabber::MetaObject() {
  static QOVMetaClass meta(IID_QOVIUSMGrabber, "QOVIUSMGrabber", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}
QOVMetaClass* QOVIUSMUpdater::MetaObject() {
  static QOVMetaClass meta(IID_QOVIUSMUpdater, "QOVIUSMUpdater", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}

// ---------------------------------------------------------------------------------------------
// The dictionary as the host's frameworks see it
// ---------------------------------------------------------------------------------------------
namespace qovsim {

std::vector<DictionaryEntry> Dictionary::Entries() {
  std::vector<DictionaryEntry> result;
  for (const Entry& entry : TheDictionary().entries) {
    DictionaryEntry out;
    out.kind = entry.extension ? "extension" : "interface";
    if (entry.description != nullptr) {
      out.name = entry.description->GetName();
      out.lateType = entry.description->GetLateType();
      out.framework = entry.description->GetFWname();
    }
    out.interfaceName =
        entry.interfaceMeta != nullptr ? entry.interfaceMeta->GetName() : InterfaceName(entry.iid);
    result.push_back(out);
  }
  return result;
}

QOVMetaClass* Dictionary::FindInterface(const IID& iIID) {
  for (const Entry& entry : TheDictionary().entries)
    if (!entry.extension && entry.iid == iIID) return entry.description;
  for (const auto& described : TheDictionary().descriptions)
    if (described.second.first == iIID) return described.second.second;
  return nullptr;
}

HRESULT Dictionary::CreateExtension(const char* iLateType, const IID& iIID,
                                    QOVBaseUnknown* iExtended, void** oObject) {
  if (oObject == nullptr) return E_INVALIDARG;
  *oObject = nullptr;
  for (const Entry& entry : TheDictionary().entries) {
    if (!entry.extension || entry.create == nullptr || !(entry.iid == iIID)) continue;
    if (entry.description == nullptr ||
        std::strcmp(entry.description->GetLateType(), iLateType) != 0)
      continue;
    QOVBaseUnknown* created = entry.create(iExtended, nullptr);
    if (created == nullptr) return E_OUTOFMEMORY;
    const HRESULT result = created->QueryInterface(iIID, oObject);
    if (FAILED(result) || *oObject == nullptr) {
      // Nobody holds the new object: take and give back one reference to destroy it.
      created->AddRef();
      created->Release();
    }
    return result;
  }
  return E_NOINTERFACE;
}

QOVBaseUnknown* CurrentTieImplementation() { return g_currentTieImplementation; }

}  // namespace qovsim

// ---------------------------------------------------------------------------------------------
// TIE shells
// ---------------------------------------------------------------------------------------------
QOVBaseUnknown* Tie_StackCtx::Run(Tie_StackCtx* iContext, QOVBaseUnknown* iImpl) {
  // A failing run opens nothing and gives no object to call.
  if (qovsim::EnterDescribed("Tie_StackCtx::Run", [iImpl](std::string& oTarget, std::string&) {
        oTarget = qovsim::LabelOf(iImpl);
      }) != qovsim::Fault::None)
    return nullptr;
  if (iContext == nullptr || iContext->Location == nullptr) return iImpl;
  iContext->Saved = *iContext->Location;
  *iContext->Location = iImpl;
  return iImpl;
}

Tie_StackCtx* Tie_Construct(QOVBaseUnknown*, QOVMetaClass* iInterfaceClass,
                            QOVBaseUnknown** ioImplPlace, int, QOVBaseUnknown* iFirst, const CLSID&,
                            ENUMTypeOfClass, Tie_StackCtx*, QOVInstanceFactory iCreateImpl,
                            QOVBaseUnknown* iSecond, QOVBaseUnknown** ioExtendedPlace) {
  const std::string name = iInterfaceClass != nullptr ? iInterfaceClass->GetName() : "";
  const qovsim::Fault fault = qovsim::Enter("Tie_Construct", "", name);

  // The TIE holds one reference on its implementation: a shared one, or a new one.
  QOVBaseUnknown* impl = iSecond != nullptr ? iSecond : (iCreateImpl ? iCreateImpl() : nullptr);
  if (impl != nullptr) impl->AddRef();
  if (ioImplPlace != nullptr) *ioImplPlace = impl;
  // The extended object is not held: it owns the extension's life, not the other way round.
  if (ioExtendedPlace != nullptr) *ioExtendedPlace = iFirst;

  if (fault != qovsim::Fault::None) return nullptr;
  // One call context per interface class, kept by the runtime.
  static std::map<const QOVMetaClass*, std::unique_ptr<Tie_StackCtx>>* contexts =
      new std::map<const QOVMetaClass*, std::unique_ptr<Tie_StackCtx>>();
  auto& context = (*contexts)[iInterfaceClass];
  if (!context) {
    context = std::make_unique<Tie_StackCtx>();
    context->Location = &g_currentTieImplementation;
  }
  return context.get();
}

void Tie_Destruct(QOVBaseUnknown*, QOVBaseUnknown** ioImplPlace, ENUMTypeOfClass, uint32_t) {
  qovsim::Enter("Tie_Destruct", "");  // journaled so that a test sees which TIEs are undone
  if (ioImplPlace == nullptr || *ioImplPlace == nullptr) return;
  QOVBaseUnknown* impl = *ioImplPlace;
  *ioImplPlace = nullptr;
  impl->Release();
}

HRESULT Tie_Query(QOVBaseUnknown* iTie, QOVBaseUnknown*, QOVBaseUnknown* iExtended,
                  QOVMetaClass* iInterfaceClass, int, const IID& iIID, void** oObject) {
  if (oObject == nullptr) return E_INVALIDARG;
  *oObject = nullptr;
  const qovsim::Fault fault =
      qovsim::EnterDescribed("Tie_Query", [&](std::string& oTarget, std::string& oArgs) {
        oTarget = iInterfaceClass != nullptr ? iInterfaceClass->GetName() : "";
        oArgs = qovsim::InterfaceName(iIID);
      });
  if (fault == qovsim::Fault::Fail) return E_NOINTERFACE;
  if (fault == qovsim::Fault::NullOut) return S_OK;
  const bool own =
      iIID == IID_IUnknown || (iInterfaceClass != nullptr && iInterfaceClass->GetClassId() == iIID);
  if (own) {
    iTie->AddRef();
    *oObject = iTie;
    return S_OK;
  }
  // Every other interface, the root included, is the extended object's.
  if (iExtended != nullptr) return iExtended->QueryInterface(iIID, oObject);
  return E_NOINTERFACE;
}

ULONG Tie_AddRef(QOVBaseUnknown*, ENUMTypeOfClass, uint32_t* ioRefCount) { return ++*ioRefCount; }

ULONG Tie_Release(int& oDelete, QOVBaseUnknown** ioImplPlace, QOVBaseUnknown*, ENUMTypeOfClass,
                  uint32_t* ioRefCount) {
  oDelete = 0;
  if (*ioRefCount == 0) {
    // Recorded even for a TIE whose implementation could not be made.
    qovsim::Ledger::OverRelease(ioImplPlace != nullptr ? *ioImplPlace : nullptr);
    return 0;
  }
  const ULONG left = --*ioRefCount;
  oDelete = left == 0 ? 1 : 0;
  return left;
}

HRESULT Tie_GetTypeInfoCount(QOVBaseUnknown*, QOVMetaClass*, unsigned int* oCount) {
  if (oCount != nullptr) *oCount = 0;
  return S_OK;
}
HRESULT Tie_GetTypeInfo(QOVBaseUnknown*, QOVMetaClass*, unsigned int, unsigned long, void** oInfo) {
  if (oInfo != nullptr) *oInfo = nullptr;
  return E_NOTIMPL;
}
HRESULT Tie_GetIDsOfNames(QOVBaseUnknown*, QOVMetaClass*, const IID&, char**, unsigned int,
                          unsigned long, long*) {
  return E_NOTIMPL;
}
HRESULT Tie_Invoke(QOVBaseUnknown*, QOVMetaClass*, long, const IID&, unsigned long, unsigned short,
                   void*, void*, void*, unsigned int*) {
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// BOA shell
// ---------------------------------------------------------------------------------------------
QOVBaseUnknown* ToCreateBOA(QOVBaseUnknown*, QOVBaseUnknown*, QOVMetaClass*, const IID&,
                            QOVInstanceFactory iFactory) {
  return iFactory != nullptr ? iFactory() : nullptr;
}
