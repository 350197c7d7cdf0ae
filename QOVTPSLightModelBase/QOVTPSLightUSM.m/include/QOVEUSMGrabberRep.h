// The grabber extension of representation references (late type "BSMReference"): the scene
// framework asks it to record a representation's annotation state in an overload.
#pragma once

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVTPSLightUSMExport.h"

// The implementation object behind the grabber's TIE.
class QOVEUSMGrabberRep : public QOVBaseUnknown {
 public:
  QOVEUSMGrabberRep();
  ~QOVEUSMGrabberRep() override;
  QOVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* iClassName) const override;

  // Records the annotation state of the overload's representation in the overload.
  HRESULT Grab(QOVUSMOverload* iOverload);

  static QOVMetaClass* MetaObject();
  // The implementation's own creation function: a new object, or null.
  static QOVBaseUnknown* CreateInstance();
};

// The TIE creation function the dictionary calls: the new TIE, or null.
extern "C" QOVTPSLightUSMExport QOVBaseUnknown* CreateTIEQOVIUSMGrabberQOVEUSMGrabberRep(
    QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond);
