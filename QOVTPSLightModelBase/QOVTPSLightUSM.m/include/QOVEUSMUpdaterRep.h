// The updater extension of representation references (late type "BSMReference"): the scene
// framework asks it to apply an overload back to a representation's annotation sets.
#pragma once

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVTPSLightUSMExport.h"

// The implementation object behind the updater's TIE.
class QOVEUSMUpdaterRep : public QOVBaseUnknown {
 public:
  QOVEUSMUpdaterRep();
  ~QOVEUSMUpdaterRep() override;
  QOVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* iClassName) const override;

  // Applies the overload to the annotation sets of its representation; the integer is unused.
  HRESULT Update(QOVUSMOverload* iOverload, int iFlag);

  static QOVMetaClass* MetaObject();
  // The implementation's own creation function: a new object, or null.
  static QOVBaseUnknown* CreateInstance();
};

// The TIE creation function the dictionary calls: the new TIE, or null.
extern "C" QOVTPSLightUSMExport QOVBaseUnknown* CreateTIEQOVIUSMUpdaterQOVEUSMUpdaterRep(
    QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond);
