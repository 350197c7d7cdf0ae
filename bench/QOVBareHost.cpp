/*
 * Repeats, as plain host calls, the reads and writes that link annotations, their light sets, the
 * owning representation and the overload records. Ask queries for an interface and the result is
 * released by hand, so each function balances its own references. Records are keyed by UUID:
 * BareWriteRecord stores the name and code, and BareCodeOf builds the same key through BareUuidOf
 * to look the code up. BareSetsOf goes the other way from BareRepOfSet, from a representation
 * reference to its sets. The functions share no state except the caller's objects and lists.
 */
#include "QOVBareHost.h"

#include <benchmark/benchmark.h>

#include <new>

#include "QOVProductNavigation.h"
#include "QOVVisualization.h"

namespace qovbench {

void BareTraceSwitch() {
  const char* traces = QOVGetEnv("QOV_KOR_DMU_SLIDE_TRACES");
  // Keeps the compiler from dropping the otherwise unused result.
  benchmark::DoNotOptimize(traces);
}

void BareUuidOf(IUnknown* iObject, QOVUnicodeString& oUuid) {
  QOVITPSLightObj* lightObj = Ask<QOVITPSLightObj>(iObject, IID_QOVITPSLightObj);
  unsigned short* text = nullptr;
  lightObj->GetUUID(text);
  oUuid.BuildFromWChar(text);
  // The text arrives as an array that the caller must free with delete[].
  delete[] text;
  lightObj->Release();
}

QOVBaseUnknown* BareSetOf(IUnknown* iObject) {
  QOVITPSLightSet* set = Ask<QOVITPSLightSet>(iObject, IID_QOVITPSLightSet);
  // Null means the object is not a set itself, so it is taken as an annotation and asked for its
  // set. Either branch leaves one reference in set, which the single Release below gives back.
  if (set == nullptr) {
    QOVITPSLightObj* lightObj = Ask<QOVITPSLightObj>(iObject, IID_QOVITPSLightObj);
    lightObj->GetLightSet(set);
    lightObj->Release();
  }
  QOVBaseUnknown* root = Ask<QOVBaseUnknown>(set, CLSID_QOVBaseUnknown);
  set->Release();
  return root;
}

QOVBaseUnknown* BareRepOfSet(QOVBaseUnknown* iSet) {
  QOVITPSLightSet* set = Ask<QOVITPSLightSet>(iSet, IID_QOVITPSLightSet);
  QOVBaseUnknown* owner = nullptr;
  set->GetOwner(owner);
  // The root gets its own reference before owner and set are released; that one passes to the
  // caller.
  QOVBaseUnknown* root = Ask<QOVBaseUnknown>(owner, CLSID_QOVBaseUnknown);
  // The owner's kind: a representation reference, first of the kinds tried.
  Ask<QOVIPLMNavRepReference>(root, IID_QOVIPLMNavRepReference)->Release();
  owner->Release();
  set->Release();
  return root;
}

namespace {
unsigned char SetEnabled(IUnknown* iSet) {
  unsigned char enable = 0;
  QOVITPSSetEnable* enabling = Ask<QOVITPSSetEnable>(iSet, IID_QOVITPSSetEnable);
  enabling->GetEnable(enable);
  enabling->Release();
  unsigned char visu = 0;
  QOVIKORSetVisuForDisplay* display =
      Ask<QOVIKORSetVisuForDisplay>(iSet, IID_QOVIKORSetVisuForDisplay);
  display->GetVisuForDisplay(visu);
  display->Release();
  // Both flags must be non-zero: enable 1 with visu 0 gives 0.
  return enable != 0 && visu != 0 ? 1 : 0;
}
}  // namespace

unsigned char BareEnableOf(IUnknown* iObject, IUnknown* iSet) {
  // The query serves as the kind test. For a set, the flags are read from iObject and iSet is not
  // touched.
  if (QOVITPSLightSet* asSet = Ask<QOVITPSLightSet>(iObject, IID_QOVITPSLightSet)) {
    const unsigned char enable = SetEnabled(iObject);
    asSet->Release();
    return enable;
  }
  // An annotation: it is one, and takes its set's value.
  Ask<QOVITPSLightObj>(iObject, IID_QOVITPSLightObj)->Release();
  QOVITPSLightSet* set = Ask<QOVITPSLightSet>(iSet, IID_QOVITPSLightSet);
  const unsigned char enable = SetEnabled(iSet);
  set->Release();
  return enable;
}

unsigned char BareShowOf(IUnknown* iObject) {
  QOVIVisProperties* properties = Ask<QOVIVisProperties>(iObject, IID_QOVIVisProperties);
  QOVVisPropertiesValues values;
  properties->GetPropertiesAtt(values, QOVVisPropertyShow, 0, 0, 0);
  QOVShowAttribut show = QOVShowAttributShow;
  // An object whose show attribute can't be read counts as shown, so the result is 1.
  const bool hidden = SUCCEEDED(values.GetShow(show)) && show == QOVShowAttributNoShow;
  properties->Release();
  return hidden ? 0 : 1;
}

void BareWriteRecord(QOVUSMProperty* iProperty, const QOVUnicodeString& iUuid, int32_t iCode) {
  QOVListValQOVUnicodeString names;
  names.Append(iUuid);
  iProperty->SetNameList(names, 1);
  void* value = ::operator new(sizeof(int32_t));
  *static_cast<int32_t*>(value) = iCode;
  iProperty->SetValue(value, 1);
}

int32_t BareCodeOf(IUnknown* iObject, QOVUSMOverload* iOverload) {
  QOVUnicodeString uuid;
  BareUuidOf(iObject, uuid);
  QOVBaseUnknown* found = nullptr;
  // A failed lookup means no record. The caller can't tell this 0 from a stored code of 0.
  if (FAILED(iOverload->GetProperty(uuid.ConvertToChar(), found, 1))) {
    BareTraceSwitch();
    return 0;
  }
  QOVUSMProperty* property = static_cast<QOVUSMProperty*>(found);
  QOVListValQOVUnicodeString names;
  int namesNumber = 0;
  property->GetNameList(names, namesNumber);
  void* value = nullptr;
  int valueNumber = 0;
  property->GetValue(value, valueNumber);
  // Copy the code out while the property is still referenced. The names are fetched but don't
  // affect the result.
  const int32_t code = *static_cast<const int32_t*>(value);
  BareTraceSwitch();
  found->Release();
  return code;
}

namespace {
// The list holds untyped pointers, so Entry must be the exact interface type it was filled with.
// Indexes run from 1 to Size() inclusive.
template <class Entry>
void ReleaseEntries(QOVRawCollPV& ioList) {
  for (int i = 1; i <= ioList.Size(); ++i) static_cast<Entry*>(ioList[i])->Release();
}

// The answer of the stream service for one site: the set appended unless already there. The
// answer is valid while the service lives: the handle takes its reference before it goes.
bool TakeAnswer(QOVBaseUnknown* iSet, unsigned char iFound, QOVListValQOVBaseUnknown_var& ioSets) {
  if (iFound == 0) return false;
  const QOVBaseUnknown_var set(iSet);
  // Locate gives 0 when the set is absent. If two occurrences lead to the same set, the first call
  // appends it and returns true, the second returns false.
  if (ioSets.Locate(set, 1) != 0) return false;
  ioSets.Append(set);
  return true;
}
}  // namespace

void BareSetsOf(QOVBaseUnknown* iRepRef, QOVListValQOVBaseUnknown_var& ioSets) {
  void* created = nullptr;
  QOVInstantiateComponent("QOVETPSStreamUnstreamServices", IID_QOVITPSStreamUnstreamServices,
                          &created);
  QOVITPSStreamUnstreamServices* service = static_cast<QOVITPSStreamUnstreamServices*>(created);
  QOVIPLMNavRepReference* repRef = Ask<QOVIPLMNavRepReference>(iRepRef, IID_QOVIPLMNavRepReference);
  bool instanceWay;
  {
    QOVListPtrQOVIPLMNavRepInstance listed(0);
    // This first listing only chooses the way; its entries are released at once.
    instanceWay = SUCCEEDED(repRef->ListRepInstances(listed));
    ReleaseEntries<QOVIPLMNavRepInstance>(listed);
  }

  if (instanceWay) {
    // The single representation instance, asked for again as its own step does.
    QOVIPLMNavRepReference* again =
        Ask<QOVIPLMNavRepReference>(iRepRef, IID_QOVIPLMNavRepReference);
    QOVListPtrQOVIPLMNavRepInstance instances(0);
    again->ListRepInstances(instances);
    // The handle must be built before ReleaseEntries, so that the instance stays referenced during
    // FindLightSet. Index 1 is the first entry.
    const QOVBaseUnknown_var repInst(static_cast<QOVIPLMNavRepInstance*>(instances[1]));
    ReleaseEntries<QOVIPLMNavRepInstance>(instances);
    again->Release();
    QOVBaseUnknown* set = nullptr;
    unsigned char found = 0;
    service->FindLightSet(repInst, set, found);
    TakeAnswer(set, found, ioSets);
  } else {
    QOVIPLMNavReference* reference = Ask<QOVIPLMNavReference>(iRepRef, IID_QOVIPLMNavReference);
    QOVListPtrQOVIPLMNavOccurrence occurrences(0);
    reference->ListOccurrences(nullptr, occurrences);
    for (int i = 1; i <= occurrences.Size(); ++i) {
      QOVIPLMNavOccurrence* entry = static_cast<QOVIPLMNavOccurrence*>(occurrences[i]);
      const QOVBaseUnknown_var occurrence(entry);
      QOVBaseUnknown* set = nullptr;
      unsigned char found = 0;
      service->FindLightSet(occurrence, set, found);
      // The trace lookup is made once per set appended, not once per occurrence.
      if (TakeAnswer(set, found, ioSets)) BareTraceSwitch();
      entry->Release();
    }
    reference->Release();
  }
  repRef->Release();
  // Released last, after the handles in ioSets hold their own references to the sets.
  service->Release();
}

void BareWriteEnable(IUnknown* iSet, unsigned char iEnable) {
  QOVITPSSetEnable* enabling = Ask<QOVITPSSetEnable>(iSet, IID_QOVITPSSetEnable);
  enabling->SetEnable(iEnable);
  enabling->ApplyEnable(iEnable);
  enabling->Release();
  QOVIKORSetVisuForDisplay* display =
      Ask<QOVIKORSetVisuForDisplay>(iSet, IID_QOVIKORSetVisuForDisplay);
  // The display flag gets the same value as the enable flag, since SetEnabled gives 1 only when
  // both are non-zero.
  display->SetVisuForDisplay(iEnable);
  display->Release();
}

}  // namespace qovbench
