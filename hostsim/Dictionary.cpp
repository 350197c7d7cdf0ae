// The stand-in runtime's class descriptions, dictionary, and TIE and BOA shells.
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "SimInternal.h"

using qovsim::ExpectNullOnEntry;
using qovsim::ExpectText;
using qovsim::ExpectValue;

// ---------------------------------------------------------------------------------------------
// Class descriptions
// ---------------------------------------------------------------------------------------------
namespace {

// A null description is accepted because the checks below pass the received pointer here before
// anything has proved it valid. The texts are literals, so the result stays valid for as long as a
// caller keeps it.
const char* KindText(const QOVMetaClass* iMeta) {
  if (iMeta == nullptr) return "null";
  switch (iMeta->GetTypeOfClass()) {
    case QOVLateTypeExtension:
      return "a late-type extension description (kind 4)";
    case QOVBOAExtension:
      return "a BOA extension description (kind 5)";
    case QOVTIEInterfaceClass:
      return "a TIE interface class (kind 6)";
    case QOVInterfaceDescription:
      return "an interface description (kind 8)";
    default:
      return "another description";
  }
}

// False for null, so a condition such as IsKind(x, kind) && x->GetClassId() == id can use the
// pointer after the first test.
bool IsKind(const QOVMetaClass* iMeta, ENUMTypeOfClass iKind) {
  return iMeta != nullptr && iMeta->GetTypeOfClass() == iKind;
}

// An implementation class is described by kind 4 (late-type) or kind 5 (BOA); the dictionary and
// the TIE shells treat both as implementations.
bool IsExtension(const QOVMetaClass* iMeta) {
  return IsKind(iMeta, QOVLateTypeExtension) || IsKind(iMeta, QOVBOAExtension);
}

// The name the runtime knows an interface id by, when it knows it.
void ExpectInterfaceName(const char* iOp, const IID& iIID, const char* iName) {
  const std::string known = qovsim::InterfaceName(iIID);
  // An empty name, or one starting with a brace, counts as an id without a known name. There is
  // nothing to compare then, so an interface that the runtime does not know by name passes.
  if (known.empty() || known[0] == '{') return;
  ExpectText(iOp, "iName", iName, known.c_str());
}

// A class's description is made once and kept for the life of whoever made it (the host, or the
// module until it is unloaded). The descriptions alive, by class (name and kind): a second one
// of a class while the first lives is an object of its own, which the ledger counts until it is
// destroyed, so that a description made again at each need shows as what it is, a leak.
std::map<std::string, int>& LiveDescriptions() {
  static auto* live = new std::map<std::string, int>();  // lives to the very end of the process
  return *live;
}

std::string DescribedClass(const QOVMetaClass& iMeta) {
  return iMeta.GetName() + std::string(" (kind ") + std::to_string(iMeta.GetTypeOfClass()) + ")";
}

std::string DescriptionMadeAgain(const void* iMeta) {
  return "class description " + DescribedClass(*static_cast<const QOVMetaClass*>(iMeta)) +
         ", made again while one lives";
}

}  // namespace

QOVMetaClass::QOVMetaClass(const IID& iIID, const char* iName, const QOVMetaClass* iParent,
                           const QOVMetaClass* iSecond, ENUMTypeOfClass iKind)
    : m_Id(iIID),
      m_Name(iName != nullptr ? iName : ""),
      m_Parent(iParent),
      m_Second(iSecond),
      m_Kind(iKind) {
  const char* op = "QOVMetaClass::QOVMetaClass";
  if (iKind == QOVInterfaceDescription) {
    // An interface based on the root class.
    ExpectInterfaceName(op, iIID, iName);
    QOVSIM_EXPECT(op, "iParent", iParent == QOVBaseUnknown::MetaObject(), KindText(iParent),
                  "QOVBaseUnknown::MetaObject(), the root class's description");
    QOVSIM_EXPECT(op, "iSecond", iSecond == nullptr, KindText(iSecond), "null");
  } else if (iKind == QOVTIEInterfaceClass) {
    ExpectInterfaceName(op, iIID, iName);
    QOVSIM_EXPECT(op, "iParent",
                  IsKind(iParent, QOVInterfaceDescription) && iParent->GetClassId() == iIID,
                  KindText(iParent), "the interface's own description (kind 8, the same id)");
    QOVSIM_EXPECT(op, "iSecond", IsExtension(iSecond), KindText(iSecond),
                  "the implementation class's description");
  }
  if (++LiveDescriptions()[DescribedClass(*this)] > 1)
    qovsim::Ledger::EnterOther(this, &DescriptionMadeAgain);
}

QOVMetaClass::~QOVMetaClass() {
  auto& live = LiveDescriptions();
  auto found = live.find(DescribedClass(*this));
  if (found != live.end() && --found->second == 0) live.erase(found);
  qovsim::Ledger::LeaveOther(this);
}

// Walks from this description up through the parents and gives 1 at the first match, the class
// itself included. The second description is not followed, so a TIE interface class is a kind of
// its interface and of the root class, but not of its implementation class.
int QOVMetaClass::IsAKindOf(const char* iName) const {
  if (iName == nullptr) return 0;
  for (const QOVMetaClass* meta = this; meta != nullptr; meta = meta->m_Parent)
    if (meta->m_Name == iName) return 1;
  return 0;
}

