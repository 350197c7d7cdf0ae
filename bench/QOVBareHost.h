// The bare host calls of the steps the operations are built from, for the baselines: each
// function makes the calls its step has to make, in the step's order, on raw pointers, with
// no check, no report and no handle that neither a host operation nor the step asks for (a
// step that wraps a pointer in a handle, or searches a list of handles with the list's Locate,
// is made so). A pointer that a
// host call gives referenced is released by hand. The scenarios always take the successful
// path, so the bare steps know only that path, and the branches the steps themselves choose
// between (a set or an annotation; the instance or the occurrence way).
#pragma once

#include <cstdint>

#include "QOVAnnotationModel.h"
#include "QOVObjectModel.h"
#include "QOVSceneFramework.h"

namespace qovbench {

// An interface query; null when the object lacks the interface.
template <class T>
T* Ask(IUnknown* iObject, const IID& iIID) {
  void* found = nullptr;
  iObject->QueryInterface(iIID, &found);
  return static_cast<T*>(found);
}

// The lookup of the trace switch that every test of it makes.
void BareTraceSwitch();

// The object's UUID, built from the host's text.
void BareUuidOf(IUnknown* iObject, QOVUnicodeString& oUuid);
// The set of an annotation object (the set itself for a set), as its root, referenced.
QOVBaseUnknown* BareSetOf(IUnknown* iObject);
// The representation reference of a set whose owner is the representation reference,
// as the owner's root, referenced.
QOVBaseUnknown* BareRepOfSet(QOVBaseUnknown* iSet);
// The enable value of an object handled with its set: 1 when both flags of the set are set.
unsigned char BareEnableOf(IUnknown* iObject, IUnknown* iSet);
// The show value of an object: 0 when its show attribute hides it.
unsigned char BareShowOf(IUnknown* iObject);
// Writes an object's record into its property: the name list, then a new 4-byte code.
void BareWriteRecord(QOVUSMProperty* iProperty, const QOVUnicodeString& iUuid, int32_t iCode);
// The code the overload holds for the object, 0 when it holds none.
int32_t BareCodeOf(IUnknown* iObject, QOVUSMOverload* iOverload);
// Appends the sets found under a representation reference to the caller's list of handles
// (the service's answer lives only as long as the service), by the instance way or the
// occurrence way as the reference answers. Each set is looked for in the list first, with the
// list's own search, as the step must.
void BareSetsOf(QOVBaseUnknown* iRepRef, QOVListValQOVBaseUnknown_var& ioSets);
// Writes both enable flags of a set.
void BareWriteEnable(IUnknown* iSet, unsigned char iEnable);

}  // namespace qovbench
