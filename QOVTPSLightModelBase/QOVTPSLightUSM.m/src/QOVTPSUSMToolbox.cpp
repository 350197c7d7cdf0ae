// QOVTPSUSMToolbox: the failure report, the switches and aliases, the scene record, the
// navigation links, the annotation set access, and the operations built on them.
#include "QOVTPSUSMToolbox.h"

#include <cstdio>
#include <new>
#include <vector>

#include "QOVAlias.h"
#include "QOVAnnotationModel.h"
#include "QOVProductNavigation.h"
#include "QOVTPSUSMChecks.h"

// =============================================================================================
// Class descriptions of the annotation interfaces the module works with
// =============================================================================================
namespace {

// Each cache pointer stays null until EnsureInterfaceMeta has built and entered its description. A
// null initial value is constant initialisation, so both pointers are ready before any constructor
// of a global object runs, whatever the order in which source files are initialised.
QOVMetaClass* g_LightSetMeta = nullptr;
QOVMetaClass* g_SetVisuForDisplayMeta = nullptr;

// Creates an interface description on first need, enters it in the dictionary and keeps it.
QOVMetaClass* EnsureInterfaceMeta(QOVMetaClass*& ioMeta, const IID& iIID, const char* iName,
                                  const char* iFramework) {
  // A kept description ends the call at once, so one interface gets a single dictionary entry
  // however often it is asked for.
  if (ioMeta != nullptr) return ioMeta;
  QOVMetaClass* meta = new (std::nothrow) QOVMetaClass(
      iIID, iName, QOVBaseUnknown::MetaObject(), /*iSecond=*/nullptr, QOVInterfaceDescription);
  // When memory runs out the cache pointer stays null and nothing is entered, so a later call
  // tries again from the start.
  if (meta == nullptr) return nullptr;
  AddDictionary(iIID, CLSID_QOVMetaClass, iName, "MetaObject", /*iFunction=*/nullptr, meta,
                /*iReserved1=*/nullptr, /*iReserved2=*/nullptr, /*iFlagA=*/1, /*iFlagB=*/0,
                /*iFlagC=*/2, /*iReserved3=*/nullptr);
  meta->SetFWname(iFramework);
  // The pointer is stored last, after the dictionary entry and the framework name are in place.
  // Storing it earlier would let the test at the top hand out a description that is not finished.
  ioMeta = meta;
  return meta;
}

QOVMetaClass* LightSetMeta() {
  return EnsureInterfaceMeta(g_LightSetMeta, IID_QOVITPSLightSet, "QOVITPSLightSet",
                             "QOVTPSLightInterfaces");
}

QOVMetaClass* SetVisuForDisplayMeta() {
  return EnsureInterfaceMeta(g_SetVisuForDisplayMeta, IID_QOVIKORSetVisuForDisplay,
                             "QOVIKORSetVisuForDisplay", "QOVTPSInterfacesBase");
}

QOVLoadEntry g_LightSetEntry([](QOVLoadEntry& oEntry) {
  QOVMetaClass* const description = LightSetMeta();
  // Without a description the entry is left as it came: Make runs only on a pointer that exists.
  QOV_CHECK_POINTER_OR(description, return );
  oEntry.Make(IID_QOVITPSLightSet, CLSID_QOVMetaClass, description, /*iReserved=*/nullptr);
});
QOVLoadEntry g_SetVisuForDisplayEntry([](QOVLoadEntry& oEntry) {
  QOVMetaClass* const description = SetVisuForDisplayMeta();
  QOV_CHECK_POINTER_OR(description, return );
  oEntry.Make(IID_QOVIKORSetVisuForDisplay, CLSID_QOVMetaClass, description,
              /*iReserved=*/nullptr);
});

// These go to ListChildEntities by position: the aggregated selector comes first in both calls,
// then the one that tells representation instances from product instances. Two of them have the
// value 1 but stand in different positions, so they cannot be merged into one constant.
const int kSelectorAggregated = 1;
const int kSelectorRepInstances = 3;
const int kSelectorInstances = 1;

// How many product levels the walk goes down, the top reference being the first. Far beyond
// any real product, and shallow enough for the walk's recursion to fit any thread's stack.
const std::size_t kMaxWalkDepth = 1000;

// The three annotation-model services, each made by its own factory. Named so that the check
// of each creation stays on one line.
HRESULT CreateStreamServices(void** oCreated) {
  // The three creators share one signature so that QOVCreate can take any of them together with
  // the holder that receives the service.
  return QOVInstantiateComponent("QOVETPSStreamUnstreamServices", IID_QOVITPSStreamUnstreamServices,
                                 oCreated);
}

HRESULT CreateLightSetServices(void** oCreated) {
  return QOVTPSInstantiateComponentBase(QOVTPSLightSetServicesComponent, oCreated);
}

HRESULT CreateRepRefFilter(void** oCreated) {
  return QOVKORInstantiateComponentBase(QOVKORRepRefFilterComponent, oCreated);
}

}  // namespace

// =============================================================================================
// Failure report, switches and aliases
// =============================================================================================
int QOVFormatFailureReport(char* oBuffer, const char* iKind, const char* iMessage,
                           const char* iFile, int iLine) {
  // The last byte is zeroed before formatting, so the buffer ends in a zero there even if snprintf
  // fails.
  oBuffer[QOVReportSize - 1] = 0;
  // The precisions cap the kind at 32 bytes, the message at 40 and the file at 128. With 40 bytes
  // of fixed text and a line number of up to four digits, the longest report is 32 + 40 + 128 + 40
  // = 240 bytes, without the final zero.
  const int length = std::snprintf(oBuffer, QOVReportSize,
                                   ">> ASSERTION FAILED %.32s: %.40s [File: %.128s:%4d].<<\n",
                                   iKind, iMessage, iFile, iLine);
  // snprintf returns the length the whole text would have had, not what fitted. A cut report is
  // therefore given as QOVReportSize - 1, the number of characters really in the buffer.
  return length < QOVReportSize ? length : QOVReportSize - 1;
}

void QOVReportFailure(const char* iKind, const char* iMessage, const char* iFile, int iLine) {
  char report[QOVReportSize];
  QOVFormatFailureReport(report, iKind, iMessage, iFile, iLine);
  // In a development stage the report goes to the console as well. The flush comes before
  // QOVSysLogAbend so that the text is already out if that call does not come back.
  if (QOVDevelopmentStage(/*iFlag=*/0) != 0) {
    std::printf("%s", report);
    std::fflush(stdout);
    QOVSysLogAbend(report);
  } else {
    QOVSysLogError(report);
  }
}

int QOVTPSUSMToolbox::FormatFailureReport(char* oBuffer, const char* iKind, const char* iMessage,
                                          const char* iFile, int iLine) {
  return QOVFormatFailureReport(oBuffer, iKind, iMessage, iFile, iLine);
}

void QOVTPSUSMToolbox::ReportFailure(const char* iKind, const char* iMessage, const char* iFile,
                                     int iLine) {
  QOVReportFailure(iKind, iMessage, iFile, iLine);
}

// Folds the answer of QOVTracesOn to exactly 1 or 0, so a caller may compare it with 1.
unsigned char QOVTPSUSMToolbox::CheckUSMTraces() { return QOVTracesOn() ? 1 : 0; }

// Only the presence of the variable counts, not its text: once QOVGetEnv gives a pointer the
// answer is 1, even for a value such as "0". A null object gives 0 before the environment is
// looked at.
int QOVTPSLightCondDmuSlide(QOVBaseUnknown* iObject) {
  if (iObject == nullptr) return 0;
  return QOVGetEnv("QOV_KOR_DMU_SLIDE") != nullptr ? 1 : 0;
}

// An empty alias counts as a failure, and so does an object without the alias interface. Since
// oAlias is assigned before its length is tested, a caller must go by the result and not by the
// text alone. The trace blocks below accept a failure here and print what the string holds.
HRESULT QOVTPSUSMToolbox::GetObjAlias(const QOVBaseUnknown_var& iObject, QOVUnicodeString& oAlias) {
  QOV_CHECK_HANDLE(iObject);
  QOVHeld<QOVIAlias> alias;
  const HRESULT found = QOVQuery(iObject, IID_QOVIAlias, alias);
  QOV_CHECK(SUCCEEDED(found));
  QOV_CHECK_POINTER(alias.Get());
  oAlias = alias->GetAlias();
  QOV_CHECK(oAlias.GetLengthInChar() > 0);
  return 0;
}

HRESULT QOVTPSUSMToolbox::DumpObjAlias(const QOVBaseUnknown_var& iObject) {
  QOV_CHECK_HANDLE(iObject);
  // A text that cannot be had is reported and written empty: the dump always has its five
  // lines, and the result tells the caller that one of them lacks its text.
  HRESULT result = 0;
  QOVUnicodeString alias;
  QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), result = E_UNEXPECTED);
  // The implementation object is asked for even when the alias failed, so one missing text does
  // not hide the others. The same result variable records either failure.
  QOVBaseUnknown* impl = iObject->GetImpl(/*iFlag=*/0);
  QOV_CHECK_POINTER_OR(impl, result = E_UNEXPECTED);
  std::fprintf(stderr, "QOVTPSUSMToolbox::DumpObjAlias Obj name = %s\n", alias.CastToCharPtr());
  std::fprintf(stderr, "QOVTPSUSMToolbox::DumpObjAlias Obj type = %s\n",
               QOVBaseUnknown::ClassName());
  std::fprintf(stderr, "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = %s\n", iObject->IsA());
  std::fprintf(stderr, "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = %s\n",
               QOVBaseUnknown::ClassName());
  std::fprintf(stderr, "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = %s\n\n",
               impl != nullptr ? impl->IsA() : "");
  return result;
}