namespace {

// A class id made from a class name, so that each extension class has its own.
CLSID ClassIdFromName(const char* iName) {
  // The id depends on the name alone, so a class gets the same id in each run and wherever it is
  // computed.
  uint64_t hash = 1469598103934665603ull;
  // Multiplying after each byte makes the order of the characters count, so names with the same
  // letters in another order normally differ. The unsigned cast gives bytes above 127 the same
  // value whether or not char is signed on the platform.
  for (const char* p = iName; *p != 0; ++p)
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  CLSID id{};
  // Data1 takes the upper 32 bits of the hash, Data2 bits 16 to 31 and Data3 bits 0 to 15, which
  // together hold all of it. Data4 repeats the same eight bytes, lowest first, so the id carries
  // 64 bits of distinction, not 128.
  id.Data1 = static_cast<uint32_t>(hash >> 32);
  id.Data2 = static_cast<uint16_t>(hash >> 16);
  id.Data3 = static_cast<uint16_t>(hash);
  for (int i = 0; i < 8; ++i) id.Data4[i] = static_cast<uint8_t>(hash >> (8 * i));
  return id;
}

// One row of the dictionary, for an interface or for an extension that implements one. The row
// owns neither description; it only points to them.
struct Entry {
  // Ties the row to the QOVFillDictionary object that added it, whose destructor looks the row up
  // by this number.
  int number;
  bool extension;
  IID iid;                      // the interface's id
  QOVMetaClass* description;    // interface description, or implementation description
  QOVMetaClass* interfaceMeta;  // extensions: the interface they implement
  // Null in interface rows, which CreateExtension skips.
  QOVCreateFunction create;
};

// The state behind the registration calls and the lookups. Extension class descriptions are owned
// here, while interface descriptions belong to whoever registered them.
struct DictionaryState {
  // Keyed by class name. The descriptions sit behind unique_ptr and are not removed when a
  // dictionary row goes, so pointers given out by fct_RetrieveMetaObject stay valid.
  std::map<std::string, std::unique_ptr<QOVMetaClass>> extensionClasses;
  // Interface descriptions entered by AddDictionary, by interface name.
  std::map<std::string, std::pair<IID, QOVMetaClass*>> descriptions;
  // Kept in order of registration, which decides the choice when several extension rows fit:
  // CreateExtension takes the first.
  std::vector<Entry> entries;
  // The last number given. It is incremented before use, so the first row gets 1 and 0 can mean
  // that an object has no row. Numbers are not reused after a row is erased.
  int next = 0;
};

// Built at the first call, so registration objects with static lifetime can use it whatever order
// their files are initialized in. It is deliberately not deleted, because such objects still erase
// their rows while the program exits.
DictionaryState& TheDictionary() {
  static DictionaryState* state = new DictionaryState();
  return *state;
}

// The slot that the Location of the call contexts points to. Tie_StackCtx::Run writes the
// implementation being called here, without taking a reference, and CurrentTieImplementation reads
// it.
QOVBaseUnknown* g_currentTieImplementation = nullptr;

// The two objects the dictionary passes to the creation function it is calling, which the
// function hands on unchanged to the runtime's shells.
struct Creation {
  // True only while CreateExtension runs a creation function. It tells a null first or second
  // object that the dictionary really passed from the case where there is nothing to compare with.
  bool active = false;
  QOVBaseUnknown* first = nullptr;
  QOVBaseUnknown* second = nullptr;
};
Creation g_creation;

void ExpectCreationArguments(const char* iOp, QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond) {
  // A TIE or BOA object may also be built directly, outside a dictionary creation; its two objects
  // are then not checked.
  if (!g_creation.active) return;
  QOVSIM_EXPECT(iOp, "iFirst", iFirst == g_creation.first, qovsim::LabelOf(iFirst),
                "the first object the dictionary gave the creation function: " +
                    qovsim::LabelOf(g_creation.first));
  QOVSIM_EXPECT(iOp, "iSecond", iSecond == g_creation.second, qovsim::LabelOf(iSecond),
                "the second object the dictionary gave the creation function: " +
                    qovsim::LabelOf(g_creation.second));
}

// The call context each TIE interface class was last given by Tie_Construct (null at first).
std::map<const QOVMetaClass*, Tie_StackCtx*>& GivenContexts() {
  // A class whose last construction failed has an entry holding null, so readers must test the
  // value as well as the presence of the key. The map lives on the heap for the whole run, like
  // the dictionary.
  static auto* given = new std::map<const QOVMetaClass*, Tie_StackCtx*>();
  return *given;
}

// The TIEs constructed and not yet destructed, by the place of their reference count, with their
// interface class: what the reference and call-context entries are checked against.
std::map<const uint32_t*, std::pair<QOVBaseUnknown*, const QOVMetaClass*>>& LiveTies() {
  // The key is the address of the count because Tie_AddRef and Tie_Release receive that address
  // and not the TIE itself. Tie_Construct adds the entry and Tie_Destruct erases it, so a count
  // place used after destruction is reported as unknown.
  static auto* ties =
      new std::map<const uint32_t*, std::pair<QOVBaseUnknown*, const QOVMetaClass*>>();
  return *ties;
}

// The TIE whose reference count is at that place, or null (a violation then).
QOVBaseUnknown* ExpectTieCount(const char* iOp, const uint32_t* iCountPlace) {
  auto found = LiveTies().find(iCountPlace);
  QOVBaseUnknown* tie = found != LiveTies().end() ? found->second.first : nullptr;
  QOVSIM_EXPECT(iOp, "ioRefCount", tie != nullptr,
                iCountPlace == nullptr ? "null" : "another place",
                "the place of a TIE's reference count, in its root class");
  return tie;
}

// This is the kind of the TIE's interface class, 6. Tie_Construct is different: its iKind is the
// kind of the implementation class, 4 or 5.
void ExpectTieKind(const char* iOp, ENUMTypeOfClass iKind) {
  ExpectValue(iOp, "iKind", iKind, QOVTIEInterfaceClass,
              "the kind the TIE's interface class description records");
}

// The TIE's interface class, as its own description gives it.
void ExpectTieClass(const char* iOp, QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass) {
  // Both null tests come before GetMetaObject is called on the TIE. The descriptions are compared
  // by address, so an equal copy of the right description would not pass.
  QOVSIM_EXPECT(
      iOp, "iInterfaceClass",
      iTie != nullptr && iInterfaceClass != nullptr && iInterfaceClass == iTie->GetMetaObject(),
      KindText(iInterfaceClass), "the TIE's interface class description");
}

}  // namespace

