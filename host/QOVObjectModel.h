// Object-model runtime of the host: the root class, interface ids, result codes, handles,
// lists, strings, the environment, the development stage, the log sinks, the dictionary of
// class descriptions and creation functions, and the TIE and BOA shells of extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#define QOVHostExport __attribute__((visibility("default")))

// ---------------------------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------------------------
typedef int32_t HRESULT;
typedef uint32_t ULONG;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// ---------------------------------------------------------------------------------------------
// Interface and class ids
// ---------------------------------------------------------------------------------------------
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// The ids of the runtime itself.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr CLSID CLSID_QOVBaseUnknown = {
    0x3F6A2C10, 0x51B7, 0x4E0A, {0x9C, 0x21, 0x0B, 0x7E, 0x44, 0x10, 0x00, 0x01}};
inline constexpr CLSID CLSID_QOVMetaClass = {
    0x3F6A2C10, 0x51B7, 0x4E0A, {0x9C, 0x21, 0x0B, 0x7E, 0x44, 0x10, 0x00, 0x02}};

class QOVMetaClass;
class QOVUnicodeString;

// ---------------------------------------------------------------------------------------------
// IUnknown and the root class
// ---------------------------------------------------------------------------------------------
class QOVHostExport IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iIID, void** oObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

// The root class of every host object and of every extension. Its operations, in slot order:
// the three of IUnknown, the four of late-bound invocation, the query by name, the destructor,
// then the description and identity operations.
class QOVHostExport QOVBaseUnknown : public IUnknown {
 public:
  QOVBaseUnknown();
  QOVBaseUnknown(const QOVBaseUnknown&) = delete;
  QOVBaseUnknown& operator=(const QOVBaseUnknown&) = delete;

  HRESULT QueryInterface(const IID& iIID, void** oObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  virtual HRESULT GetTypeInfoCount(unsigned int* oCount);
  virtual HRESULT GetTypeInfo(unsigned int iIndex, unsigned long iLocale, void** oInfo);
  virtual HRESULT GetIDsOfNames(const IID& iIID, char** iNames, unsigned int iCount,
                                unsigned long iLocale, long* oIds);
  virtual HRESULT Invoke(long iId, const IID& iIID, unsigned long iLocale, unsigned short iFlags,
                         void* iParams, void* oResult, void* oException, unsigned int* oArgError);
  virtual HRESULT QueryInterface(const char* iInterfaceName, void** oObject);
  virtual ~QOVBaseUnknown();
  virtual QOVMetaClass* GetMetaObject() const;
  virtual const char* IsA() const;
  virtual int IsAKindOf(const char* iClassName) const;
  virtual QOVBaseUnknown* GetImpl(int iFlag = 0);
  virtual void SetImpl(QOVBaseUnknown* iImpl);
  virtual int IsNull() const;
  virtual int IsEqual(QOVBaseUnknown* iOther);
  virtual HRESULT ChangeComponentState(int iFrom, int iTo, int iFlag);

  static const char* ClassName();
  static QOVMetaClass* MetaObject();
  static const CLSID& ClassId();

  static void* operator new(std::size_t iSize);
  static void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept;
  static void operator delete(void* iPtr) noexcept;
  static void operator delete(void* iPtr, const std::nothrow_t&) noexcept;

 protected:
  // Facets of a host object share their owner's count and identity: they are not counted
  // as objects of their own.
  struct FacetTag {};
  explicit QOVBaseUnknown(FacetTag);

  // The binding that the TIE and BOA shells keep in the root class of an extension object.
  QOVBaseUnknown* m_Impl = nullptr;
  QOVBaseUnknown* m_Extended = nullptr;
  uint32_t m_RefCount = 0;

 private:
  friend struct QOVLedgerAccess;
  bool m_Counted;
};

// Raised by -> on an empty handle.
[[noreturn]] QOVHostExport void ThrowErrorNullVar();

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------
// A handle holds one reference on a root-class object: built from a pointer it takes one,
// copies share, destruction releases.
class QOVHostExport QOVBaseUnknown_var {
 public:
  QOVBaseUnknown_var() noexcept = default;
  QOVBaseUnknown_var(QOVBaseUnknown* iObject);
  QOVBaseUnknown_var(const QOVBaseUnknown_var& iOther);
  ~QOVBaseUnknown_var();
  QOVBaseUnknown_var& operator=(const QOVBaseUnknown_var& iOther);
  QOVBaseUnknown_var& operator=(QOVBaseUnknown* iObject);