// =============================================================================================
// Overload property record and current scene state
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetCurrentUSMState(QOVBaseUnknown_var& oState, unsigned char& oFound) {
  // Having no current state is a normal answer: the call returns 0 with oFound at 0. A caller has
  // to read the result first and then oFound, because oFound is already 1 when the handle check
  // below ends the call over a null state.
  oFound = 0;
  QOVIUSMState* state = nullptr;  // the monitor keeps it: not ours to release
  if (FAILED(QOVUSMMonitor::GetCurrentState(/*iContext=*/nullptr, state))) return 0;
  oFound = 1;
  // The monitor's pointer is borrowed, and the handle adds its own reference to it. That keeps the
  // state alive for the caller without taking anything from the monitor.
  oState = state;
  QOV_CHECK_HANDLE(oState);
  return 0;
}

// Enable wins over show: enable 0 gives Disabled whether show is 0 or 1, enable 1 with show 0
// gives Hidden, and 1 with 1 gives Shown. None never comes out, which matters because a record may
// not hold it. The result is 0 in every case, so callers ignore it.
HRESULT QOVTPSUSMToolbox::ComputeLightObjUSMVisStatus(const unsigned char& iEnable,
                                                      const unsigned char& iShow,
                                                      QOVTPSUSMVisEnum& oCode) {
  oCode = QOVTPSUSMVisNone;
  if (iEnable == 0)
    oCode = QOVTPSUSMVisDisabled;
  else
    oCode = iShow != 0 ? QOVTPSUSMVisShown : QOVTPSUSMVisHidden;
  return 0;
}

// Looks up a record without creating a failure when there is none: a failed GetProperty is
// answered with 0 and oFound at 0, and oProperty keeps its former content. Only a null overload or
// an empty name makes the call itself fail.
HRESULT QOVTPSUSMToolbox::GetOverloadProperty(QOVUSMOverload* iOverload, QOVUnicodeString& iName,
                                              QOVBaseUnknown_var& oProperty,
                                              unsigned char& oFound) {
  QOV_CHECK_POINTER(iOverload);
  QOV_CHECK(iName.GetLengthInChar() > 0);
  oFound = 0;
  QOVHeld<QOVBaseUnknown> property;
  if (FAILED(iOverload->GetProperty(iName.ConvertToChar(), property.Out(), /*iMode=*/1))) return 0;
  oFound = 1;
  oProperty = property.Get();
  return 0;
}

// Gets the property filed under the name and fills it through WriteOverloadRecord. None is refused
// here because GetLightObjUSMVis uses it to say that no record exists; a stored None would be
// rejected when read back.
HRESULT QOVTPSUSMToolbox::CreateOverloadProperty(QOVUSMOverload* iOverload, QOVUnicodeString& iName,
                                                 QOVTPSUSMVisEnum iCode) {
  QOV_CHECK_POINTER(iOverload);
  QOV_CHECK(iName.GetLengthInChar() > 0);
  QOV_CHECK(iCode != QOVTPSUSMVisNone);

  QOVHeld<QOVBaseUnknown> found;
  // This call asks with mode 0, where a failure ends the capture of the object. The pure lookups
  // in this class ask with mode 1 and mostly take a failure to mean that there is no record.
  QOV_CHECK(SUCCEEDED(iOverload->GetProperty(iName.ConvertToChar(), found.Out(), /*iMode=*/0)));
  QOV_CHECK_POINTER(found.Get());
  // The cast is not checked at run time. It relies on the overload filing its records as
  // QOVUSMProperty objects, as GetLightObjUSMVis and SetPropertiesAtt do too.
  return WriteOverloadRecord(static_cast<QOVUSMProperty*>(found.Get()), iName, iCode);
}

// Fixes the layout of a record: one name, which is the object's UUID, and one 32-bit integer
// holding the visibility code. GetLightObjUSMVis demands exactly this layout when it reads, so a
// change to the counts or to the integer's width has to be made in both places.
HRESULT QOVTPSUSMToolbox::WriteOverloadRecord(QOVUSMProperty* iProperty, QOVUnicodeString& iName,
                                              QOVTPSUSMVisEnum iCode) {
  QOVListValQOVUnicodeString names;
  names.Append(iName);
  QOV_CHECK(SUCCEEDED(iProperty->SetNameList(names, /*iNumber=*/1)));

  // The property keeps the buffer and frees it.
  void* value = ::operator new(sizeof(int32_t), std::nothrow);
  // The nothrow form of new gives null instead of an exception, so a lack of memory takes the same
  // reported way out as the other failures.
  QOV_CHECK_POINTER(value);
  *static_cast<int32_t*>(value) = iCode;
  QOV_CHECK(SUCCEEDED(iProperty->SetValue(value, /*iNumber=*/1)));
  return 0;
}

// =============================================================================================
// Scene visibility of an annotation object
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetLightObjUSMVis(const QOVBaseUnknown_var& iObject,
                                            QOVUSMOverload* iOverload, QOVTPSUSMVisEnum& oCode) {
  // The answer has three forms. A failed result means the record could not be read or is
  // malformed, 0 with None means that the object has no record, and 0 with another code is the
  // recorded visibility. Callers must tell the last two apart by the code.
  QOV_CHECK_HANDLE(iObject);
  QOV_CHECK_POINTER(iOverload);
  oCode = QOVTPSUSMVisNone;

  QOVUnicodeString uuid;
  QOV_CHECK(SUCCEEDED(GetLightObjUUID(iObject, uuid)));
  QOV_CHECK(uuid.GetLengthInChar() > 0);

  QOVHeld<QOVBaseUnknown> found;
  // The record is looked up by UUID, the same key GrabLightObj files it under; the alias serves
  // only for the trace text. A missing record is not an error, so oCode stays at None.
  if (FAILED(iOverload->GetProperty(uuid.ConvertToChar(), found.Out(), /*iMode=*/1))) {
    if (QOVTracesOn()) {
      QOVUnicodeString alias;
      QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), QOV_GO_ON);
      std::fprintf(stderr, "QOVTPSUSMToolbox::GetLightObjUSMVis No property defined for = %s\n\n",
                   alias.CastToCharPtr());
    }
    return 0;
  }
  QOV_CHECK_POINTER(found.Get());
  QOVUSMProperty* property = static_cast<QOVUSMProperty*>(found.Get());

  QOVListValQOVUnicodeString names;
  int namesNumber = 0;
  property->GetNameList(names, namesNumber);
  // Exactly one name and one value are accepted, as WriteOverloadRecord puts them in. The name
  // list counts from 1, so names[1] is its single entry.
  QOV_CHECK(names.Size() == 1);
  QOV_CHECK(namesNumber == 1);
  QOV_CHECK(names[1].GetLengthInChar() > 0);

  void* value = nullptr;  // the property's buffer: read, never freed here
  int valueNumber = 0;
  property->GetValue(value, valueNumber);
  QOV_CHECK_POINTER(value);
  QOV_CHECK(valueNumber == 1);

  // The number is read with the width it was written with, int32_t. A stored None ends in failure,
  // which keeps None free to mean that there is no record.
  oCode = static_cast<QOVTPSUSMVisEnum>(*static_cast<const int32_t*>(value));
  QOV_CHECK(oCode != QOVTPSUSMVisNone);

  if (QOVTracesOn()) {
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), QOV_GO_ON);
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetLightObjUSMVis Property Get:\n");
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetLightObjUSMVis Name = %s\n", alias.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetLightObjUSMVis USMVis = %d\n\n",
                 static_cast<int>(oCode));
  }
  return 0;
}

// =============================================================================================
// Representation links
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetRepInstOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                             QOVBaseUnknown_var& oRepInst) {
  // Goes from a representation reference to the one object that places it: its representation
  // instance, or its occurrence when instances cannot be listed. LoadLightSetOfRepRef and the
  // instance way of GetLightSetOfRepRef hand that object to the annotation services.
  QOV_CHECK_HANDLE(iRepRef);
  QOVIPLMNavRepReference_var repRef(iRepRef);
  QOV_CHECK_HANDLE(repRef);

  QOVListEntries<QOVIPLMNavRepInstance, QOVListPtrQOVIPLMNavRepInstance> instances;
  // Success of the listing picks the way, not its content. A list that succeeds with zero or two
  // entries fails the size check and does not fall through to the occurrences.
  if (SUCCEEDED(repRef->ListRepInstances(instances.Out()))) {
    QOV_CHECK(instances.Size() == 1);
    QOV_CHECK_POINTER(instances.At(1));
    oRepInst = instances.At(1);
    QOV_CHECK_HANDLE(oRepInst);
    return 0;
  }

  // The reference cannot list its instances: its single occurrence stands for it.
  QOVIPLMNavReference_var reference(iRepRef);
  QOV_CHECK_HANDLE(reference);
  QOVListEntries<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence> occurrences;
  QOV_CHECK(SUCCEEDED(reference->ListOccurrences(/*iFirst=*/nullptr, occurrences.Out())));
  // One occurrence is required here too. With two, neither could stand for the reference, so the
  // call fails instead of choosing the first.
  QOV_CHECK(occurrences.Size() == 1);
  QOV_CHECK_POINTER(occurrences.At(1));
  oRepInst = occurrences.At(1);
  QOV_CHECK_HANDLE(oRepInst);
  return 0;
}

