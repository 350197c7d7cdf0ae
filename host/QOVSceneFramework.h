// The host's scene framework: the monitor and its current scene state, the overloads a state
// holds per physical object and their properties, and the enumerator, grabber and updater
// interfaces through which the framework asks extensions for objects and their state.
#pragma once

#include "QOVObjectModel.h"

inline constexpr IID IID_QOVIUSMState = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x01}};
inline constexpr IID IID_QOVIUSMEnumerator = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x02}};
inline constexpr IID IID_QOVIUSMGrabber = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x03}};
inline constexpr IID IID_QOVIUSMUpdater = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x04}};
inline constexpr IID IID_QOVUSMOverload = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x05}};
inline constexpr IID IID_QOVUSMProperty = {
    0x7C1E4A20, 0x2B3D, 0x4F61, {0xA1, 0x0E, 0x5D, 0x30, 0x11, 0x20, 0x00, 0x06}};

class QOVUSMOverload;

// A scene state: one overload per physical object of the product.
class QOVHostExport QOVIUSMState : public QOVBaseUnknown {
 public:
  // Mode 1 gives the existing overload only; a negative result: the state holds none.
  virtual HRESULT GetOverload(QOVBaseUnknown* iPhysicalObject, QOVUSMOverload*& oOverload,
                              int iMode) = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

// The state of one physical object in a scene state: named properties.
class QOVHostExport QOVUSMOverload : public QOVBaseUnknown {
 public:
  // The object whose state the overload holds.
  QOVBaseUnknown_var GetPhysicalObject();
  // Mode 1 finds an existing property (negative result: none of that name); mode 0 gives the
  // property of that name, creating it. The property is referenced for the caller.
  virtual HRESULT GetProperty(const char* iName, QOVBaseUnknown*& oProperty, int iMode) = 0;

 protected:
  QOVUSMOverload() = default;
  QOVBaseUnknown* m_PhysicalObject = nullptr;  // not owning: the product structure owns it
};

// One named property of an overload: a name list and a value, each with an integer.
class QOVHostExport QOVUSMProperty : public QOVBaseUnknown {
 public:
  // The property keeps the value buffer and frees it with operator delete.
  virtual HRESULT SetValue(void* iValue, int iNumber) = 0;
  virtual HRESULT GetValue(void*& oValue, int& oNumber) = 0;
  virtual HRESULT SetNameList(QOVListValQOVUnicodeString iNames, int iNumber) = 0;
  virtual HRESULT GetNameList(QOVListValQOVUnicodeString& oNames, int& oNumber) = 0;

 protected:
  QOVUSMProperty() = default;
};

class QOVIUSMState;

class QOVHostExport QOVUSMMonitor {
 public:
  // The current scene state, not referenced for the caller; a negative result: none.
  static HRESULT GetCurrentState(QOVBaseUnknown* iContext, QOVIUSMState*& oState);
};

// Receives one enumerated object from an iterator.
class QOVHostExport QOVUSMObject {
 public:
  QOVUSMObject() = default;
  void SetObject(QOVBaseUnknown* iObject);
  const QOVBaseUnknown_var& GetObject() const { return m_Object; }

 private:
  QOVBaseUnknown_var m_Object;
};

// An iterator that an enumerator gives; the framework calls Next until it gives E_FAIL, then
// deletes the iterator.
class QOVHostExport QOVUSMObjIterator {
 public:
  QOVUSMObjIterator();
  virtual ~QOVUSMObjIterator();
  virtual HRESULT Next(QOVUSMObject* oObject) = 0;
};

class QOVHostExport QOVIUSMEnumerator : public QOVBaseUnknown {
 public:
  virtual HRESULT CreateIterator(QOVBaseUnknown* iContext, QOVUSMObjIterator*& oIterator) = 0;
  static QOVMetaClass* MetaObject();

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

class QOVHostExport QOVIUSMGrabber : public QOVBaseUnknown {
 public:
  // Records the state of the object in the overload.
  virtual HRESULT Grab(QOVUSMOverload* iOverload) = 0;
  // Records the state of the sub-objects named by a path.
  virtual HRESULT GrabSubObjects(QOVUSMOverload* iOverload,
                                 const QOVListValQOVBaseUnknown_var& iPath) = 0;
  // Records only the named properties.
  virtual HRESULT GrabProperties(QOVUSMOverload* iOverload,
                                 const QOVListValQOVUnicodeString& iNames) = 0;
  static QOVMetaClass* MetaObject();

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

class QOVHostExport QOVIUSMUpdater : public QOVBaseUnknown {
 public:
  // Applies the overload back to the object.
  virtual HRESULT Update(QOVUSMOverload* iOverload, int iFlag) = 0;
  static QOVMetaClass* MetaObject();

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};
