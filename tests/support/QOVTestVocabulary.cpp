/*
 * Hands tests a node's root as a handle, and a call's result with its error text.
 */
#include "QOVTestVocabulary.h"

#include "QOVTestSupport.h"

QOVBaseUnknown_var Root(qovsim::Node& iNode) { return QOVBaseUnknown_var(iNode.RootObject()); }

Captured CaptureResult(const std::function<HRESULT()>& iCall) {
  Captured captured;
  captured.err = CaptureStderr([&] { captured.result = iCall(); });
  return captured;
}