// The step back from GetRepInstOfRepRef, for representation instances. It does not serve
// occurrences as such: RepRefOfLightSetRoot resolves an owner that is an occurrence by itself,
// through GetReference.
HRESULT QOVTPSUSMToolbox::GetRepRefOfRepInst(const QOVBaseUnknown_var& iRepInst,
                                             QOVBaseUnknown_var& oRepRef) {
  QOV_CHECK_HANDLE(iRepInst);
  QOVIPLMNavRepInstance_var repInst(iRepInst);
  QOV_CHECK_HANDLE(repInst);
  QOVHeld<QOVBaseUnknown> repRef;
  QOV_CHECK(SUCCEEDED(repInst->GetRepReference(repRef.Out())));
  QOV_CHECK_POINTER(repRef.Get());
  oRepRef = repRef.Get();
  QOV_CHECK_HANDLE(oRepRef);
  return 0;
}

// =============================================================================================
// Set discovery and loading
// =============================================================================================
namespace {

// Appends a set unless an equal handle is already in the list.
void AppendOnce(QOVListValQOVBaseUnknown_var& ioList, const QOVBaseUnknown_var& iItem) {
  // List positions start at 1, so a Locate result of 0 means that the item is absent. The order of
  // first appearance is kept.
  if (ioList.Locate(iItem, /*iFrom=*/1) == 0) ioList.Append(iItem);
}

}  // namespace

// Adds the sets already known to the service to the list and keeps what the list held before.
// Finding none is a success with the list unchanged, on which UpdateRepInstOfRepRef relies to
// decide whether to load. Nothing is loaded by the code here; that is left to
// LoadLightSetOfRepRef.
HRESULT QOVTPSUSMToolbox::GetLightSetOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                              QOVListValQOVBaseUnknown_var& ioLightSetList) {
  QOV_CHECK_HANDLE(iRepRef);

  QOVHeld<QOVITPSStreamUnstreamServices> service;
  QOV_CHECK(SUCCEEDED(QOVCreate(service, CreateStreamServices)));
  QOV_CHECK_POINTER(service.Get());

  QOVIPLMNavRepReference_var repRef(iRepRef);
  QOV_CHECK_HANDLE(repRef);
  bool instanceWay = false;
  {
    // This first listing only tells which way to take, and its entries are thrown away. The inner
    // block releases them before GetRepInstOfRepRef lists the instances again.
    QOVListEntries<QOVIPLMNavRepInstance, QOVListPtrQOVIPLMNavRepInstance> listed;
    instanceWay = SUCCEEDED(repRef->ListRepInstances(listed.Out()));
  }

  // What the service answered for one representation instance or occurrence: true when the
  // set was appended now.
  auto takeAnswer = [&ioLightSetList](QOVBaseUnknown* iSet, unsigned char iFound) -> bool {
    // Not found is an ordinary answer and passes without a report, while a set announced as found
    // but null is reported.
    if (iFound == 0) return false;
    QOV_CHECK_POINTER_OR(iSet, return false);
    QOVBaseUnknown_var set(iSet);  // the service keeps its own reference: take ours
    QOV_CHECK_HANDLE_OR(set, return false);
    // False covers a set that is already listed. Two occurrences that answer with the same set
    // thus give one list entry and one trace, not two.
    if (ioLightSetList.Locate(set, /*iFrom=*/1) != 0) return false;
    ioLightSetList.Append(set);
    return true;
  };

  if (instanceWay) {
    QOVBaseUnknown_var repInst;
    QOV_CHECK(SUCCEEDED(GetRepInstOfRepRef(iRepRef, repInst)));
    QOV_CHECK_HANDLE(repInst);
    QOVBaseUnknown* set = nullptr;
    unsigned char found = 0;
    // A service that cannot answer is the host's failure, not "no set here": a caller that
    // took it for the latter would record, or restore, the representation as having none.
    QOV_CHECK(SUCCEEDED(service->FindLightSet(repInst, set, found)));
    takeAnswer(set, found);
    return 0;
  }

  QOVIPLMNavReference_var reference(iRepRef);
  QOV_CHECK_HANDLE(reference);
  QOVListEntries<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence> occurrences;
  QOV_CHECK(SUCCEEDED(reference->ListOccurrences(/*iFirst=*/nullptr, occurrences.Out())));
  // Every occurrence is asked even when one cannot be; the sets found stay in the list, and
  // the call fails once all have been asked.
  bool everyOccurrenceAnswered = true;
  // Take three occurrences of which the second cannot be asked: the sets of the first and third
  // are appended, and the result is E_UNEXPECTED. Null entries are passed over without turning the
  // result into a failure, since only a failed FindLightSet clears the flag.
  for (int i = 1; i <= occurrences.Size(); ++i) {
    QOV_CHECK_POINTER_OR(occurrences.At(i), continue);
    QOVBaseUnknown_var occurrence(occurrences.At(i));
    QOV_CHECK_HANDLE_OR(occurrence, continue);
    QOVBaseUnknown* set = nullptr;
    unsigned char found = 0;
    const HRESULT asked = service->FindLightSet(occurrence, set, found);
    if (FAILED(asked)) everyOccurrenceAnswered = false;
    QOV_CHECK_OR(SUCCEEDED(asked), continue);
    if (!takeAnswer(set, found) || !QOVTracesOn()) continue;
    std::fprintf(stderr,
                 "QOVTPSUSMToolbox::GetLightSetOfRepRef LightSet found and append for RepRef:\n");
    QOV_CHECK_OR(SUCCEEDED(DumpObjAlias(occurrence)), QOV_GO_ON);
  }
  return everyOccurrenceAnswered ? 0 : E_UNEXPECTED;
}

// GrabRepRef and UpdateRepInstOfRepRef come through here. A failure after some sets were appended
// is still a failure, so both stop before touching any set of a list that may be incomplete.
HRESULT QOVTPSUSMToolbox::GetSetsOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                          QOVListValQOVBaseUnknown_var& ioLightSetList) {
  QOV_CHECK_HANDLE(iRepRef);
  QOV_CHECK(SUCCEEDED(GetLightSetOfRepRef(iRepRef, ioLightSetList)));
  return 0;
}

// Brings in the set of a representation through the annotation services. It needs exactly one
// instance or occurrence, as GetRepInstOfRepRef demands, even where GetLightSetOfRepRef would ask
// several. A load that succeeds but gives no set is a failure, so success means the set is in the
// list.
HRESULT QOVTPSUSMToolbox::LoadLightSetOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                               QOVListValQOVBaseUnknown_var& ioLightSetList) {
  QOV_CHECK_HANDLE(iRepRef);
  QOVBaseUnknown_var repInst;
  QOV_CHECK(SUCCEEDED(GetRepInstOfRepRef(iRepRef, repInst)));
  QOV_CHECK_HANDLE(repInst);

  QOVHeld<QOVITPSLightSetServices> services;
  QOV_CHECK(SUCCEEDED(QOVCreate(services, CreateLightSetServices)));
  QOV_CHECK_POINTER(services.Get());

  QOVBaseUnknown_var set;
  unsigned char flag = 0;
  const HRESULT loaded = services->LoadLightSet(repInst, set, flag, /*iModeA=*/0, /*iModeB=*/1,
                                                /*iModeC=*/1);
  QOV_CHECK(SUCCEEDED(loaded));
  QOV_CHECK_HANDLE(set);
  AppendOnce(ioLightSetList, set);
  return 0;
}

HRESULT QOVTPSUSMToolbox::LoadSetsOfRepRef(const QOVBaseUnknown_var& iRepRef,
                                           QOVListValQOVBaseUnknown_var& ioLightSetList) {
  QOV_CHECK_HANDLE(iRepRef);
  QOV_CHECK(SUCCEEDED(LoadLightSetOfRepRef(iRepRef, ioLightSetList)));
  return 0;
}

// =============================================================================================
// Object, set and representation links
// =============================================================================================
namespace {

// The root of the set that holds an annotation object (the object itself when it is a set),
// held for the caller: the steps of GetLightSetFromLightObj after its argument's check. Its
// callers inside the toolbox keep the root in a holder, not in a handle.
HRESULT LightSetRootOfLightObj(QOVBaseUnknown* iLightObj, QOVHeld<QOVBaseUnknown>& oRoot) {
  QOVHeld<QOVITPSLightSet> set;
  // The set interface is tried first and its absence is not reported, because an ordinary
  // annotation object is expected to lack it. Such an object must then answer as an annotation and
  // name its set.
  if (FAILED(QOVQuery(iLightObj, IID_QOVITPSLightSet, set))) {
    QOVHeld<QOVITPSLightObj> lightObj;
    QOV_CHECK(SUCCEEDED(QOVQuery(iLightObj, IID_QOVITPSLightObj, lightObj)));
    QOV_CHECK_POINTER(lightObj.Get());
    const HRESULT given = lightObj->GetLightSet(set.Out());
    QOV_CHECK(SUCCEEDED(given));
  }
  QOV_CHECK_POINTER(set.Get());
  // Both branches end on the set's base object and not on its set interface, so callers get the
  // same kind of pointer whether they passed the set or one of its annotations.
  QOV_CHECK(SUCCEEDED(QOVQuery(set.Get(), CLSID_QOVBaseUnknown, oRoot)));
  QOV_CHECK_POINTER(oRoot.Get());
  return 0;
}

}  // namespace