// Gives the single description of an extension class, building it at the first request for that
// name. The arguments are checked on each call, including calls that find an existing description.
QOVMetaClass* fct_RetrieveMetaObject(const char* iClassName, ENUMTypeOfClass iKind,
                                     const QOVMetaClass* iBase, const char* iLateType,
                                     const char* iFramework, int iNumber) {
  const char* op = "fct_RetrieveMetaObject";
  QOVSIM_EXPECT(op, "iClassName", iClassName != nullptr && *iClassName != 0, "empty",
                "the extension class's name");
  // A null name has been reported by now; the empty text lets the journal call and the map lookup
  // below work without further tests.
  if (iClassName == nullptr) iClassName = "";
  QOVSIM_EXPECT(op, "iKind", iKind == QOVLateTypeExtension || iKind == QOVBOAExtension,
                std::to_string(iKind), "4 (late-type extension) or 5 (BOA extension)");
  // The two kinds hang differently in the class tree: a late-type extension derives from the root
  // class, a BOA extension from the interface it implements. ToCreateBOA and the extension entry's
  // constructor rely on the latter to find the interface through GetParent.
  if (iKind == QOVLateTypeExtension)
    QOVSIM_EXPECT(
        op, "iBase", iBase == QOVBaseUnknown::MetaObject(), KindText(iBase),
        "QOVBaseUnknown::MetaObject(): a late-type extension derives from the root class");
  if (iKind == QOVBOAExtension)
    QOVSIM_EXPECT(op, "iBase", IsKind(iBase, QOVInterfaceDescription), KindText(iBase),
                  "the description of the interface the BOA extension implements");
  QOVSIM_EXPECT(op, "iLateType", iLateType != nullptr && *iLateType != 0, "empty",
                "the late type the extension is attached to");
  QOVSIM_EXPECT(op, "iFramework", iFramework != nullptr && *iFramework != 0, "empty",
                "the framework's name");
  ExpectValue(op, "iNumber", iNumber, 32, "the description's number");
  // An injected fault returns before the map is touched, so a later call for the same name can
  // still build the description.
  if (qovsim::Enter("fct_RetrieveMetaObject", "", iClassName) != qovsim::Fault::None)
    return nullptr;
  auto& classes = TheDictionary().extensionClasses;
  auto found = classes.find(iClassName);
  // The first registration wins. A later call with the same class name but another late type,
  // framework or base gets the stored description unchanged.
  if (found != classes.end()) return found->second.get();
  auto meta = std::make_unique<QOVMetaClass>(ClassIdFromName(iClassName), iClassName, iBase,
                                             nullptr, iKind);
  // CreateExtension compares this late type with the one requested, so it must be set before the
  // extension can be found.
  meta->SetLateType(iLateType);
  meta->SetFWname(iFramework);
  meta->SetNumber(iNumber);
  // Take the raw pointer before the move, which leaves meta empty; the map then owns the
  // description and callers only borrow it.
  QOVMetaClass* result = meta.get();
  classes[iClassName] = std::move(meta);
  return result;
}

