// QOVEUSMEnumeratorVorex: the enumerator of representation references that carry annotation
// sets, as a BOA extension of the late type "USMEnum_Vorex".
#include "QOVEUSMEnumeratorVorex.h"

#include <new>

#include "QOVEUSMEnumeratorIteratorVorex.h"
#include "QOVTPSUSMChecks.h"

namespace {
// Registers an enumerator with the host and answers its requests with new iterators. When the
// library loads, g_EnumeratorEntry fetches the class description and enters it in the dictionary
// with the BOA creation function, which passes CreateInstance on to ToCreateBOA. The enumerator
// declares no fields of its own; what its methods share is the description cached in this pointer.
QOVMetaClass* g_EnumeratorClass = nullptr;
}

QOVEUSMEnumeratorVorex::QOVEUSMEnumeratorVorex() = default;
QOVEUSMEnumeratorVorex::~QOVEUSMEnumeratorVorex() = default;

QOVMetaClass* QOVEUSMEnumeratorVorex::MetaObject() {
  // While the pointer is null each call asks again, so a lookup that gave nothing is not
  // remembered.
  if (g_EnumeratorClass == nullptr)
    g_EnumeratorClass = fct_RetrieveMetaObject("QOVEUSMEnumeratorVorex", QOVBOAExtension,
                                               QOVIUSMEnumerator::MetaObject(), "USMEnum_Vorex",
                                               "QOVTPSLightModelBase", 32);
  return g_EnumeratorClass;
}
QOVMetaClass* QOVEUSMEnumeratorVorex::GetMetaObject() const { return MetaObject(); }
const char* QOVEUSMEnumeratorVorex::IsA() const { return MetaObject()->GetName(); }
int QOVEUSMEnumeratorVorex::IsAKindOf(const char* iClassName) const {
  return MetaObject()->IsAKindOf(iClassName);
}
QOVBaseUnknown* QOVEUSMEnumeratorVorex::CreateInstance() {
  return new (std::nothrow) QOVEUSMEnumeratorVorex();
}

HRESULT QOVEUSMEnumeratorVorex::CreateIterator(QOVBaseUnknown* iContext,
                                               QOVUSMObjIterator*& oIterator) {
  // The variable is read at each call. When it is not set, oIterator is left as the caller passed
  // it and the result is still 0, so a caller sets it to null first and tests the pointer, not the
  // result.
  if (QOVGetEnv("QOV_KOR_DMU_SLIDE") == nullptr) return 0;
  // The caller owns the iterator and deletes it.
  oIterator = new (std::nothrow) QOVEUSMEnumeratorIteratorVorex(iContext);
  return 0;
}

QOVBaseUnknown* CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex(QOVBaseUnknown* iFirst,
                                                                 QOVBaseUnknown* iSecond) {
  return ToCreateBOA(iFirst, iSecond, QOVEUSMEnumeratorVorex::MetaObject(), IID_QOVIUSMEnumerator,
                     &QOVEUSMEnumeratorVorex::CreateInstance);
}

namespace {
// Runs during static initialization; g_EnumeratorClass is constant-initialized to null before
// that, so MetaObject can already be used.
QOVLoadEntry g_EnumeratorEntry([](QOVLoadEntry& oEntry) {
  QOVMetaClass* const description = QOVEUSMEnumeratorVorex::MetaObject();
  QOV_CHECK_POINTER_OR(description, return );
  oEntry.Make(description, QOVIUSMEnumerator::MetaObject(),
              &CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex, nullptr, 1);
});
}
