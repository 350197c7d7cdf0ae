// QOVEUSMEnumeratorIteratorVorex: hands out, one at a time, the representation references of
// a context that carry annotation sets.
#include "QOVEUSMEnumeratorIteratorVorex.h"

#include <cstdio>

#include "QOVTPSUSMChecks.h"
#include "QOVTPSUSMToolbox.h"

namespace {

// Does the whole search when the iterator is built, then only walks the result. The constructor
// runs Init, which has QOVTPSUSMToolbox fill m_RepRefList and sets m_Index to 1 when there are
// entries; Next hands out the entry at m_Index and moves on. With no context, a failed search or
// an empty list, m_Index keeps its starting value of -1 and the first Next already answers E_FAIL.
const int32_t kNothingToHandOut = -1;

// The implementation object the host gives for an object; asked twice, as the trace reads.
QOVBaseUnknown* ImplOf(const QOVBaseUnknown_var& iObject) {
  iObject->GetImpl(/*iFlag=*/0);
  return iObject->GetImpl(/*iFlag=*/0);
}

}  // namespace

QOVEUSMEnumeratorIteratorVorex::QOVEUSMEnumeratorIteratorVorex(QOVBaseUnknown* iContext)
    : m_Index(kNothingToHandOut) {
  // The result is dropped because a constructor cannot return it; a caller notices a failed Init
  // only by the first Next giving E_FAIL.
  Init(iContext);
}

QOVEUSMEnumeratorIteratorVorex::~QOVEUSMEnumeratorIteratorVorex() = default;

HRESULT QOVEUSMEnumeratorIteratorVorex::Init(QOVBaseUnknown* iContext) {
  // A null context counts as an empty result, not an error: nothing is reported.
  if (iContext == nullptr) return 0;
  const QOVBaseUnknown_var context(iContext);
  QOV_CHECK_HANDLE(context);

  if (QOVTPSUSMToolbox::CheckUSMTraces()) {
    // The trace never decides what the iterator holds: a text it cannot have is reported
    // and written empty.
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(QOVTPSUSMToolbox::GetObjAlias(context, alias)), QOV_GO_ON);
    QOVBaseUnknown* impl = ImplOf(context);
    QOV_CHECK_POINTER_OR(impl, QOV_GO_ON);
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init Context name = %s\n",
                 alias.CastToCharPtr());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init Context ClassName = %s\n",
                 QOVBaseUnknown::ClassName());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init Context IsA = %s\n", context->IsA());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init Context GetImpl ClassName = %s\n",
                 QOVBaseUnknown::ClassName());
    // impl can still be null here, since the check above only reports and goes on.
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init Context GetImpl IsA = %s\n\n",
                 impl != nullptr ? impl->IsA() : "");
  }

  // A failure returns before m_Index is set, so entries that were already appended are not handed
  // out.
  QOV_CHECK(SUCCEEDED(QOVTPSUSMToolbox::GetSetRepRefListFromCtx(context, m_RepRefList)));
  if (m_RepRefList.Size() > 0) {
    m_Index = 1;
    if (QOVTPSUSMToolbox::CheckUSMTraces())
      std::fprintf(stderr,
                   "QOVEUSMEnumeratorIteratorVorex::Init RepRef containing Sets Nb = %d\n\n",
                   m_RepRefList.Size());
  } else {
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Init No RepRef containing Sets\n\n");
  }
  return 0;
}

HRESULT QOVEUSMEnumeratorIteratorVorex::Next(QOVUSMObject* oObject) {
  if (m_Index == kNothingToHandOut) return E_FAIL;
  // Positions run from 1 to Size() inclusive: with two entries m_Index goes 1, 2, 3, and the third
  // call stops here because 3 > 2.
  if (m_Index > m_RepRefList.Size()) return E_FAIL;
  const QOVBaseUnknown_var repRef = m_RepRefList[m_Index];
  QOV_CHECK_HANDLE(repRef);
  QOV_CHECK_POINTER(oObject);
  oObject->SetObject(repRef);
  // Moves on only after the hand-over, so a call refused for a null oObject leaves the same entry
  // for the next call.
  ++m_Index;

  if (QOVTPSUSMToolbox::CheckUSMTraces()) {
    QOVUnicodeString alias;
    QOV_CHECK_OR(SUCCEEDED(QOVTPSUSMToolbox::GetObjAlias(repRef, alias)), QOV_GO_ON);
    QOVBaseUnknown* impl = ImplOf(repRef);
    QOV_CHECK_POINTER_OR(impl, QOV_GO_ON);
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Next RepRef name = %s\n",
                 alias.CastToCharPtr());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Next RepRef ClassName = %s\n",
                 QOVBaseUnknown::ClassName());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Next RepRef IsA = %s\n", repRef->IsA());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Next RepRef GetImpl ClassName = %s\n",
                 QOVBaseUnknown::ClassName());
    std::fprintf(stderr, "QOVEUSMEnumeratorIteratorVorex::Next RepRef GetImpl IsA = %s\n\n",
                 impl != nullptr ? impl->IsA() : "");
  }
  return 0;
}