// Gives the set that holds an annotation object, or the object's own base object when it is a set
// itself. The caller's handle is written only after the whole lookup has succeeded.
HRESULT QOVTPSUSMToolbox::GetLightSetFromLightObj(const QOVBaseUnknown_var& iLightObj,
                                                  QOVBaseUnknown_var& oLightSet) {
  QOV_CHECK_HANDLE(iLightObj);
  QOVHeld<QOVBaseUnknown> root;
  // A plain test is enough, since the helper's own checks have already reported the failure. A
  // checking macro would report it twice.
  if (FAILED(LightSetRootOfLightObj(iLightObj, root))) return E_UNEXPECTED;
  oLightSet = root.Get();
  QOV_CHECK_HANDLE(oLightSet);
  return 0;
}

// Any failed query reads as not a set, without a report. Apart from a null handle the call
// therefore succeeds and the answer lies in oIsALightSet.
HRESULT QOVTPSUSMToolbox::IsLightObjALightSet(const QOVBaseUnknown_var& iLightObj,
                                              unsigned char& oIsALightSet) {
  QOV_CHECK_HANDLE(iLightObj);
  oIsALightSet = 0;
  QOVHeld<QOVITPSLightSet> set;
  if (SUCCEEDED(QOVQuery(iLightObj, IID_QOVITPSLightSet, set))) oIsALightSet = 1;
  return 0;
}

// The UUID is the key of an object's record in an overload: capture, display and edit all get it
// here. An empty one is refused, as it could not tell one object's record from another's.
HRESULT QOVTPSUSMToolbox::GetLightObjUUID(const QOVBaseUnknown_var& iLightObj,
                                          QOVUnicodeString& oUUID) {
  QOV_CHECK_HANDLE(iLightObj);
  QOVHeld<QOVITPSLightObj> lightObj;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightObj, IID_QOVITPSLightObj, lightObj)));
  QOV_CHECK_POINTER(lightObj.Get());

  unsigned short* text = nullptr;  // the host's buffer, ours to free with array delete
  const HRESULT given = lightObj->GetUUID(text);
  // The buffer has to go before the check, which leaves the method on failure and would skip the
  // delete further down. Deleting a null pointer does nothing, so a failed call that gave no
  // buffer passes as well.
  if (FAILED(given)) delete[] text;
  QOV_CHECK(SUCCEEDED(given));
  // No buffer gives the empty string, which the check below reports.
  if (text != nullptr)
    oUUID.BuildFromWChar(text);
  else
    oUUID = QOVUnicodeString();
  // Freed before the length check for the same reason. The string must hold its own copy of the
  // text from this point on.
  delete[] text;
  QOV_CHECK(oUUID.GetLengthInChar() > 0);
  return 0;
}

namespace {

// The steps of GetRepRefOfLightSet after its argument's check, on the set's root; an owner
// that is a representation instance is taken on by iRepRefOfRepInst (GetRepRefOfRepInst).
typedef HRESULT (*RepRefOfRepInstFunction)(const QOVBaseUnknown_var&, QOVBaseUnknown_var&);

// Where the representation reference found for a set goes: the caller's handle, or a holder
// inside the toolbox, which takes the reference found without a handle's extra one.
void GiveRepRef(QOVBaseUnknown_var& oRepRef, QOVHeld<QOVBaseUnknown>& ioFound) {
  // The GiveRepRef and RepRefOfRepInstInto overloads let one template serve both kinds of output:
  // the compiler picks by whether the caller passed a handle or a holder.
  oRepRef = ioFound.Get();
}
void GiveRepRef(QOVHeld<QOVBaseUnknown>& oRepRef, QOVHeld<QOVBaseUnknown>& ioFound) {
  // Take moves the reference out of ioFound, which holds nothing afterwards. The set's owner root
  // must not be used once it has been given away like this.
  oRepRef.Reset(ioFound.Take());
}
void GiveRepRef(QOVBaseUnknown_var& oRepRef, const QOVIPLMNavRepReference_var& iFound) {
  oRepRef = iFound;
}
void GiveRepRef(QOVHeld<QOVBaseUnknown>& oRepRef, const QOVIPLMNavRepReference_var& iFound) {
  QOVIPLMNavRepReference* const found = iFound;
  // The handle keeps its own reference and drops it when it goes out of scope in the caller. The
  // holder releases one too, so it needs one added for it first; without AddRef the object would
  // be released once too often.
  found->AddRef();
  oRepRef.Reset(found);
}
HRESULT RepRefOfRepInstInto(QOVBaseUnknown_var& oRepRef, QOVBaseUnknown* iRepInst,
                            RepRefOfRepInstFunction iRepRefOfRepInst) {
  return iRepRefOfRepInst(QOVBaseUnknown_var(iRepInst), oRepRef);
}
HRESULT RepRefOfRepInstInto(QOVHeld<QOVBaseUnknown>& oRepRef, QOVBaseUnknown* iRepInst,
                            RepRefOfRepInstFunction iRepRefOfRepInst) {
  QOVBaseUnknown_var given;
  const HRESULT result = iRepRefOfRepInst(QOVBaseUnknown_var(iRepInst), given);
  // The temporary handle dies on return, so the holder gets a reference of its own. When nothing
  // was given, oRepRef is left alone and the result tells the caller why.
  if (QOVBaseUnknown* const found = given) {
    found->AddRef();
    oRepRef.Reset(found);
  }
  return result;
}

template <class RepRefOut>
HRESULT RepRefOfLightSetRoot(QOVBaseUnknown* iLightSet, RepRefOut& oRepRef,
                             RepRefOfRepInstFunction iRepRefOfRepInst) {
  // Goes from the set to its owner, then to the owner's base object, and from there by the owner's
  // kind to the representation reference. GetRepInstOfRepRef makes the same link in the other
  // direction.
  QOVHeld<QOVITPSLightSet> set;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVITPSLightSet, set)));
  QOV_CHECK_POINTER(set.Get());
  QOVHeld<QOVBaseUnknown> owner;
  QOV_CHECK(SUCCEEDED(set->GetOwner(owner.Out())));
  QOV_CHECK_POINTER(owner.Get());
  QOVHeld<QOVBaseUnknown> root;
  QOV_CHECK(SUCCEEDED(QOVQuery(owner.Get(), CLSID_QOVBaseUnknown, root)));
  QOV_CHECK_POINTER(root.Get());

  // The owner's kind, asked as its typed handles would ask it; a handle on the owner is made
  // only for the kind that needs one.
  QOVHeld<QOVIPLMNavRepReference> asRepRef;
  QOVHeld<QOVIPLMNavRepInstance> asRepInst;
  QOVHeld<QOVIPLMNavOccurrence> asOccurrence;
  // The kinds are tried in turn and the first that answers is used. A representation reference is
  // the result itself, an instance goes through GetRepRefOfRepInst, and an occurrence gives the
  // reference it stands for, which must in turn be a representation reference.
  if (QOVQueryAs(root.Get(), asRepRef)) {
    GiveRepRef(oRepRef, root);
  } else if (QOVQueryAs(root.Get(), asRepInst)) {
    QOV_CHECK(SUCCEEDED(RepRefOfRepInstInto(oRepRef, root.Get(), iRepRefOfRepInst)));
  } else if (QOVQueryAs(root.Get(), asOccurrence)) {
    QOVHeld<QOVBaseUnknown> reference;
    QOV_CHECK(SUCCEEDED(asOccurrence->GetReference(reference.Out())));
    QOV_CHECK_POINTER(reference.Get());
    QOVIPLMNavRepReference_var repRef(QOVBaseUnknown_var(reference.Get()));
    QOV_CHECK_HANDLE(repRef);
    GiveRepRef(oRepRef, repRef);
  }
  // An owner of none of the three kinds writes nothing to oRepRef, and this check then fails for
  // an output that came in empty. Callers have to pass it in empty for that reason.
  QOV_CHECK_HANDLE(oRepRef);
  return 0;
}

// The steps of GetRepRefFromLightObj after its argument's check.
template <class RepRefOut>
HRESULT RepRefOfLightObj(QOVBaseUnknown* iLightObj, RepRefOut& oRepRef,
                         RepRefOfRepInstFunction iRepRefOfRepInst) {
  // The set as GetLightSetFromLightObj gives it, kept in a holder instead of a handle.
  QOVHeld<QOVBaseUnknown> set;
  // Two hops: the annotation object to its set, then the set to its representation. A set passed
  // as the object works as well, because the first hop answers with the set itself.
  QOV_CHECK(SUCCEEDED(LightSetRootOfLightObj(iLightObj, set)));
  QOV_CHECK_POINTER(set.Get());
  QOV_CHECK(SUCCEEDED(RepRefOfLightSetRoot(set.Get(), oRepRef, iRepRefOfRepInst)));
  QOV_CHECK_HANDLE(oRepRef);
  return 0;
}

}  // namespace

HRESULT QOVTPSUSMToolbox::GetRepRefOfLightSet(const QOVBaseUnknown_var& iLightSet,
                                              QOVBaseUnknown_var& oRepRef) {
  QOV_CHECK_HANDLE(iLightSet);
  // Passes the member function that resolves instances, so that the free template can use it
  // without knowing the class. The output here is a handle; the display methods use the same
  // template with a holder.
  return RepRefOfLightSetRoot(iLightSet, oRepRef, &GetRepRefOfRepInst);
}

HRESULT QOVTPSUSMToolbox::GetRepRefFromLightObj(const QOVBaseUnknown_var& iLightObj,
                                                QOVBaseUnknown_var& oRepRef) {
  QOV_CHECK_HANDLE(iLightObj);
  return RepRefOfLightObj(iLightObj, oRepRef, &GetRepRefOfRepInst);
}

