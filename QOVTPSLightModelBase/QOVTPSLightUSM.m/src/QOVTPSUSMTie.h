// The TIE object of an extension: it implements a host interface and forwards its calls to an
// implementation object. The runtime's Tie_* functions keep the binding (implementation,
// reference count, extended object) in the root-class fields the TIE hands to them.
#pragma once

#include <new>

#include "QOVObjectModel.h"

// Derived is the TIE class, Interface the host interface, Impl the implementation class.
// Derived gives InterfaceId() and InterfaceName().
template <class Derived, class Interface, class Impl>
class QOVTieOf : public Interface {
 public:
  HRESULT QueryInterface(const IID& iIID, void** oObject) override {
    return Tie_Query(this, this->m_Impl, this->m_Extended, InterfaceClass(), 1, iIID, oObject);
  }
  ULONG AddRef() override { return Tie_AddRef(this->m_Impl, Kind(), &this->m_RefCount); }
  ULONG Release() override {
    int remove = 0;
    const ULONG left =
        Tie_Release(remove, &this->m_Impl, this->m_Extended, Kind(), &this->m_RefCount);
    if (remove != 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(unsigned int* oCount) override {
    return Tie_GetTypeInfoCount(this, InterfaceClass(), oCount);
  }
  HRESULT GetTypeInfo(unsigned int iIndex, unsigned long iLocale, void** oInfo) override {
    return Tie_GetTypeInfo(this, InterfaceClass(), iIndex, iLocale, oInfo);
  }
  HRESULT GetIDsOfNames(const IID& iIID, char** iNames, unsigned int iCount, unsigned long iLocale,
                        long* oIds) override {
    return Tie_GetIDsOfNames(this, InterfaceClass(), iIID, iNames, iCount, iLocale, oIds);
  }
  HRESULT Invoke(long iId, const IID& iIID, unsigned long iLocale, unsigned short iFlags,
                 void* iParams, void* oResult, void* oException, unsigned int* oArgError) override {
    return Tie_Invoke(this, InterfaceClass(), iId, iIID, iLocale, iFlags, iParams, oResult,
                      oException, oArgError);
  }
  using QOVBaseUnknown::QueryInterface;
  ~QOVTieOf() override { Tie_Destruct(this, &this->m_Impl, Kind(), this->m_RefCount); }
  QOVMetaClass* GetMetaObject() const override { return InterfaceClass(); }

  // The interface class description, made on first need; null while it cannot be allocated,
  // and tried again at the next need.
  static QOVMetaClass* InterfaceClass() {
    if (s_InterfaceClass == nullptr)
      s_InterfaceClass = new (std::nothrow)
          QOVMetaClass(Derived::InterfaceId(), Derived::InterfaceName(), Interface::MetaObject(),
                       Impl::MetaObject(), QOVTIEInterfaceClass);
    return s_InterfaceClass;
  }

  // The creation function the dictionary calls: the new TIE, not yet referenced, or null.
  static QOVBaseUnknown* Create(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond) {
    void* memory = QOVBaseUnknown::operator new(sizeof(Derived), std::nothrow);
    if (memory == nullptr) return nullptr;
    // A TIE without its descriptions cannot answer for its interface. The descriptions are
    // ensured before the TIE is built in its memory, so that, when one is missing, the memory
    // goes back as it came: no object to destroy, and no binding for the runtime to undo in
    // a TIE that Tie_Construct never saw.
    // The implementation's description comes first: the interface class is described with it.
    QOVMetaClass* implClass = Impl::MetaObject();
    QOVMetaClass* interfaceClass = implClass != nullptr ? InterfaceClass() : nullptr;
    if (interfaceClass == nullptr) {
      QOVBaseUnknown::operator delete(memory);
      return nullptr;
    }
    Derived* tie = ::new (memory) Derived();
    s_Context = Tie_Construct(tie, interfaceClass, &tie->m_Impl, 1, iFirst, implClass->GetClassId(),
                              implClass->GetTypeOfClass(), s_Context, &Impl::CreateInstance,
                              iSecond, &tie->m_Extended);
    return tie;
  }

 protected:
  QOVTieOf() = default;

  // Calls the implementation within the class's call context. The implementation may be null
  // when the runtime could not make one; the call decides what to do then.
  template <class Call>
  HRESULT CallImpl(Call iCall) {
    if (s_Context == nullptr) return iCall(static_cast<Impl*>(this->m_Impl));
    QOVBaseUnknown** const location = s_Context->Location;
    QOVBaseUnknown* const before = location != nullptr ? *location : nullptr;
    QOVBaseUnknown* target = Tie_StackCtx::Run(s_Context, this->m_Impl);
    // A run that fails opens nothing and gives no object: the context then still holds what
    // an earlier call saved, which is not this call's to write back. A run that opens gives
    // an object, or names the implementation (null too) in the location.
    const bool opened = location != nullptr && (target != nullptr || *location != before);
    // A call through the same class from inside this one opens the same context again: keep
    // what it saved for this call before that happens.
    QOVBaseUnknown* const saved = s_Context->Saved;
    const HRESULT result = iCall(static_cast<Impl*>(target));
    if (opened) *location = saved;
    return result;
  }

 private:
  // The kind the runtime's reference and destruction entries are given. A TIE is only built
  // once its interface class is described (Create), so the description is there.
  static ENUMTypeOfClass Kind() { return InterfaceClass()->GetTypeOfClass(); }

  static QOVMetaClass* s_InterfaceClass;
  static Tie_StackCtx* s_Context;
};

template <class Derived, class Interface, class Impl>
QOVMetaClass* QOVTieOf<Derived, Interface, Impl>::s_InterfaceClass = nullptr;
template <class Derived, class Interface, class Impl>
Tie_StackCtx* QOVTieOf<Derived, Interface, Impl>::s_Context = nullptr;