void AddDictionary(const IID& iIID, const CLSID& iMetaClassId, const char* iName,
                   const char* iFunctionName, void* iFunction, QOVMetaClass* iDescription,
                   void* iReserved1, void* iReserved2, int iFlagA, int iFlagB, int iFlagC,
                   void* iReserved3) {
  const char* op = "AddDictionary";
  QOVSIM_EXPECT(op, "iMetaClassId", iMetaClassId == CLSID_QOVMetaClass,
                qovsim::InterfaceName(iMetaClassId), "CLSID_QOVMetaClass");
  ExpectInterfaceName(op, iIID, iName);
  ExpectText(op, "iFunctionName", iFunctionName, "MetaObject");
  ExpectNullOnEntry(op, "iFunction", iFunction);
  QOVSIM_EXPECT(op, "iDescription",
                IsKind(iDescription, QOVInterfaceDescription) && iDescription->GetClassId() == iIID,
                KindText(iDescription), "the interface's description (kind 8, the same id)");
  QOVSIM_EXPECT(op, "iReserved1", iReserved1 == nullptr, "not null", "null");
  QOVSIM_EXPECT(op, "iReserved2", iReserved2 == nullptr, "not null", "null");
  ExpectValue(op, "iFlagA", iFlagA, 1, "the first flag of an interface entry");
  ExpectValue(op, "iFlagB", iFlagB, 0, "the second flag of an interface entry");
  ExpectValue(op, "iFlagC", iFlagC, 2, "the third flag of an interface entry");
  QOVSIM_EXPECT(op, "iReserved3", iReserved3 == nullptr, "not null", "null");
  if (qovsim::Enter(op, "", iName != nullptr ? iName : "") != qovsim::Fault::None) return;
  // An interface is entered once: a second entry would shadow the first.
  const auto entered = TheDictionary().descriptions.emplace(iName != nullptr ? iName : "",
                                                            std::make_pair(iIID, iDescription));
  if (!entered.second)
    qovsim::Violations::Record(op, "iName",
                               "\"" + entered.first->first + "\", entered a second time",
                               "each interface entered once");
}

QOVFillDictionary::QOVFillDictionary(const IID& iIID, const CLSID& iMetaClassId,
                                     QOVMetaClass* iDescription, void* iReserved)
    : m_Entry(0) {
  const char* op = "QOVFillDictionary";
  QOVSIM_EXPECT(op, "iMetaClassId", iMetaClassId == CLSID_QOVMetaClass,
                qovsim::InterfaceName(iMetaClassId), "CLSID_QOVMetaClass");
  QOVSIM_EXPECT(op, "iDescription",
                IsKind(iDescription, QOVInterfaceDescription) && iDescription->GetClassId() == iIID,
                KindText(iDescription), "the interface's description (kind 8, the same id)");
  QOVSIM_EXPECT(op, "iReserved", iReserved == nullptr, "not null", "null");
  const QOVMetaClass* meta = iDescription;
  if (qovsim::Enter(op, "", meta != nullptr ? meta->GetName() : "") != qovsim::Fault::None) return;
  DictionaryState& dictionary = TheDictionary();
  for (const Entry& entry : dictionary.entries)
    if (!entry.extension && entry.description == iDescription)
      qovsim::Violations::Record(
          op, "iDescription",
          std::string(meta != nullptr ? meta->GetName() : "") + ", entered a second time",
          "each interface entered once");
  m_Entry = ++dictionary.next;
  dictionary.entries.push_back({m_Entry, false, iIID, iDescription, nullptr, nullptr});
}

QOVFillDictionary::QOVFillDictionary(QOVMetaClass* iImplementation, QOVMetaClass* iInterface,
                                     QOVCreateFunction iCreate, void* iReserved, int iFlag)
    : m_Entry(0) {
  const char* op = "QOVFillDictionary";
  QOVSIM_EXPECT(op, "iImplementation", IsExtension(iImplementation), KindText(iImplementation),
                "the extension class's description (kind 4 or 5)");
  QOVSIM_EXPECT(op, "iInterface", IsKind(iInterface, QOVInterfaceDescription), KindText(iInterface),
                "the description of the interface the extension implements (kind 8)");
  if (IsKind(iImplementation, QOVBOAExtension))
    QOVSIM_EXPECT(op, "iInterface", iImplementation->GetParent() == iInterface,
                  KindText(iInterface),
                  "the interface the BOA extension's description derives from");
  QOVSIM_EXPECT(op, "iCreate", iCreate != nullptr, "null", "the extension's creation function");
  QOVSIM_EXPECT(op, "iReserved", iReserved == nullptr, "not null", "null");
  ExpectValue(op, "iFlag", iFlag, 1, "the flag of an extension entry");
  const QOVMetaClass* meta = iImplementation;
  if (qovsim::Enter(op, "", meta != nullptr ? meta->GetName() : "") != qovsim::Fault::None) return;
  DictionaryState& dictionary = TheDictionary();
  for (const Entry& entry : dictionary.entries)
    if (entry.extension && entry.description == iImplementation &&
        entry.interfaceMeta == iInterface)
      qovsim::Violations::Record(op, "iImplementation",
                                 std::string(meta != nullptr ? meta->GetName() : "") + " for " +
                                     (iInterface != nullptr ? iInterface->GetName() : "") +
                                     ", entered a second time",
                                 "each extension entered once for each interface it implements");
  m_Entry = ++dictionary.next;
  const IID iid = iInterface != nullptr ? iInterface->GetClassId() : IID{};
  dictionary.entries.push_back({m_Entry, true, iid, iImplementation, iInterface, iCreate});
}

// Withdraws the row this object added. The search goes by number because erasing an earlier row
// shifts the positions of those after it. The description of an extension class stays in
// extensionClasses.
QOVFillDictionary::~QOVFillDictionary() {
  auto& entries = TheDictionary().entries;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->number == m_Entry) {
      // Erasing invalidates the iterator, so the loop must end here; the numbers are unique and no
      // second match can follow.
      entries.erase(it);
      return;
    }
}