// =============================================================================================
// Show and enable status
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetLightObjShowStatus(const QOVBaseUnknown_var& iLightObj,
                                                const QOVBaseUnknown_var& iLightSet,
                                                unsigned char& oShow) {
  // The set is only checked for being present; the answer comes from the object's own visual
  // properties. GrabLightObj combines it with the set's enable status to form the code.
  QOV_CHECK_HANDLE(iLightObj);
  QOV_CHECK_HANDLE(iLightSet);
  oShow = 1;
  QOVHeld<QOVIVisProperties> properties;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightObj, IID_QOVIVisProperties, properties)));
  QOV_CHECK_POINTER(properties.Get());
  QOVVisPropertiesValues values;
  const HRESULT filled =
      properties->GetPropertiesAtt(values, QOVVisPropertyShow, /*iA=*/0, /*iB=*/0, /*iC=*/0);
  QOV_CHECK(SUCCEEDED(filled));
  QOVShowAttribut show = QOVShowAttributShow;
  // Only a value that was read and says NoShow gives 0. If GetShow fails, or gives anything else,
  // the object counts as shown.
  if (SUCCEEDED(values.GetShow(show)) && show == QOVShowAttributNoShow) oShow = 0;
  return 0;
}

// Reads the two switches of a set separately; GetLightObjEnableStatus is what joins them. Both
// outputs start at 0, so a failure before the first read leaves them at 0, but a failure at the
// second switch leaves oEnable already filled.
HRESULT QOVTPSUSMToolbox::GetLightSetEnableStatus(const QOVBaseUnknown_var& iLightSet,
                                                  unsigned char& oEnable, unsigned char& oVisu) {
  QOV_CHECK_HANDLE(iLightSet);
  oEnable = 0;
  oVisu = 0;
  {
    QOVHeld<QOVITPSSetEnable> enable;
    QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVITPSSetEnable, enable)));
    QOV_CHECK_POINTER(enable.Get());
    QOV_CHECK(SUCCEEDED(enable->GetEnable(oEnable)));
  }
  QOVHeld<QOVIKORSetVisuForDisplay> visu;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVIKORSetVisuForDisplay, visu)));
  QOV_CHECK_POINTER(visu.Get());
  QOV_CHECK(SUCCEEDED(visu->GetVisuForDisplay(oVisu)));
  return 0;
}

// Stores the enable value, applies it, and then sets the display switch. The steps are not undone
// when a later one fails, so after a failure the set may hold the new enable value with the old
// display value.
HRESULT QOVTPSUSMToolbox::SetLightSetEnableStatus(const QOVBaseUnknown_var& iLightSet,
                                                  const unsigned char& iEnable,
                                                  const unsigned char& iVisu) {
  QOV_CHECK_HANDLE(iLightSet);
  {
    QOVHeld<QOVITPSSetEnable> enable;
    QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVITPSSetEnable, enable)));
    QOV_CHECK_POINTER(enable.Get());
    QOV_CHECK(SUCCEEDED(enable->SetEnable(iEnable)));
    QOV_CHECK(SUCCEEDED(enable->ApplyEnable(iEnable)));
  }
  QOVHeld<QOVIKORSetVisuForDisplay> visu;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVIKORSetVisuForDisplay, visu)));
  QOV_CHECK_POINTER(visu.Get());
  QOV_CHECK(SUCCEEDED(visu->SetVisuForDisplay(iVisu)));
  return 0;
}

HRESULT QOVTPSUSMToolbox::GetLightObjEnableStatus(const QOVBaseUnknown_var& iLightObj,
                                                  const QOVBaseUnknown_var& iLightSet,
                                                  unsigned char& oEnable) {
  QOV_CHECK_HANDLE(iLightObj);
  QOV_CHECK_HANDLE(iLightSet);
  oEnable = 0;
  {
    QOVHeld<QOVITPSLightSet> set;
    // A set answers for itself and the call ends here. The failed query of an ordinary annotation
    // is expected and not reported.
    if (SUCCEEDED(QOVQuery(iLightObj, IID_QOVITPSLightSet, set))) {
      QOV_CHECK_POINTER(set.Get());
      unsigned char enable = 0;
      unsigned char visu = 0;
      QOV_CHECK(SUCCEEDED(GetLightSetEnableStatus(iLightObj, enable, visu)));
      // Both switches must be on: enable 1 with display 0 gives 0, as does 0 with 1.
      // UpdateRepInstOfRepRef therefore sets the two to the same value when it restores.
      oEnable = enable != 0 && visu != 0 ? 1 : 0;
      return 0;
    }
  }
  {
    QOVHeld<QOVITPSLightObj> lightObj;
    // The annotation interface is not used for anything further; the query only makes sure that
    // the object is one before its set answers in its place.
    QOV_CHECK(SUCCEEDED(QOVQuery(iLightObj, IID_QOVITPSLightObj, lightObj)));
    QOV_CHECK_POINTER(lightObj.Get());
  }
  // An annotation takes its set's value. The set argument must be a set: asked about itself,
  // an object that is not one ends here instead of asking again without end.
  QOV_CHECK(!(iLightObj == iLightSet));
  // The set now stands in both arguments, so a real set takes the first branch and the nesting
  // ends after this one extra call.
  QOV_CHECK(SUCCEEDED(GetLightObjEnableStatus(iLightSet, iLightSet, oEnable)));
  return 0;
}

// =============================================================================================
// Capture into an overload
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GrabRepRef(QOVUSMOverload* iOverload) {
  // Records the present visibility of every annotation set found on the overload's object. Failing
  // to find the sets ends the capture, but a set that cannot be captured is passed over and the
  // result stays 0, so success does not prove that each set has its record.
  QOV_CHECK_POINTER(iOverload);
  const QOVBaseUnknown_var repRef = iOverload->GetPhysicalObject();
  QOV_CHECK_HANDLE(repRef);
  QOVListValQOVBaseUnknown_var sets;
  QOV_CHECK(SUCCEEDED(GetSetsOfRepRef(repRef, sets)));

  const int count = sets.Size();
  for (int i = 1; i <= count; ++i) {
    QOVBaseUnknown_var& set = sets[i];
    QOV_CHECK_HANDLE_OR(set, continue);
    QOV_CHECK_OR(SUCCEEDED(GrabSet(set, iOverload)), continue);
  }
  return 0;
}

// Writes one record for the set and one for each member that can be read, all into the same
// overload. Records written before a failure stay there. The set is also the second argument for
// each member, since a member takes its enable status from it.
HRESULT QOVTPSUSMToolbox::GrabSet(QOVBaseUnknown_var& iLightSet, QOVUSMOverload* iOverload) {
  QOV_CHECK_HANDLE(iLightSet);
  QOV_CHECK_POINTER(iOverload);

  // The set itself first: when it cannot be captured, none of its members is.
  {
    QOVHeld<QOVITPSLightObj> lightObj;
    QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVITPSLightObj, lightObj)));
    QOV_CHECK_POINTER(lightObj.Get());
    QOVHeld<QOVBaseUnknown> root;
    // The set is recorded through its base object, reached in the same way as for the members
    // below.
    QOV_CHECK(SUCCEEDED(QOVQuery(lightObj.Get(), CLSID_QOVBaseUnknown, root)));
    QOV_CHECK_POINTER(root.Get());
    const QOVBaseUnknown_var self(root.Get());
    QOV_CHECK_HANDLE(self);
    QOV_CHECK(SUCCEEDED(GrabLightObj(self, iLightSet, iOverload)));
  }

  QOVHeld<QOVITPSSetMembers> members;
  QOV_CHECK(SUCCEEDED(QOVQuery(iLightSet, IID_QOVITPSSetMembers, members)));
  QOV_CHECK_POINTER(members.Get());

  typedef HRESULT (QOVITPSSetMembers::*ListGetter)(QOVITPSMemberList**);
  // The four getters have one type, so a single loop handles the lists in the order A to D. The
  // position in this table decides which list is the strict one.
  const ListGetter getters[] = {
      &QOVITPSSetMembers::GetMemberListA, &QOVITPSSetMembers::GetMemberListB,
      &QOVITPSSetMembers::GetMemberListC, &QOVITPSSetMembers::GetMemberListD};
  for (const ListGetter getter : getters) {
    // The first list is stricter: a null entry there ends the set's capture.
    const bool firstList = getter == getters[0];
    QOVHeld<QOVITPSMemberList> list;
    // Failing to get a list or its count ends the whole capture, whichever list it is. With list C
    // failing, for example, the records from A and B are kept and D is not read.
    QOV_CHECK(SUCCEEDED((members.Get()->*getter)(&list.Out())));
    QOV_CHECK_POINTER(list.Get());
    unsigned int count = 0;
    QOV_CHECK(SUCCEEDED(list->GetCount(&count)));

    // These member lists count from 0, unlike the handle lists of this class, which count from 1.
    for (unsigned int index = 0; index < count; ++index) {
      QOVHeld<IUnknown> entry;
      // An entry whose GetItem fails is skipped in all four lists. The strictness of the first
      // list concerns a call that succeeds and still gives null.
      QOV_CHECK_OR(SUCCEEDED(list->GetItem(index, &entry.Out())), continue);
      if (firstList) {
        QOV_CHECK_POINTER(entry.Get());
      } else {
        QOV_CHECK_POINTER_OR(entry.Get(), continue);
      }
      QOVHeld<QOVITPSLightObj> lightObj;
      QOV_CHECK_OR(SUCCEEDED(QOVQuery(entry.Get(), IID_QOVITPSLightObj, lightObj)), continue);
      QOV_CHECK_POINTER_OR(lightObj.Get(), continue);
      QOVHeld<QOVBaseUnknown> root;
      QOV_CHECK_OR(SUCCEEDED(QOVQuery(lightObj.Get(), CLSID_QOVBaseUnknown, root)), continue);
      // For the first list a null base object is caught by the handle check that follows, with the
      // same effect: the member is skipped.
      if (!firstList) {
        QOV_CHECK_POINTER_OR(root.Get(), continue);
      }
      const QOVBaseUnknown_var object(root.Get());
      QOV_CHECK_HANDLE_OR(object, continue);
      QOV_CHECK_OR(SUCCEEDED(GrabLightObj(object, iLightSet, iOverload)), continue);
    }
  }
  return 0;
}