  QOVBaseUnknown* operator->() const;
  operator QOVBaseUnknown*() const { return m_Object; }
  bool operator!() const { return m_Object == nullptr; }
  bool IsNull() const { return m_Object == nullptr; }

 private:
  QOVBaseUnknown* m_Object = nullptr;
};

// Handles are equal when they hold the same object: the same pointer, or two interfaces of
// one object (the root class's IsEqual decides). Two empty handles are equal.
inline bool operator==(const QOVBaseUnknown_var& iA, const QOVBaseUnknown_var& iB) {
  QOVBaseUnknown* a = iA;
  QOVBaseUnknown* b = iB;
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->IsEqual(b) != 0;
}
inline bool operator!=(const QOVBaseUnknown_var& iA, const QOVBaseUnknown_var& iB) {
  return !(iA == iB);
}

// A typed handle is built from a root handle by an interface query; it is empty when the
// object lacks the interface. The interface's id comes from QOVInterfaceIdOf.
template <class T>
struct QOVInterfaceIdOf;

template <class T>
class QOVTypedVar {
 public:
  QOVTypedVar() noexcept = default;
  QOVTypedVar(const QOVBaseUnknown_var& iObject) {
    QOVBaseUnknown* object = iObject;
    if (object == nullptr) return;
    void* found = nullptr;
    const HRESULT result = object->QueryInterface(QOVInterfaceIdOf<T>::Get(), &found);
    if (SUCCEEDED(result)) {
      m_Object = static_cast<T*>(found);
    } else if (found != nullptr) {
      // A failing query that still handed back an interface: its reference is ours to give.
      static_cast<T*>(found)->Release();
    }
  }
  QOVTypedVar(const QOVTypedVar& iOther) : m_Object(iOther.m_Object) {
    if (m_Object != nullptr) m_Object->AddRef();
  }
  ~QOVTypedVar() {
    if (m_Object != nullptr) m_Object->Release();
  }
  QOVTypedVar& operator=(const QOVTypedVar& iOther) {
    if (iOther.m_Object != nullptr) iOther.m_Object->AddRef();
    if (m_Object != nullptr) m_Object->Release();
    m_Object = iOther.m_Object;
    return *this;
  }
  T* operator->() const {
    if (m_Object == nullptr) ThrowErrorNullVar();
    return m_Object;
  }
  operator T*() const { return m_Object; }
  bool operator!() const { return m_Object == nullptr; }
  bool IsNull() const { return m_Object == nullptr; }

 private:
  T* m_Object = nullptr;
};

#define QOV_DECLARE_TYPED_VAR(Interface, Iid) \
  template <>                                 \
  struct QOVInterfaceIdOf<Interface> {        \
    static const IID& Get() { return Iid; }   \
  };                                          \
  typedef QOVTypedVar<Interface> Interface##_var

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
// A string of 16-bit characters. Narrow text is UTF-8; an invalid 16-bit sequence gives the
// replacement character.
class QOVHostExport QOVUnicodeString {
 public:
  QOVUnicodeString() = default;
  QOVUnicodeString(const char* iNarrow);
  QOVUnicodeString(const QOVUnicodeString&) = default;
  QOVUnicodeString& operator=(const QOVUnicodeString&) = default;

  // Replaces the content with a zero-terminated 16-bit text (null gives the empty string).
  void BuildFromWChar(const unsigned short* iText);
  // Number of characters (code points).
  int GetLengthInChar() const;
  // The narrow text; valid while the string is unchanged.
  const char* CastToCharPtr() const { return m_Narrow.c_str(); }
  const char* ConvertToChar() const { return m_Narrow.c_str(); }
  const std::u16string& Wide() const { return m_Wide; }

  bool operator==(const QOVUnicodeString& iOther) const { return m_Wide == iOther.m_Wide; }
  bool operator!=(const QOVUnicodeString& iOther) const { return m_Wide != iOther.m_Wide; }

 private:
  std::u16string m_Wide;
  std::string m_Narrow;
};

// ---------------------------------------------------------------------------------------------
// Lists, indexed 1 to Size()
// ---------------------------------------------------------------------------------------------
// Told by a list search that starts elsewhere than at position 1.
QOVHostExport void QOVListLocateStart(int iFrom);

template <class T>
class QOVListVal {
 public:
  int Size() const { return static_cast<int>(m_Items.size()); }
  T& operator[](int iPosition) { return m_Items.at(static_cast<std::size_t>(iPosition - 1)); }
  const T& operator[](int iPosition) const {
    return m_Items.at(static_cast<std::size_t>(iPosition - 1));
  }
  void Append(const T& iItem) { m_Items.push_back(iItem); }
  // Position of the first entry equal to iItem, searching from iFrom; 0 when none. The
  // runtime's callers search from position 1; any other start is reported to the runtime, and
  // one below 1 finds nothing.
  int Locate(const T& iItem, int iFrom = 1) const {
    if (iFrom != 1) QOVListLocateStart(iFrom);
    if (iFrom < 1) return 0;
    for (int i = iFrom; i <= Size(); ++i)
      if (m_Items[static_cast<std::size_t>(i - 1)] == iItem) return i;
    return 0;
  }
  void RemoveAll() { m_Items.clear(); }
  void Reserve(int iCount) { m_Items.reserve(static_cast<std::size_t>(iCount)); }