// ---------------------------------------------------------------------------------------------
// The host's own interface descriptions
// ---------------------------------------------------------------------------------------------
QOVMetaClass* QOVIUSMEnumerator::MetaObject() {
  // One object per interface, built at the first call. Its address is its identity: the extension
  // entry's check compares the BOA parent with the interface description by pointer.
  static QOVMetaClass meta(IID_QOVIUSMEnumerator, "QOVIUSMEnumerator", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}
QOVMetaClass* QOVIUSMGrabber::MetaObject() {
  // The root class's description is fetched while this one is being built, so the parent exists
  // first whichever MetaObject is called first.
  static QOVMetaClass meta(IID_QOVIUSMGrabber, "QOVIUSMGrabber", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}
QOVMetaClass* QOVIUSMUpdater::MetaObject() {
  // A BOA extension of this interface must be given this very object as its base and also as the
  // interface of its dictionary entry.
  static QOVMetaClass meta(IID_QOVIUSMUpdater, "QOVIUSMUpdater", QOVBaseUnknown::MetaObject(),
                           nullptr, QOVInterfaceDescription);
  return &meta;
}

// ---------------------------------------------------------------------------------------------
// The dictionary as the host's frameworks see it
// ---------------------------------------------------------------------------------------------
namespace qovsim {

// Returns copies of the rows in registration order, so the caller may keep the list while
// registrations come and go.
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
    // Interface rows have no interfaceMeta, so their interface name comes from the id; extension
    // rows take it from the description they were registered with.
    out.interfaceName =
        entry.interfaceMeta != nullptr ? entry.interfaceMeta->GetName() : InterfaceName(entry.iid);
    result.push_back(out);
  }
  return result;
}

// Looks first at the interface rows, then at the descriptions given to AddDictionary, and gives
// null when neither has the id. Extension rows are skipped because their description is that of
// the implementation, although their iid is the interface's.
QOVMetaClass* Dictionary::FindInterface(const IID& iIID) {
  for (const Entry& entry : TheDictionary().entries)
    if (!entry.extension && entry.iid == iIID) return entry.description;
  for (const auto& described : TheDictionary().descriptions)
    if (described.second.first == iIID) return described.second.second;
  return nullptr;
}

// Finds the first extension row with the interface id and late type, creates the object and
// queries it for the interface. On success the caller owns the reference that the query took.
// iLateType must not be null, since it goes straight to strcmp.
HRESULT Dictionary::CreateExtension(const char* iLateType, const IID& iIID,
                                    QOVBaseUnknown* iExtended, void** oObject) {
  if (oObject == nullptr) return E_INVALIDARG;
  for (const Entry& entry : TheDictionary().entries) {
    if (!entry.extension || entry.create == nullptr || !(entry.iid == iIID)) continue;
    if (entry.description == nullptr ||
        std::strcmp(entry.description->GetLateType(), iLateType) != 0)
      continue;
    // Set just before the call so that the shells can check that the creation function hands both
    // objects on unchanged. The second object is null, which makes Tie_Construct create a new
    // implementation instead of sharing one.
    g_creation = {true, iExtended, nullptr};
    QOVBaseUnknown* created = entry.create(iExtended, nullptr);
    // Cleared at once, so that a TIE or BOA object built directly later is not compared with the
    // objects of this creation.
    g_creation = Creation();
    // The search ends with this failure; a later row for the same late type and interface is not
    // tried.
    if (created == nullptr) return E_OUTOFMEMORY;
    // The new object carries no reference of its own yet, so the one taken by this query is what
    // keeps it alive.
    const HRESULT result = created->QueryInterface(iIID, oObject);
    if (FAILED(result) || *oObject == nullptr) {
      // Nobody holds the new object: take and give back one reference to destroy it.
      created->AddRef();
      created->Release();
    }
    // The query's result is passed on unchanged, even when it reports success with a null pointer.
    // Callers therefore have to test both the result and *oObject.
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
  // The context is one Tie_Construct gave, and the object is the implementation of a TIE of
  // the context's class.
  const char* op = "Tie_StackCtx::Run";
  // Null is excluded explicitly because the map can hold null for a class whose last construction
  // failed; a null context would otherwise match that entry.
  bool given = false;
  for (const auto& entry : GivenContexts())
    given = given || (iContext != nullptr && entry.second == iContext);
  QOVSIM_EXPECT(op, "iContext", given, iContext == nullptr ? "null" : "another context",
                "the call context that Tie_Construct gave the TIE's class");
  // A pair is accepted when some live TIE has this implementation and the context last given to
  // that TIE's class is this one. Several TIEs may share an implementation, so one match is
  // enough.
  bool bound = false;
  for (const auto& entry : LiveTies()) {
    auto context = GivenContexts().find(entry.second.second);
    bound = bound || (*QOVLedgerAccess::ImplPlace(entry.second.first) == iImpl &&
                      context != GivenContexts().end() && context->second == iContext);
  }
  // When the context is already wrong, no TIE can match it; testing given first avoids a second
  // report for the same mistake.
  QOVSIM_EXPECT(op, "iImpl", !given || bound, qovsim::LabelOf(iImpl),
                "the implementation of a TIE of the context's class");
  // Without a place to write to, the implementation is still returned so that the call can go on,
  // but it does not become the current one.
  if (iContext == nullptr || iContext->Location == nullptr) return iImpl;
  // Keep the former value before the slot is overwritten. If the slot holds X and Run is called
  // for Y, Saved becomes X and the slot Y; in the other order X would be lost.
  iContext->Saved = *iContext->Location;
  *iContext->Location = iImpl;
  return iImpl;
}

Tie_StackCtx* Tie_Construct(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                            QOVBaseUnknown** ioImplPlace, int iFlag, QOVBaseUnknown* iFirst,
                            const CLSID& iClassId, ENUMTypeOfClass iKind,
                            Tie_StackCtx* iCurrentContext, QOVInstanceFactory iCreateImpl,
                            QOVBaseUnknown* iSecond, QOVBaseUnknown** ioExtendedPlace) {
  const std::string name = iInterfaceClass != nullptr ? iInterfaceClass->GetName() : "";
  // The fault is drawn here but acted on only near the end. A failing construction thus still has
  // its arguments checked and its implementation and extended places filled, which leaves the TIE
  // in a state that Tie_Destruct can undo.
  const qovsim::Fault fault =
      qovsim::Enter("Tie_Construct", "",
                    name + " flag=" + std::to_string(iFlag) + " kind=" + std::to_string(iKind));
  const char* op = "Tie_Construct";
  QOVSIM_EXPECT(op, "iTie", iTie != nullptr, "null", "the TIE object being constructed");
  QOVSIM_EXPECT(
      op, "iInterfaceClass",
      IsKind(iInterfaceClass, QOVTIEInterfaceClass) && IsExtension(iInterfaceClass->GetSecond()),
      KindText(iInterfaceClass), "the TIE's interface class (kind 6)");
  QOVSIM_EXPECT(op, "ioImplPlace",
                iTie != nullptr && ioImplPlace == QOVLedgerAccess::ImplPlace(iTie), "another place",
                "the place of the implementation in the TIE's root class");
  ExpectValue(op, "iFlag", iFlag, 1, "the TIE construction flag");
  ExpectCreationArguments(op, iFirst, iSecond);
  const QOVMetaClass* implClass =
      iInterfaceClass != nullptr ? iInterfaceClass->GetSecond() : nullptr;
  if (implClass != nullptr) {
    QOVSIM_EXPECT(op, "iClassId", iClassId == implClass->GetClassId(),
                  qovsim::InterfaceName(iClassId),
                  "the class id the implementation description records");
    ExpectValue(op, "iKind", iKind, implClass->GetTypeOfClass(),
                "the kind the implementation description records");
  }
  {
    // The caller must pass back what the class was last given: null at the first construction, the
    // returned context at the second, and null again after a construction that failed.
    auto given = GivenContexts().find(iInterfaceClass);
    Tie_StackCtx* const due = given != GivenContexts().end() ? given->second : nullptr;
    QOVSIM_EXPECT(op, "iCurrentContext", iCurrentContext == due,
                  iCurrentContext == nullptr ? "null" : "another context",
                  due == nullptr ? "null: the class's call context, none given yet"
                                 : "the call context the last construction of the class gave");
  }
  QOVSIM_EXPECT(op, "iCreateImpl", iCreateImpl != nullptr, "null",
                "the implementation's creation function");
  QOVSIM_EXPECT(op, "ioExtendedPlace",
                iTie != nullptr && ioExtendedPlace == QOVLedgerAccess::ExtendedPlace(iTie),
                "another place", "the place of the extended object in the TIE's root class");

  // From here on the count place is known to Tie_AddRef and Tie_Release. Assigning also replaces a
  // leftover entry when a new TIE occupies the same address.
  if (iTie != nullptr) LiveTies()[QOVLedgerAccess::CountPlace(iTie)] = {iTie, iInterfaceClass};
  // The TIE holds one reference on its implementation: a shared one, or a new one.
  QOVBaseUnknown* impl = iSecond != nullptr ? iSecond : (iCreateImpl ? iCreateImpl() : nullptr);
  // Taken for a shared and for a new implementation alike, since Tie_Destruct releases one
  // reference in both cases.
  if (impl != nullptr) impl->AddRef();
  // With neither a second object nor a factory result, null is stored, and Tie_Destruct then has
  // nothing to release.
  if (ioImplPlace != nullptr) *ioImplPlace = impl;
  // The extended object is not held: it owns the extension's life, not the other way round.
  if (ioExtendedPlace != nullptr) *ioExtendedPlace = iFirst;

  if (fault != qovsim::Fault::None) {
    // Record that the class holds no context now, so that its next construction is expected to
    // pass null. The implementation stays in its place until Tie_Destruct releases it.
    GivenContexts()[iInterfaceClass] = nullptr;
    return nullptr;
  }
  // One call context per interface class, kept by the runtime.
  static std::map<const QOVMetaClass*, std::unique_ptr<Tie_StackCtx>>* contexts =
      new std::map<const QOVMetaClass*, std::unique_ptr<Tie_StackCtx>>();
  // The first construction of a class finds an empty pointer here and builds the context; later
  // ones reuse it, so the address stays the same for the whole run.
  auto& context = (*contexts)[iInterfaceClass];
  if (!context) {
    context = std::make_unique<Tie_StackCtx>();
    // The contexts of the different classes share this one slot, so the current implementation is
    // known whichever interface the call came through.
    context->Location = &g_currentTieImplementation;
  }
  GivenContexts()[iInterfaceClass] = context.get();
  return context.get();
}

void Tie_Destruct(QOVBaseUnknown* iTie, QOVBaseUnknown** ioImplPlace, ENUMTypeOfClass iKind,
                  uint32_t iRefCount) {
  const char* op = "Tie_Destruct";
  qovsim::Enter(op, "");  // journaled so that a test sees which TIEs are undone
  QOVSIM_EXPECT(op, "ioImplPlace",
                iTie != nullptr && ioImplPlace == QOVLedgerAccess::ImplPlace(iTie), "another place",
                "the place of the implementation in the TIE's root class");
  ExpectTieKind(op, iKind);
  if (iTie != nullptr) {
    // The count arrives by value and is compared with the one stored in the TIE, which must
    // therefore still be readable at this point.
    ExpectValue(op, "iRefCount", iRefCount, *QOVLedgerAccess::CountPlace(iTie),
                "the value of the TIE's reference count");
    // Forget the TIE before its implementation is released, so that a reference taken on it from
    // then on is reported.
    LiveTies().erase(QOVLedgerAccess::CountPlace(iTie));
  }
  // Covers a TIE whose implementation could not be made and one that was already undone.
  if (ioImplPlace == nullptr || *ioImplPlace == nullptr) return;
  // The place is emptied before the release, because releasing may destroy the implementation and
  // run code that looks at the TIE. A repeated call then finds null and does not release twice.
  QOVBaseUnknown* impl = *ioImplPlace;
  *ioImplPlace = nullptr;
  impl->Release();
}

// Answers for the TIE's own interface and for IUnknown with the TIE itself, and passes other ids
// to the extended object. The implementation is only checked, not asked.
HRESULT Tie_Query(QOVBaseUnknown* iTie, QOVBaseUnknown* iImpl, QOVBaseUnknown* iExtended,
                  QOVMetaClass* iInterfaceClass, int iFlag, const IID& iIID, void** oObject) {
  const char* op = "Tie_Query";
  QOVSIM_EXPECT(op, "iTie", iTie != nullptr, "null", "the TIE queried");
  if (iTie != nullptr) {
    QOVSIM_EXPECT(op, "iImpl", iImpl == *QOVLedgerAccess::ImplPlace(iTie), qovsim::LabelOf(iImpl),
                  "the TIE's implementation");
    QOVSIM_EXPECT(op, "iExtended", iExtended == *QOVLedgerAccess::ExtendedPlace(iTie),
                  qovsim::LabelOf(iExtended), "the TIE's extended object");
  }
  ExpectTieClass(op, iTie, iInterfaceClass);
  ExpectValue(op, "iFlag", iFlag, 1, "the TIE query flag");
  QOVSIM_EXPECT(op, "oObject", oObject != nullptr, "null", "the place of the interface pointer");
  // The place is read just below, so a null one has to end the call here.
  if (oObject == nullptr) return E_INVALIDARG;
  ExpectNullOnEntry(op, "oObject", *oObject);
  const qovsim::Fault fault =
      qovsim::EnterDescribed(op, [&](std::string& oTarget, std::string& oArgs) {
        oTarget = iInterfaceClass != nullptr ? iInterfaceClass->GetName() : "";
        oArgs = qovsim::InterfaceName(iIID);
      });
  if (fault == qovsim::Fault::Fail) return E_NOINTERFACE;
  // Simulates a host that reports success but gives no interface, so that callers which test only
  // the result are exercised.
  if (fault == qovsim::Fault::NullOut) {
    *oObject = nullptr;
    return S_OK;
  }
  // IUnknown is answered here although the TIE is not the extended object, so comparing IUnknown
  // pointers does not show that two interfaces belong to the same extended object.
  const bool own =
      iIID == IID_IUnknown || (iInterfaceClass != nullptr && iInterfaceClass->GetClassId() == iIID);
  if (own) {
    // The reference belongs to the caller, who gives it back through the TIE's Release. iTie must
    // not be null on this path.
    iTie->AddRef();
    *oObject = iTie;
    return S_OK;
  }
  // Every other interface, the root included, is the extended object's: the runtime asks it
  // itself, whatever its caller still holds on it.
  if (qovsim::Node* extended = qovsim::NodeOf(iExtended)) return extended->NodeQuery(iIID, oObject);
  // An extended object that is not one of the runtime's nodes is asked through its ordinary
  // QueryInterface, which takes the caller's reference.
  if (iExtended != nullptr) return iExtended->QueryInterface(iIID, oObject);
  return E_NOINTERFACE;
}

// Counts references on the TIE, not on its implementation: iImpl is only checked, and the
// implementation keeps the single reference taken in Tie_Construct.
ULONG Tie_AddRef(QOVBaseUnknown* iImpl, ENUMTypeOfClass iKind, uint32_t* ioRefCount) {
  const char* op = "Tie_AddRef";
  QOVBaseUnknown* tie = ExpectTieCount(op, ioRefCount);
  if (tie != nullptr)
    QOVSIM_EXPECT(op, "iImpl", iImpl == *QOVLedgerAccess::ImplPlace(tie), qovsim::LabelOf(iImpl),
                  "the TIE's implementation: " + qovsim::LabelOf(*QOVLedgerAccess::ImplPlace(tie)));
  ExpectTieKind(op, iKind);
  if (ioRefCount == nullptr) return 0;
  return ++*ioRefCount;
}

// Counts one reference down and tells the caller through oDelete whether the TIE is to be deleted.
// Nothing is destroyed here; the implementation is released later by Tie_Destruct.
ULONG Tie_Release(int& oDelete, QOVBaseUnknown** ioImplPlace, QOVBaseUnknown* iExtended,
                  ENUMTypeOfClass iKind, uint32_t* ioRefCount) {
  const char* op = "Tie_Release";
  // Set first, so that the early returns below tell the caller not to delete.
  oDelete = 0;
  QOVBaseUnknown* tie = ExpectTieCount(op, ioRefCount);
  if (tie != nullptr) {
    QOVSIM_EXPECT(op, "ioImplPlace", ioImplPlace == QOVLedgerAccess::ImplPlace(tie),
                  ioImplPlace == nullptr ? "null" : "another place",
                  "the place of the implementation in the TIE's root class");
    QOVSIM_EXPECT(op, "iExtended", iExtended == *QOVLedgerAccess::ExtendedPlace(tie),
                  qovsim::LabelOf(iExtended), "the TIE's extended object");
  }
  ExpectTieKind(op, iKind);
  if (ioRefCount == nullptr) return 0;
  // The count is unsigned: decrementing 0 would wrap to 4294967295. It is left at 0, the extra
  // release is recorded, and oDelete stays 0 so that the TIE is not deleted a second time.
  if (*ioRefCount == 0) {
    // Recorded even for a TIE whose implementation could not be made.
    qovsim::Ledger::OverRelease(ioImplPlace != nullptr ? *ioImplPlace : nullptr);
    qovsim::Violations::Record("Tie_Release", "the TIE's reference count", "0",
                               "a reference the caller took");
    return 0;
  }
  // With a count of 2 the call returns 1 and oDelete stays 0; with a count of 1 it returns 0 and
  // oDelete becomes 1.
  const ULONG left = --*ioRefCount;
  oDelete = left == 0 ? 1 : 0;
  return left;
}

HRESULT Tie_GetTypeInfoCount(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                             unsigned int* oCount) {
  ExpectTieClass("Tie_GetTypeInfoCount", iTie, iInterfaceClass);
  // Zero with S_OK says that the object offers no type information, which agrees with the
  // E_NOTIMPL of the three entries below.
  if (oCount != nullptr) *oCount = 0;
  return S_OK;
}
HRESULT Tie_GetTypeInfo(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass, unsigned int,
                        unsigned long, void** oInfo) {
  ExpectTieClass("Tie_GetTypeInfo", iTie, iInterfaceClass);
  // Clear the output, so that a caller ignoring the failure does not use an old pointer.
  if (oInfo != nullptr) *oInfo = nullptr;
  return E_NOTIMPL;
}
HRESULT Tie_GetIDsOfNames(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass, const IID&, char**,
                          unsigned int, unsigned long, long*) {
  ExpectTieClass("Tie_GetIDsOfNames", iTie, iInterfaceClass);
  // Only the TIE's class is checked; the array of identifiers is left as the caller passed it.
  return E_NOTIMPL;
}
HRESULT Tie_Invoke(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass, long, const IID&,
                   unsigned long, unsigned short, void*, void*, void*, unsigned int*) {
  ExpectTieClass("Tie_Invoke", iTie, iInterfaceClass);
  // The call is refused without writing to its result arguments, so they keep the caller's values.
  return E_NOTIMPL;
}

// ---------------------------------------------------------------------------------------------
// BOA shell
// ---------------------------------------------------------------------------------------------
QOVBaseUnknown* ToCreateBOA(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond,
                            QOVMetaClass* iDescription, const IID& iIID,
                            QOVInstanceFactory iFactory) {
  const char* op = "ToCreateBOA";
  ExpectCreationArguments(op, iFirst, iSecond);
  QOVSIM_EXPECT(op, "iDescription", IsKind(iDescription, QOVBOAExtension), KindText(iDescription),
                "the BOA extension's description (kind 5)");
  // For a BOA extension the parent is the implemented interface itself, so its class id is the one
  // iIID must equal.
  const QOVMetaClass* implemented = iDescription != nullptr ? iDescription->GetParent() : nullptr;
  QOVSIM_EXPECT(op, "iIID", implemented != nullptr && implemented->GetClassId() == iIID,
                qovsim::InterfaceName(iIID),
                "the id of the interface the description derives from");
  QOVSIM_EXPECT(op, "iFactory", iFactory != nullptr, "null", "the instance factory");
  // The factory takes no arguments, so the first and second objects are checked above but not
  // attached to the new object here. No reference is taken either. If a creation function passes
  // on the null of an absent or failing factory, CreateExtension reports E_OUTOFMEMORY.
  return iFactory != nullptr ? iFactory() : nullptr;
}