// Reads the UUID, the enable status and the show status before anything is written, so an object
// that cannot answer gets no half-filled record. Example: a shown annotation in a disabled set has
// enable 0 and show 1, which is recorded as Disabled.
HRESULT QOVTPSUSMToolbox::GrabLightObj(const QOVBaseUnknown_var& iLightObj,
                                       QOVBaseUnknown_var& iLightSet, QOVUSMOverload* iOverload) {
  QOV_CHECK_HANDLE(iLightObj);
  QOV_CHECK_POINTER(iOverload);

  QOVUnicodeString uuid;
  QOV_CHECK(SUCCEEDED(GetLightObjUUID(iLightObj, uuid)));
  QOV_CHECK(uuid.GetLengthInChar() > 0);
  unsigned char enable = 0;
  QOV_CHECK(SUCCEEDED(GetLightObjEnableStatus(iLightObj, iLightSet, enable)));
  unsigned char show = 0;
  QOV_CHECK(SUCCEEDED(GetLightObjShowStatus(iLightObj, iLightSet, show)));
  QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
  ComputeLightObjUSMVisStatus(enable, show, code);

  if (QOVTracesOn()) {
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iLightObj, alias)), QOV_GO_ON);
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj Property creation:\n");
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj Name = %s\n", alias.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj UUID = %s\n", uuid.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj Enable = %d\n", enable);
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj Show = %d\n", show);
    std::fprintf(stderr, "QOVTPSUSMToolbox::GrabLightObj USMVis = %d\n\n", static_cast<int>(code));
  }
  QOV_CHECK(SUCCEEDED(CreateOverloadProperty(iOverload, uuid, code)));
  return 0;
}

// =============================================================================================
// Restore from an overload
// =============================================================================================
HRESULT QOVTPSUSMToolbox::UpdateRepInstOfRepRef(QOVUSMOverload* iOverload) {
  // Puts the recorded enable status back on each set of the overload's object and tells the set's
  // owner. Records of single annotations are not read here; GetPropertiesAtt reads them when their
  // display properties are asked for.
  QOV_CHECK_POINTER(iOverload);
  const QOVBaseUnknown_var repRef = iOverload->GetPhysicalObject();
  QOV_CHECK_HANDLE(repRef);
  {
    // The handle serves only to test that the object is a representation reference, and the block
    // drops it straight away.
    const QOVIPLMNavRepReference_var asRepRef(repRef);
    QOV_CHECK_HANDLE(asRepRef);
  }
  if (QOVTracesOn()) {
    std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Update for RepRef:\n");
    QOV_CHECK_OR(SUCCEEDED(DumpObjAlias(repRef)), QOV_GO_ON);
  }

  QOVListValQOVBaseUnknown_var sets;
  QOV_CHECK(SUCCEEDED(GetSetsOfRepRef(repRef, sets)));
  // Loading is tried only when the search succeeded and found nothing. From here on a set is
  // required: if LoadSetsOfRepRef fails the restore ends, and if it succeeds the list holds at
  // least one.
  if (sets.Size() == 0) {
    QOVListValQOVBaseUnknown_var loaded;
    QOV_CHECK(SUCCEEDED(LoadSetsOfRepRef(repRef, loaded)));
    if (QOVTracesOn()) {
      for (int i = 1; i <= loaded.Size(); ++i) {
        const QOVBaseUnknown_var set = loaded[i];
        QOVUnicodeString alias;
        QOV_CHECK_HANDLE_OR(set, QOV_GO_ON);
        // GetObjAlias is called only on a handle that holds something; otherwise the trace prints
        // the empty alias.
        if (!!set) QOV_CHECK_OR(SUCCEEDED(GetObjAlias(set, alias)), QOV_GO_ON);
        std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Annotation Set loaded:\n");
        std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Name = %s\n",
                     alias.CastToCharPtr());
      }
    }
    sets = loaded;
  }

  for (int i = 1; i <= sets.Size(); ++i) {
    const QOVBaseUnknown_var& set = sets[i];
    QOV_CHECK_HANDLE_OR(set, continue);
    QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
    QOV_CHECK_OR(SUCCEEDED(GetLightObjUSMVis(set, iOverload, code)), continue);
    // Shown and Hidden both mean that the set was enabled at capture, so each gives 1. Disabled
    // gives 0, and so does None: a set without a record is switched off by the restore.
    const unsigned char enable = code == QOVTPSUSMVisShown || code == QOVTPSUSMVisHidden ? 1 : 0;
    // The one value goes to both switches, because GetLightObjEnableStatus reports a set as
    // enabled only when both are on.
    QOV_CHECK_OR(SUCCEEDED(SetLightSetEnableStatus(set, enable, enable)), continue);

    if (QOVTracesOn()) {
      QOVUnicodeString alias;
      QOV_CHECK_OR(SUCCEEDED(GetObjAlias(set, alias)), QOV_GO_ON);
      std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Property Get:\n");
      std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef Name = %s\n",
                   alias.CastToCharPtr());
      std::fprintf(stderr, "QOVTPSUSMToolbox::UpdateRepInstOfRepRef USMVis = %d\n\n",
                   static_cast<int>(code));
    }

    // Tell the set's owner that it changed. Released in the order events, root, owner, set.
    QOVHeld<QOVITPSLightSet> lightSet;
    // By now the set has already been changed. A failure in the steps below only loses the
    // notification of this owner; the loop goes on with the next set and the new status stays.
    QOV_CHECK_OR(SUCCEEDED(QOVQuery(set, IID_QOVITPSLightSet, lightSet)), continue);
    QOV_CHECK_POINTER_OR(lightSet.Get(), continue);
    QOVHeld<QOVBaseUnknown> owner;
    QOV_CHECK_OR(SUCCEEDED(lightSet->GetOwner(owner.Out())), continue);
    QOV_CHECK_POINTER_OR(owner.Get(), continue);
    QOVHeld<QOVBaseUnknown> root;
    QOV_CHECK_OR(SUCCEEDED(QOVQuery(owner.Get(), CLSID_QOVBaseUnknown, root)), continue);
    QOV_CHECK_POINTER_OR(root.Get(), continue);
    QOVHeld<QOVIModelEvents> events;
    QOV_CHECK_OR(SUCCEEDED(QOVQuery(root.Get(), IID_QOVIModelEvents, events)), continue);
    QOV_CHECK_POINTER_OR(events.Get(), continue);
    // The notification is built on the owner's implementation object, while the event interface is
    // taken from its base object.
    QOVBaseUnknown* impl = root->GetImpl(/*iFlag=*/0);
    QOV_CHECK_POINTER_OR(impl, continue);
    QOVModify notification(impl, QOVBaseUnknown::ClassId(), /*iFlag=*/1);
    events->Dispatch(notification);
  }
  return 0;
}

// =============================================================================================
// Reference expansion
// =============================================================================================
// The (context, reference) pairs on the path from the top of a walk down to the reference
// being expanded. The walk below a pair depends on the pair alone, so meeting a pair of the
// path again would go round without end. So would entering an occurrence of the path again,
// or, on the occurrence way, a reference that an occurrence of the path stands for.
// A step points at the handles of the walk's call that put it there: they outlive the step,
// which is taken off before that call returns, so the path takes no references of its own.
struct QOVTPSUSMToolbox::WalkPath {
  // The flag is true for a step entered through a child occurrence, whose context is an occurrence
  // of the step's reference. It is false on the instance way, where one context serves the whole
  // walk, and for the top step, whatever context the caller gave.
  struct Step {
    const QOVBaseUnknown_var* context;
    const QOVBaseUnknown_var* reference;
    bool contextStandsForReference;
  };
  std::vector<Step> steps;

  // Used on the instance way. With A containing B and B containing A, the path below B is (ctx,
  // A), (ctx, B); the child A is found there and not entered. Only the current path is searched,
  // so a reference used in two separate branches is walked in both.
  bool Holds(const QOVBaseUnknown_var& iContext, const QOVBaseUnknown_var& iReference) const {
    for (const Step& step : steps)
      if (*step.context == iContext && *step.reference == iReference) return true;
    return false;
  }
  bool HoldsContext(const QOVBaseUnknown_var& iContext) const {
    for (const Step& step : steps)
      if (*step.context == iContext) return true;
    return false;
  }
  // Steps with a false flag are passed over, so an occurrence of the top reference met further
  // down can be entered once. Its own step has the flag set, and a further occurrence of that
  // reference below it is then refused.
  bool HoldsOccurrenceOf(const QOVBaseUnknown_var& iReference) const {
    for (const Step& step : steps)
      if (step.contextStandsForReference && *step.reference == iReference) return true;
    return false;
  }
};

