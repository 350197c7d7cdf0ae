// The iterator the enumerator gives: the representation references of a context that carry
// annotation sets, handed out one at a time.
#pragma once

#include <cstdint>

#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"
#include "QOVTPSLightUSMExport.h"

class QOVEUSMEnumeratorIteratorVorex : public QOVUSMObjIterator {
 public:
  explicit QOVEUSMEnumeratorIteratorVorex(QOVBaseUnknown* iContext);
  ~QOVEUSMEnumeratorIteratorVorex() override;
  QOVEUSMEnumeratorIteratorVorex(const QOVEUSMEnumeratorIteratorVorex&) = delete;
  QOVEUSMEnumeratorIteratorVorex& operator=(const QOVEUSMEnumeratorIteratorVorex&) = delete;

  // Fills the list once; a failure leaves the iterator empty.
  HRESULT Init(QOVBaseUnknown* iContext);
  // Hands over the next representation reference; E_FAIL when none is left.
  HRESULT Next(QOVUSMObject* oObject) override;

 private:
  QOVListValQOVBaseUnknown_var m_RepRefList;
  // 1-based position of the next entry; -1 when there is nothing to hand out.
  int32_t m_Index;
};