 private:
  std::vector<T> m_Items;
};

class QOVListValQOVBaseUnknown_var : public QOVListVal<QOVBaseUnknown_var> {};
class QOVListValQOVUnicodeString : public QOVListVal<QOVUnicodeString> {};

// A list of raw pointers. The host fills it; the caller owns the references of the entries.
class QOVHostExport QOVRawCollPV {
 public:
  explicit QOVRawCollPV(int iInitialSize = 0);
  int Size() const { return static_cast<int>(m_Items.size()); }
  void*& operator[](int iPosition);
  void Append(void* iItem) { m_Items.push_back(iItem); }

 private:
  std::vector<void*> m_Items;
};

// ---------------------------------------------------------------------------------------------
// Environment, development stage, log sinks, component creation
// ---------------------------------------------------------------------------------------------
// The value of an environment variable, or null when it is unset.
QOVHostExport const char* QOVGetEnv(const char* iName);
// Non-zero in a development stage.
QOVHostExport int QOVDevelopmentStage(int iFlag);
QOVHostExport void QOVSysLogError(const char* iText);
QOVHostExport void QOVSysLogAbend(const char* iText);
// Creates a new component of the named class, referenced for the caller.
QOVHostExport HRESULT QOVInstantiateComponent(const char* iClassName, const IID& iIID,
                                              void** oObject);

// ---------------------------------------------------------------------------------------------
// Class descriptions and the dictionary
// ---------------------------------------------------------------------------------------------
enum ENUMTypeOfClass {
  QOVTypeOfClassUnknown = 0,
  QOVImplementationClass = 1,
  QOVLateTypeExtension = 4,
  QOVBOAExtension = 5,
  QOVTIEInterfaceClass = 6,
  QOVInterfaceDescription = 8
};

class QOVHostExport QOVMetaClass {
 public:
  // An interface description (kind 8) or a TIE interface class (kind 6): the id, the name,
  // the parent description and a second description (the implementation's, for a TIE class).
  QOVMetaClass(const IID& iIID, const char* iName, const QOVMetaClass* iParent,
               const QOVMetaClass* iSecond, ENUMTypeOfClass iKind);
  ~QOVMetaClass();
  QOVMetaClass(const QOVMetaClass&) = delete;
  QOVMetaClass& operator=(const QOVMetaClass&) = delete;

  const IID& GetClassId() const { return m_Id; }
  const char* GetName() const { return m_Name.c_str(); }
  ENUMTypeOfClass GetTypeOfClass() const { return m_Kind; }
  const QOVMetaClass* GetParent() const { return m_Parent; }
  const QOVMetaClass* GetSecond() const { return m_Second; }
  const char* GetLateType() const { return m_LateType.c_str(); }
  const char* GetFWname() const { return m_Framework.c_str(); }
  void SetFWname(const char* iFramework) { m_Framework = iFramework ? iFramework : ""; }
  void SetLateType(const char* iLateType) { m_LateType = iLateType ? iLateType : ""; }
  int GetNumber() const { return m_Number; }
  void SetNumber(int iNumber) { m_Number = iNumber; }
  // True when iName is this description's name or that of one of its parents.
  int IsAKindOf(const char* iName) const;