namespace {

// Keeps a pair on the walk's path while the walk is below it.
template <class Path>
class QOVOnPath {
 public:
  // The constructor adds the step and the destructor takes the last one off, so every return of
  // the walk, including those hidden in the check macros, leaves the path as it was. This needs
  // strict nesting: nothing else may push or pop out of turn. A copy would pop twice, hence the
  // deleted copy operations.
  QOVOnPath(Path& ioPath, const typename Path::Step& iStep) : m_Path(ioPath) {
    m_Path.steps.push_back(iStep);
  }
  ~QOVOnPath() { m_Path.steps.pop_back(); }
  QOVOnPath(const QOVOnPath&) = delete;
  QOVOnPath& operator=(const QOVOnPath&) = delete;

 private:
  Path& m_Path;
};

}  // namespace

// Collects the representation references directly under one product reference and appends those
// not yet listed. The walk calls it once at each level. Entries that cannot be resolved are
// skipped without failing the call.
HRESULT QOVTPSUSMToolbox::GetRepRefOfPLMRef(const QOVBaseUnknown_var& iCtx,
                                            const QOVBaseUnknown_var& iPLMRef,
                                            QOVListValQOVBaseUnknown_var& ioRepRefList) {
  QOV_CHECK_HANDLE(iCtx);
  QOV_CHECK_HANDLE(iPLMRef);
  QOVIPLMNavReference_var reference(iPLMRef);
  QOV_CHECK_HANDLE(reference);

  {
    QOVListEntries<QOVIPLMNavEntity, QOVListPtrQOVIPLMNavEntity> entities;
    // Success settles the way even when the list is empty: the method returns 0 below and the
    // context's occurrences are not asked. The exclusion filter takes no part here, only on the
    // occurrence way.
    if (SUCCEEDED(reference->ListChildEntities(entities.Out(), kSelectorAggregated,
                                               kSelectorRepInstances))) {
      for (int i = 1; i <= entities.Size(); ++i) {
        QOV_CHECK_POINTER_OR(entities.At(i), continue);
        QOVHeld<QOVIPLMNavRepInstance> repInst;
        QOV_CHECK_HANDLE_OR(QOVQueryAs(entities.At(i), repInst), continue);
        QOVHeld<QOVBaseUnknown> repRef;
        QOV_CHECK_OR(SUCCEEDED(repInst->GetRepReference(repRef.Out())), continue);
        QOV_CHECK_POINTER_OR(repRef.Get(), continue);
        const QOVBaseUnknown_var handle(repRef.Get());
        QOV_CHECK_HANDLE_OR(handle, continue);
        AppendOnce(ioRepRefList, handle);
      }
      return 0;
    }
  }

  // The reference cannot list what it aggregates: ask the context's child occurrences.
  QOVHeld<QOVIKORRepRefFilter> filter;
  QOV_CHECK(SUCCEEDED(QOVCreate(filter, CreateRepRefFilter)));
  QOV_CHECK_POINTER(filter.Get());
  QOVIPLMNavOccurrence_var context(iCtx);
  QOV_CHECK_HANDLE(context);
  QOVListEntries<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence> children;
  QOV_CHECK(SUCCEEDED(context->ListChildOccurrences(children.Out())));

  for (int i = 1; i <= children.Size(); ++i) {
    QOVIPLMNavOccurrence* childOccurrence = children.At(i);
    QOV_CHECK_POINTER_OR(childOccurrence, continue);
    const QOVBaseUnknown_var child(childOccurrence);
    QOV_CHECK_HANDLE_OR(child, continue);
    QOVHeld<QOVBaseUnknown> standsFor;
    QOV_CHECK_OR(SUCCEEDED(childOccurrence->GetReference(standsFor.Out())), continue);
    QOV_CHECK_POINTER_OR(standsFor.Get(), continue);
    QOVHeld<QOVIPLMNavRepReference> repRef;
    // A child occurrence may stand for something other than a representation reference; such a
    // child is left out.
    QOV_CHECK_HANDLE_OR(QOVQueryAs(standsFor.Get(), repRef), continue);
    const QOVBaseUnknown_var handle(repRef.Get());
    QOV_CHECK_HANDLE_OR(handle, continue);
    // An excluded reference and one already in the list are both passed over, and neither is
    // traced. The test uses Locate directly instead of AppendOnce so that the trace below runs
    // only for a new entry.
    if (filter->IsRepRefExcluded(handle) != 0 || ioRepRefList.Locate(handle, /*iFrom=*/1) != 0)
      continue;
    ioRepRefList.Append(handle);
    if (QOVTracesOn()) {
      std::fprintf(stderr, "QOVTPSUSMToolbox::GetRepRefOfPLMRef RepRef found and append:\n");
      QOV_CHECK_OR(SUCCEEDED(DumpObjAlias(handle)), continue);
    }
  }
  return 0;
}

HRESULT QOVTPSUSMToolbox::GetFirstLevelRepRefFromPLMRef(
    const QOVBaseUnknown_var& iCtx, const QOVBaseUnknown_var& iPLMRef,
    QOVListValQOVBaseUnknown_var& ioRepRefList) {
  QOV_CHECK_HANDLE(iCtx);
  QOV_CHECK_HANDLE(iPLMRef);
  QOV_CHECK(SUCCEEDED(GetRepRefOfPLMRef(iCtx, iPLMRef, ioRepRefList)));
  return 0;
}

// Each walk starts with an empty path, so no step of an earlier call can block it. The list is not
// emptied, and duplicates are avoided across calls that share it.
HRESULT QOVTPSUSMToolbox::GetAllLevelsRepRefFromPLMRef(const QOVBaseUnknown_var& iCtx,
                                                       const QOVBaseUnknown_var& iPLMRef,
                                                       QOVListValQOVBaseUnknown_var& ioRepRefList) {
  WalkPath path;
  return GetAllLevelsRepRefOnPath(iCtx, iPLMRef, ioRepRefList, path, false);
}

HRESULT QOVTPSUSMToolbox::GetAllLevelsRepRefOnPath(const QOVBaseUnknown_var& iCtx,
                                                   const QOVBaseUnknown_var& iPLMRef,
                                                   QOVListValQOVBaseUnknown_var& ioRepRefList,
                                                   WalkPath& ioPath, bool iContextStandsForRef) {
  QOV_CHECK_HANDLE(iCtx);
  QOV_CHECK_HANDLE(iPLMRef);
  // This level's representations are added before any child is entered, so those of a parent stand
  // before those found first below it. A failure here returns before the step is put on the path.
  QOV_CHECK(SUCCEEDED(GetFirstLevelRepRefFromPLMRef(iCtx, iPLMRef, ioRepRefList)));
  QOVIPLMNavReference_var reference(iPLMRef);
  QOV_CHECK_HANDLE(reference);
  // The step stores the addresses of the two arguments. They refer to handles in the calling
  // frame, which live until this call is over, and the guard removes the step before that.
  const QOVOnPath<WalkPath> onPath(ioPath, {&iCtx, &iPLMRef, iContextStandsForRef});

  {
    QOVListEntries<QOVIPLMNavEntity, QOVListPtrQOVIPLMNavEntity> instances;
    // Going down by instances changes only the reference; the context stays the same through the
    // whole subtree. As above, a successful but empty list ends the level without trying the
    // occurrences.
    if (SUCCEEDED(reference->ListChildEntities(instances.Out(), kSelectorAggregated,
                                               kSelectorInstances))) {
      for (int i = 1; i <= instances.Size(); ++i) {
        QOV_CHECK_POINTER_OR(instances.At(i), continue);
        QOVHeld<QOVIPLMNavInstance> instance;
        QOV_CHECK_HANDLE_OR(QOVQueryAs(instances.At(i), instance), continue);
        QOVHeld<QOVBaseUnknown> childRef;
        QOV_CHECK_OR(SUCCEEDED(instance->GetReference(childRef.Out())), continue);
        QOV_CHECK_POINTER_OR(childRef.Get(), continue);
        const QOVBaseUnknown_var child(childRef.Get());
        QOV_CHECK_HANDLE_OR(child, continue);
        // The path already holds the current level. With 999 steps a child may still be entered
        // and becomes the 1000th; with 1000 it is skipped, which bounds the recursion.
        QOV_CHECK_OR(ioPath.steps.size() < kMaxWalkDepth, continue);
        QOV_CHECK_OR(!ioPath.Holds(iCtx, child), continue);
        const HRESULT walked = GetAllLevelsRepRefOnPath(iCtx, child, ioRepRefList, ioPath, false);
        // A branch that fails is given up alone: what it had already appended stays in the list,
        // and its siblings are still walked.
        QOV_CHECK_OR(SUCCEEDED(walked), continue);
      }
      return 0;
    }
  }

  QOVIPLMNavOccurrence_var context(iCtx);
  QOV_CHECK_HANDLE(context);
  QOVListEntries<QOVIPLMNavOccurrence, QOVListPtrQOVIPLMNavOccurrence> children;
  // On the occurrence way the children come from the context, not from the reference, so each step
  // down has to take the child occurrence as its new context. Passing iCtx on would list the same
  // children again.
  QOV_CHECK(SUCCEEDED(context->ListChildOccurrences(children.Out())));
  for (int i = 1; i <= children.Size(); ++i) {
    QOVIPLMNavOccurrence* childOccurrence = children.At(i);
    QOV_CHECK_POINTER_OR(childOccurrence, continue);
    const QOVBaseUnknown_var childCtx(childOccurrence);
    QOV_CHECK_HANDLE_OR(childCtx, continue);
    QOVHeld<QOVBaseUnknown> childRef;
    QOV_CHECK_OR(SUCCEEDED(childOccurrence->GetReference(childRef.Out())), continue);
    QOV_CHECK_POINTER_OR(childRef.Get(), continue);
    const QOVBaseUnknown_var child(childRef.Get());
    QOV_CHECK_HANDLE_OR(child, continue);
    QOV_CHECK_OR(ioPath.steps.size() < kMaxWalkDepth, continue);
    // Both tests are needed: the first stops at the same occurrence met again, the second at a
    // different occurrence of a reference that is already being expanded.
    QOV_CHECK_OR(!ioPath.HoldsContext(childCtx) && !ioPath.HoldsOccurrenceOf(child), continue);
    const HRESULT walked = GetAllLevelsRepRefOnPath(childCtx, child, ioRepRefList, ioPath, true);
    QOV_CHECK_OR(SUCCEEDED(walked), continue);
  }
  return 0;
}

