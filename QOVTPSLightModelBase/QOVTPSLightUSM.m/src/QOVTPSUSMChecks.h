// The module's check forms and its holders of host references.
//
// A check is one line: when it fails it writes one failure report naming the file and line of
// the check, then takes the action given (return E_UNEXPECTED, continue with the next entry,
// or go on). The report's kind and message follow what is tested: an empty handle, a null
// pointer, or a false condition.
#pragma once

#include <optional>
#include <utility>

#include "QOVObjectModel.h"
#include "QOVProductNavigation.h"
#include "QOVTPSUSMToolbox.h"

// Formats one failure report into a buffer of QOVReportSize bytes; gives its length.
constexpr int QOVReportSize = 288;
int QOVFormatFailureReport(char* oBuffer, const char* iKind, const char* iMessage,
                           const char* iFile, int iLine);
// Writes one failure report to the host's log, and to standard output in a development stage.
void QOVReportFailure(const char* iKind, const char* iMessage, const char* iFile, int iLine);

#define QOV_REPORT_KIND_POINTER "ON POINTER "
#define QOV_REPORT_KIND_FALSE "BOOL IS FALSE"
#define QOV_REPORT_NULL_HANDLER "NULL handler"

// The action of a check that reports and goes on as if nothing happened.
#define QOV_GO_ON (void)0

// An empty QOVBaseUnknown_var (or typed handle): ON POINTER / NULL handler.
#define QOV_CHECK_HANDLE_OR(iHandle, iAction)                                               \
  if (!(iHandle)) {                                                                         \
    QOVReportFailure(QOV_REPORT_KIND_POINTER, QOV_REPORT_NULL_HANDLER, __FILE__, __LINE__); \
    iAction;                                                                                \
  }
// A null pointer: ON POINTER / (empty).
#define QOV_CHECK_POINTER_OR(iPointer, iAction)                        \
  if ((iPointer) == nullptr) {                                         \
    QOVReportFailure(QOV_REPORT_KIND_POINTER, "", __FILE__, __LINE__); \
    iAction;                                                           \
  }
// A false condition (a negative result, an empty string, a failed test): BOOL IS FALSE /
// (empty).
#define QOV_CHECK_OR(iCondition, iAction)                            \
  if (!(iCondition)) {                                               \
    QOVReportFailure(QOV_REPORT_KIND_FALSE, "", __FILE__, __LINE__); \
    iAction;                                                         \
  }

#define QOV_CHECK_HANDLE(iHandle) QOV_CHECK_HANDLE_OR(iHandle, return E_UNEXPECTED)
#define QOV_CHECK_POINTER(iPointer) QOV_CHECK_POINTER_OR(iPointer, return E_UNEXPECTED)
#define QOV_CHECK(iCondition) QOV_CHECK_OR(iCondition, return E_UNEXPECTED)

// Holds one reference on a host interface pointer and gives it back on every exit.
template <class T>
class QOVHeld {
 public:
  QOVHeld() = default;
  ~QOVHeld() { Reset(nullptr); }
  QOVHeld(const QOVHeld&) = delete;
  QOVHeld& operator=(const QOVHeld&) = delete;

  // The place an out-parameter fills: what the holder held is given back first, so the call
  // that fills it never overwrites a reference.
  T*& Out() {
    Reset(nullptr);
    return m_Pointer;
  }
  T* Get() const { return m_Pointer; }
  T* operator->() const { return m_Pointer; }
  bool operator!() const { return m_Pointer == nullptr; }
  // Hands the reference held to the caller, who gives it back.
  T* Take() {
    T* const taken = m_Pointer;
    m_Pointer = nullptr;
    return taken;
  }
  void Reset(T* iPointer) {
    if (m_Pointer != nullptr) m_Pointer->Release();
    m_Pointer = iPointer;
  }

 private:
  T* m_Pointer = nullptr;
};

// Queries an object for an interface into a holder; gives the query's result. A pointer that
// comes with a failing result is still held, and so given back.
template <class T, class Object>
HRESULT QOVQuery(Object* iObject, const IID& iIID, QOVHeld<T>& oHeld) {
  void* found = nullptr;
  const HRESULT result = iObject->QueryInterface(iIID, &found);
  oHeld.Reset(static_cast<T*>(found));
  return result;
}

template <class T>
HRESULT QOVQuery(const QOVBaseUnknown_var& iObject, const IID& iIID, QOVHeld<T>& oHeld) {
  return QOVQuery(static_cast<QOVBaseUnknown*>(iObject), iIID, oHeld);
}

// Asks an object for the interface of a typed navigation handle, as building the handle asks
// it, into a holder; true when the object answers with an interface.
template <class T>
bool QOVQueryAs(QOVBaseUnknown* iObject, QOVHeld<T>& oHeld) {
  return SUCCEEDED(QOVQuery(iObject, QOVInterfaceIdOf<T>::Get(), oHeld)) && oHeld.Get() != nullptr;
}

// Creates a host component into a holder with a factory call that fills a void** place; gives
// the factory's result. An object that comes with a failing result is still held.
template <class T, class Factory>
HRESULT QOVCreate(QOVHeld<T>& oHeld, Factory iFactory) {
  void* created = nullptr;
  const HRESULT result = iFactory(&created);
  oHeld.Reset(static_cast<T*>(created));
  return result;
}

// Gives back the reference of every entry of a host pointer list when the list goes.
template <class Entry, class List>
class QOVListEntries {
 public:
  QOVListEntries() = default;
  ~QOVListEntries() { Clear(); }
  QOVListEntries(const QOVListEntries&) = delete;
  QOVListEntries& operator=(const QOVListEntries&) = delete;

  // The list a host call fills: the entries held before are given back and the list is made
  // empty first, so the call that fills it never overwrites a reference.
  List& Out() {
    Clear();
    return m_List;
  }
  int Size() const { return m_List.Size(); }
  Entry* At(int iPosition) { return static_cast<Entry*>(m_List[iPosition]); }

 private:
  void Clear() {
    if (m_List.Size() == 0) return;
    for (int i = 1; i <= m_List.Size(); ++i)
      if (Entry* entry = At(i)) entry->Release();
    m_List = List(0);
  }

  List m_List{0};
};

// One dictionary entry that the module makes at load, or leaves out. The function it is built
// with makes the entry through Make once the class description is had, and reports and makes
// nothing when it is not: an entry without its description would be dereferenced when the host
// makes the extension, far from the cause.
class QOVLoadEntry {
 public:
  template <class Enter>
  explicit QOVLoadEntry(Enter iEnter) {
    iEnter(*this);
  }
  QOVLoadEntry(const QOVLoadEntry&) = delete;
  QOVLoadEntry& operator=(const QOVLoadEntry&) = delete;

  template <class... Args>
  void Make(Args&&... iArgs) {
    m_Entry.emplace(std::forward<Args>(iArgs)...);
  }

 private:
  std::optional<QOVFillDictionary> m_Entry;
};

// True when tracing is on: QOV_KOR_DMU_SLIDE_TRACES is set, whatever its value.
inline bool QOVTracesOn() { return QOVGetEnv("QOV_KOR_DMU_SLIDE_TRACES") != nullptr; }