 private:
  IID m_Id;
  std::string m_Name;
  const QOVMetaClass* m_Parent;
  const QOVMetaClass* m_Second;
  ENUMTypeOfClass m_Kind;
  std::string m_LateType;
  std::string m_Framework;
  int m_Number = 0;
};

// Creates on the first call, then finds, the description of an extension class. The runtime
// keeps it for the life of the process.
QOVHostExport QOVMetaClass* fct_RetrieveMetaObject(const char* iClassName, ENUMTypeOfClass iKind,
                                                   const QOVMetaClass* iBase, const char* iLateType,
                                                   const char* iFramework, int iNumber);

// Enters an interface description in the dictionary.
QOVHostExport void AddDictionary(const IID& iIID, const CLSID& iMetaClassId, const char* iName,
                                 const char* iFunctionName, void* iFunction,
                                 QOVMetaClass* iDescription, void* iReserved1, void* iReserved2,
                                 int iFlagA, int iFlagB, int iFlagC, void* iReserved3);

// Creation function of an extension: takes the two objects the dictionary gives (the object
// being extended, and an existing implementation to share or null) and returns the new
// extension object, not yet referenced, or null when it could not be allocated.
typedef QOVBaseUnknown* (*QOVCreateFunction)(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond);
// Factory of an implementation or BOA object: a new object, or null.
typedef QOVBaseUnknown* (*QOVInstanceFactory)();

// A static object of the module whose construction at load enters one entry in the dictionary,
// and whose destruction at unload takes it out again.
class QOVHostExport QOVFillDictionary {
 public:
  // An interface description, by interface id.
  QOVFillDictionary(const IID& iIID, const CLSID& iMetaClassId, QOVMetaClass* iDescription,
                    void* iReserved);
  // An extension: its implementation description (late type, class name), the description of
  // the interface it implements, its creation function.
  QOVFillDictionary(QOVMetaClass* iImplementation, QOVMetaClass* iInterface,
                    QOVCreateFunction iCreate, void* iReserved, int iFlag);
  ~QOVFillDictionary();
  QOVFillDictionary(const QOVFillDictionary&) = delete;
  QOVFillDictionary& operator=(const QOVFillDictionary&) = delete;

 private:
  int m_Entry;
};

// ---------------------------------------------------------------------------------------------
// TIE and BOA shells
// ---------------------------------------------------------------------------------------------
// The call context of a TIE class. Run opens it: it saves the location it names, sets it to
// the implementation and gives the object to call; the caller restores the location after the
// call.
class QOVHostExport Tie_StackCtx {
 public:
  static QOVBaseUnknown* Run(Tie_StackCtx* iContext, QOVBaseUnknown* iImpl);
  QOVBaseUnknown** Location = nullptr;
  QOVBaseUnknown* Saved = nullptr;
};

QOVHostExport Tie_StackCtx* Tie_Construct(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                                          QOVBaseUnknown** ioImplPlace, int iFlag,
                                          QOVBaseUnknown* iFirst, const CLSID& iClassId,
                                          ENUMTypeOfClass iKind, Tie_StackCtx* iCurrentContext,
                                          QOVInstanceFactory iCreateImpl, QOVBaseUnknown* iSecond,
                                          QOVBaseUnknown** ioExtendedPlace);
QOVHostExport void Tie_Destruct(QOVBaseUnknown* iTie, QOVBaseUnknown** ioImplPlace,
                                ENUMTypeOfClass iKind, uint32_t iRefCount);
QOVHostExport HRESULT Tie_Query(QOVBaseUnknown* iTie, QOVBaseUnknown* iImpl,
                                QOVBaseUnknown* iExtended, QOVMetaClass* iInterfaceClass, int iFlag,
                                const IID& iIID, void** oObject);
QOVHostExport ULONG Tie_AddRef(QOVBaseUnknown* iImpl, ENUMTypeOfClass iKind, uint32_t* ioRefCount);
QOVHostExport ULONG Tie_Release(int& oDelete, QOVBaseUnknown** ioImplPlace,
                                QOVBaseUnknown* iExtended, ENUMTypeOfClass iKind,
                                uint32_t* ioRefCount);
QOVHostExport HRESULT Tie_GetTypeInfoCount(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                                           unsigned int* oCount);
QOVHostExport HRESULT Tie_GetTypeInfo(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                                      unsigned int iIndex, unsigned long iLocale, void** oInfo);
QOVHostExport HRESULT Tie_GetIDsOfNames(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass,
                                        const IID& iIID, char** iNames, unsigned int iCount,
                                        unsigned long iLocale, long* oIds);
QOVHostExport HRESULT Tie_Invoke(QOVBaseUnknown* iTie, QOVMetaClass* iInterfaceClass, long iId,
                                 const IID& iIID, unsigned long iLocale, unsigned short iFlags,
                                 void* iParams, void* oResult, void* oException,
                                 unsigned int* oArgError);

// Creates a BOA extension object with its factory; gives it not yet referenced, or null.
QOVHostExport QOVBaseUnknown* ToCreateBOA(QOVBaseUnknown* iFirst, QOVBaseUnknown* iSecond,
                                          QOVMetaClass* iDescription, const IID& iIID,
                                          QOVInstanceFactory iFactory);
