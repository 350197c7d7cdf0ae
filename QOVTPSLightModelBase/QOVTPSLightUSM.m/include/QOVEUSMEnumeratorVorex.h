// The enumerator of the late type "USMEnum_Vorex": it hands the scene framework the
// representation references of a context that carry annotation sets, while QOV_KOR_DMU_SLIDE
// is set.
#pragma once

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVTPSLightUSMExport.h"

class QOVEUSMEnumeratorVorex : public QOVIUSMEnumerator {
 public:
  QOVEUSMEnumeratorVorex();
  ~QOVEUSMEnumeratorVorex() override;
  QOVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* iClassName) const override;

  // Gives a new iterator on the context, owned by the caller; always 0.
  HRESULT CreateIterator(QOVBaseUnknown* iContext, QOVUSMObjIterator*& oIterator) override;

  static QOVMetaClass* MetaObject();
  // The instance factory the BOA shell calls: a new object, or null.
  static QOVBaseUnknown* CreateInstance();
};

// The BOA creation function the dictionary calls.
extern "C" QOVTPSLightUSMExport QOVBaseUnknown* CreateBOAQOVIUSMEnumeratorQOVEUSMEnumeratorVorex(
    QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond);