// =============================================================================================
// Context resolution
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetRepRefListFromCtx(const QOVBaseUnknown_var& iCtx,
                                               QOVListValQOVBaseUnknown_var& ioRepRefList) {
  // Takes an occurrence, finds the product reference it stands for and starts the walk there. The
  // occurrence stays the walk's context, so the occurrence way can list its children if the
  // reference cannot list its own.
  QOV_CHECK_HANDLE(iCtx);
  QOVIPLMNavOccurrence_var occurrence(iCtx);
  QOV_CHECK_HANDLE(occurrence);
  QOVHeld<QOVBaseUnknown> reference;
  QOV_CHECK(SUCCEEDED(occurrence->GetReference(reference.Out())));
  QOV_CHECK_POINTER(reference.Get());
  const QOVBaseUnknown_var plmRef(reference.Get());
  QOV_CHECK_HANDLE(plmRef);
  QOV_CHECK(SUCCEEDED(GetAllLevelsRepRefFromPLMRef(iCtx, plmRef, ioRepRefList)));
  return 0;
}

// Narrows the walk's result to the representations that have at least one annotation set. A
// representation whose search fails is left out, even if some sets had been found before the
// failure, and the call still returns 0.
HRESULT QOVTPSUSMToolbox::GetSetRepRefListFromCtx(const QOVBaseUnknown_var& iCtx,
                                                  QOVListValQOVBaseUnknown_var& ioSetRepRefList) {
  QOV_CHECK_HANDLE(iCtx);
  QOVListValQOVBaseUnknown_var repRefs;
  QOV_CHECK(SUCCEEDED(GetRepRefListFromCtx(iCtx, repRefs)));
  for (int i = 1; i <= repRefs.Size(); ++i) {
    const QOVBaseUnknown_var& repRef = repRefs[i];
    QOV_CHECK_HANDLE_OR(repRef, continue);
    // A fresh list for each representation makes the size test speak of that one alone. A list
    // kept across the loop would make each representation after the first hit pass too.
    QOVListValQOVBaseUnknown_var sets;
    QOV_CHECK_OR(SUCCEEDED(GetLightSetOfRepRef(repRef, sets)), continue);
    if (sets.Size() > 0) AppendOnce(ioSetRepRefList, repRef);
  }
  return 0;
}

// =============================================================================================
// Display property filter
// =============================================================================================
HRESULT QOVTPSUSMToolbox::GetPropertiesAtt(QOVBaseUnknown_var& iObject, QOVBaseUnknown_var& iState,
                                           QOVVisPropertiesValues& ioValues,
                                           QOVVisPropertyType iType, int, unsigned int, int) {
  // Answers a question about show from the record in the given state. The last three parameters
  // have no names and are ignored. The methods used on the way are the same as for editing, so
  // both reach the same overload and record.
  QOV_CHECK_HANDLE(iObject);
  QOV_CHECK_HANDLE(iState);
  QOV_CHECK(iType == QOVVisPropertyShow);
  HRESULT result = E_FAIL;

  // The representation as GetRepRefFromLightObj gives it, kept in a holder: the state takes
  // a pointer.
  QOVHeld<QOVBaseUnknown> repRef;
  QOV_CHECK(SUCCEEDED(RepRefOfLightObj(iObject, repRef, &GetRepRefOfRepInst)));
  QOV_CHECK_HANDLE(repRef);
  QOVHeld<QOVIUSMState> state;
  QOV_CHECK(SUCCEEDED(QOVQuery(iState, IID_QOVIUSMState, state)));
  QOV_CHECK_POINTER(state.Get());
  QOVHeld<QOVUSMOverload> overload;
  // Without an overload the state has nothing to say about this representation. E_FAIL is returned
  // without a report and ioValues is untouched.
  if (FAILED(state->GetOverload(repRef.Get(), overload.Out(), /*iMode=*/1))) {
    if (QOVTracesOn()) {
      QOVUnicodeString alias;
      QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), QOV_GO_ON);
      std::fprintf(stderr, "QOVTPSUSMToolbox::GetPropertiesAtt No overload defined for = %s\n\n",
                   alias.CastToCharPtr());
    }
    return result;
  }

  QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
  QOV_CHECK(SUCCEEDED(GetLightObjUSMVis(iObject, overload.Get(), code)));
  unsigned char isASet = 0;
  QOV_CHECK(SUCCEEDED(IsLightObjALightSet(iObject, isASet)));
  // For a set, both Shown and Hidden give Show; Disabled and None leave ioValues as it came in. A
  // set is never given NoShow here.
  if (isASet != 0) {
    if (code == QOVTPSUSMVisShown || code == QOVTPSUSMVisHidden)
      ioValues.SetShowAttr(QOVShowAttributShow);
  } else if (code == QOVTPSUSMVisDisabled || code == QOVTPSUSMVisShown) {
    ioValues.SetShowAttr(QOVShowAttributShow);
  } else if (code == QOVTPSUSMVisHidden) {
    ioValues.SetShowAttr(QOVShowAttributNoShow);
  }
  // The result is 0 even when no branch set a value, so a caller cannot take success to mean that
  // ioValues was changed.
  result = 0;

  if (QOVTracesOn()) {
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), QOV_GO_ON);
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetPropertiesAtt Property Get:\n");
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetPropertiesAtt Name = %s\n", alias.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::GetPropertiesAtt USMVis = %d\n\n",
                 static_cast<int>(code));
  }
  return result;
}

// Rewrites the record of one object after its show attribute was edited. The overload and the
// record must both exist already; unlike GetPropertiesAtt, this method treats a missing one as a
// failure.
HRESULT QOVTPSUSMToolbox::SetPropertiesAtt(QOVBaseUnknown_var& iObject, QOVBaseUnknown_var& iState,
                                           QOVVisPropertiesValues& iValues,
                                           QOVVisPropertyType iType, int, unsigned int, int) {
  QOV_CHECK_HANDLE(iObject);
  QOV_CHECK_HANDLE(iState);
  QOV_CHECK(iType == QOVVisPropertyShow);

  // Every lookup comes before the first write: a failure leaves the record as it was.
  QOVUnicodeString uuid;
  QOV_CHECK(SUCCEEDED(GetLightObjUUID(iObject, uuid)));
  QOV_CHECK(uuid.GetLengthInChar() > 0);
  QOVBaseUnknown_var set;
  // The set is needed as a handle of its own because GetLightObjEnableStatus takes it as its
  // second argument.
  QOV_CHECK(SUCCEEDED(GetLightSetFromLightObj(iObject, set)));
  QOV_CHECK_HANDLE(set);
  // The representation as GetRepRefFromLightObj gives it, kept in a holder: the state takes
  // a pointer.
  QOVHeld<QOVBaseUnknown> repRef;
  QOV_CHECK(SUCCEEDED(RepRefOfLightObj(iObject, repRef, &GetRepRefOfRepInst)));
  QOV_CHECK_HANDLE(repRef);
  QOVHeld<QOVIUSMState> state;
  QOV_CHECK(SUCCEEDED(QOVQuery(iState, IID_QOVIUSMState, state)));
  QOV_CHECK_POINTER(state.Get());
  QOVHeld<QOVUSMOverload> overload;
  QOV_CHECK(SUCCEEDED(state->GetOverload(repRef.Get(), overload.Out(), /*iMode=*/1)));
  QOV_CHECK_POINTER(overload.Get());
  QOVHeld<QOVBaseUnknown> property;
  QOV_CHECK(SUCCEEDED(overload->GetProperty(uuid.ConvertToChar(), property.Out(), /*iMode=*/1)));
  QOV_CHECK_POINTER(property.Get());
  unsigned char enable = 0;
  // Enable is read from the set as it stands now, not from the old record, so the new code
  // reflects a set that was switched since the capture.
  QOV_CHECK(SUCCEEDED(GetLightObjEnableStatus(iObject, set, enable)));
  QOVShowAttribut attribute = QOVShowAttributShow;
  QOV_CHECK(SUCCEEDED(iValues.GetShowAttr(attribute)));

  // Anything other than Show counts as hidden. On an enabled set, NoShow gives show 0 and the code
  // Hidden; on a disabled set both choices give Disabled.
  const unsigned char show = attribute == QOVShowAttributShow ? 1 : 0;
  QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
  ComputeLightObjUSMVisStatus(enable, show, code);
  // The record writes its own report when it fails.
  if (FAILED(WriteOverloadRecord(static_cast<QOVUSMProperty*>(property.Get()), uuid, code)))
    return E_UNEXPECTED;

  if (QOVTracesOn()) {
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(GetObjAlias(iObject, alias)), QOV_GO_ON);
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt Property Set:\n");
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt Name = %s\n", alias.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt UUID = %s\n", uuid.CastToCharPtr());
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt Enable = %d\n", enable);
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt Show = %d\n", show);
    std::fprintf(stderr, "QOVTPSUSMToolbox::SetPropertiesAtt USMVis = %d\n\n",
                 static_cast<int>(code));
  }
  return 0;
}
