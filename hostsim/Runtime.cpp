// The stand-in runtime: root class, handles, strings, lists, environment, development stage
// and log sinks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "QOVObjectModel.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "SimInternal.h"

// ---------------------------------------------------------------------------------------------
// Root class
// ---------------------------------------------------------------------------------------------
QOVBaseUnknown::QOVBaseUnknown() : m_Counted(true) { qovsim::Ledger::Enter(this); }
// An object built with the facet tag is never entered in the ledger, so m_Counted stays false: the
// destructor must not take it out again, and Release leaves out the check on references held by
// owners.
QOVBaseUnknown::QOVBaseUnknown(FacetTag) : m_Counted(false) {}
QOVBaseUnknown::~QOVBaseUnknown() {
  if (m_Counted) qovsim::Ledger::Leave(this);
}

// Answers the two root identifiers directly, then walks the class descriptions from the object's
// own class up through GetParent until an identifier matches or the chain ends. Whatever matches,
// the caller receives this same object pointer.
HRESULT QOVBaseUnknown::QueryInterface(const IID& iIID, void** oObject) {
  if (oObject == nullptr) {
    qovsim::Violations::Record("QueryInterface", "oObject", "null",
                               "the place of the interface pointer");
    return E_INVALIDARG;
  }
  // Reads through oObject, so it has to come after the null return above.
  qovsim::ExpectNullOnEntry("QueryInterface", "oObject", *oObject);
  bool answers = iIID == CLSID_QOVBaseUnknown || iIID == IID_IUnknown;
  // An object answers the interfaces its class description derives from (a BOA extension
  // implements its interface directly).
  for (const QOVMetaClass* meta = GetMetaObject(); meta != nullptr && !answers;
       meta = meta->GetParent())
    answers = meta->GetClassId() == iIID;
  if (!answers) return E_NOINTERFACE;
  // The reference taken here belongs to the caller, who gives it back with Release.
  AddRef();
  *oObject = this;
  return S_OK;
}

ULONG QOVBaseUnknown::AddRef() { return ++m_RefCount; }

// Drops one reference and deletes the object at zero, unless the drop would take a reference the
// caller does not hold. With two references held by owners, a count of 3 goes down to 2, but a
// further call at 2 is recorded and returns 2 unchanged. The ledger is asked about this object
// only when the count is no higher than MostHeldByOwners().
ULONG QOVBaseUnknown::Release() {
  // Below zero, or taking a reference that an owner inside the stand-in holds: recorded, and
  // the object stays alive for the owner that still refers to it.
  if (m_RefCount == 0 || (m_Counted && m_RefCount <= qovsim::MostHeldByOwners() &&
                          m_RefCount <= qovsim::Ledger::HeldByOwners(this))) {
    qovsim::Ledger::OverRelease(this);
    qovsim::Violations::Record(
        "Release", "the reference count (" + qovsim::LabelOf(this) + ")",
        std::to_string(m_RefCount) + (m_RefCount == 0 ? "" : ", every one held by its owners"),
        "a reference the caller took");
    return m_RefCount;
  }
  // The result is kept in a local because m_RefCount no longer exists once the object has deleted
  // itself.
  const ULONG left = --m_RefCount;
  if (left == 0) delete this;
  return left;
}

HRESULT QOVBaseUnknown::GetTypeInfoCount(unsigned int* oCount) {
  if (oCount != nullptr) *oCount = 0;
  return S_OK;
}
HRESULT QOVBaseUnknown::GetTypeInfo(unsigned int, unsigned long, void** oInfo) {
  if (oInfo != nullptr) *oInfo = nullptr;
  return E_NOTIMPL;
}
HRESULT QOVBaseUnknown::GetIDsOfNames(const IID&, char**, unsigned int, unsigned long, long*) {
  return E_NOTIMPL;
}
HRESULT QOVBaseUnknown::Invoke(long, const IID&, unsigned long, unsigned short, void*, void*, void*,
                               unsigned int*) {
  return E_NOTIMPL;
}
HRESULT QOVBaseUnknown::QueryInterface(const char*, void** oObject) {
  if (oObject != nullptr) *oObject = nullptr;
  return E_NOINTERFACE;
}
QOVMetaClass* QOVBaseUnknown::GetMetaObject() const { return MetaObject(); }
const char* QOVBaseUnknown::IsA() const { return ClassName(); }
// A class without a description is a kind of nothing, so the answer is 0 even for its own name.
int QOVBaseUnknown::IsAKindOf(const char* iClassName) const {
  const QOVMetaClass* meta = GetMetaObject();
  return meta != nullptr && meta->IsAKindOf(iClassName);
}
// Falls back to the object itself when no implementation was set. No reference is added for the
// returned pointer, so the caller must not release it on the strength of this call.
QOVBaseUnknown* QOVBaseUnknown::GetImpl(int iFlag) {
  qovsim::ExpectValue("QOVBaseUnknown::GetImpl", "iFlag", iFlag, 0,
                      "the implementation behind the interface");
  return m_Impl != nullptr ? m_Impl : this;
}
// Stores the bare pointer without AddRef: iImpl has to outlive every later use of GetImpl, or be
// replaced before it goes away.
void QOVBaseUnknown::SetImpl(QOVBaseUnknown* iImpl) { m_Impl = iImpl; }
int QOVBaseUnknown::IsNull() const { return 0; }
int QOVBaseUnknown::IsEqual(QOVBaseUnknown* iOther) { return iOther == this ? 1 : 0; }
HRESULT QOVBaseUnknown::ChangeComponentState(int, int, int) { return S_OK; }

const char* QOVBaseUnknown::ClassName() { return "QOVBaseUnknown"; }
const CLSID& QOVBaseUnknown::ClassId() { return CLSID_QOVBaseUnknown; }
QOVMetaClass* QOVBaseUnknown::MetaObject() {
  static QOVMetaClass meta(CLSID_QOVBaseUnknown, "QOVBaseUnknown", nullptr, nullptr,
                           QOVImplementationClass);
  return &meta;
}

// Extension objects of modules are allocated here; the fault plan can make it give null.
void* QOVBaseUnknown::operator new(std::size_t iSize) {
  // Goes through the non-throwing form so that both kinds of allocation meet the same fault plan;
  // a planned fault shows up here as std::bad_alloc.
  void* memory = operator new(iSize, std::nothrow);
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}
// Any fault other than None gives null. Because this form is noexcept, a new expression that gets
// null skips the constructor and yields a null pointer.
void* QOVBaseUnknown::operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  if (qovsim::EnterDescribed("QOVBaseUnknown::operator new",
                             [iSize](std::string&, std::string& oArgs) {
                               oArgs = std::to_string(iSize);
                             }) != qovsim::Fault::None)
    return nullptr;
  // The leading :: selects the global allocator; without it the call would find this operator
  // again and recurse.
  return ::operator new(iSize, std::nothrow);
}
void QOVBaseUnknown::operator delete(void* iPtr) noexcept { ::operator delete(iPtr); }
// The language calls this form when a constructor throws during a new expression with
// std::nothrow; ordinary deletion uses the form above.
void QOVBaseUnknown::operator delete(void* iPtr, const std::nothrow_t&) noexcept {
  ::operator delete(iPtr);
}

void ThrowErrorNullVar() { throw std::logic_error("ThrowErrorNullVar: -> on an empty handle"); }

// ---------------------------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------------------------
QOVBaseUnknown_var::QOVBaseUnknown_var(QOVBaseUnknown* iObject) : m_Object(iObject) {
  // The handle adds a reference of its own. A caller that already owns one, for instance from
  // QueryInterface, still has to release it.
  if (m_Object != nullptr) m_Object->AddRef();
}
QOVBaseUnknown_var::QOVBaseUnknown_var(const QOVBaseUnknown_var& iOther)
    : m_Object(iOther.m_Object) {
  if (m_Object != nullptr) m_Object->AddRef();
}
QOVBaseUnknown_var::~QOVBaseUnknown_var() {
  if (m_Object != nullptr) m_Object->Release();
}
QOVBaseUnknown_var& QOVBaseUnknown_var::operator=(const QOVBaseUnknown_var& iOther) {
  return *this = iOther.m_Object;
}
// The new object gains its reference before the old one loses its own. Assigning a handle its own
// object at count 1 goes 1, 2, 1; the other order would reach zero and delete the object still
// being stored.
QOVBaseUnknown_var& QOVBaseUnknown_var::operator=(QOVBaseUnknown* iObject) {
  if (iObject != nullptr) iObject->AddRef();
  QOVBaseUnknown* old = m_Object;
  // The member is changed before the old object is released, so code run by that object's
  // destructor finds the handle already pointing at the new one.
  m_Object = iObject;
  if (old != nullptr) old->Release();
  return *this;
}
QOVBaseUnknown* QOVBaseUnknown_var::operator->() const {
  if (m_Object == nullptr) ThrowErrorNullVar();
  return m_Object;
}

// ---------------------------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------------------------
namespace {

// Appends one code point as one to four bytes, without checking that it is valid; callers replace
// surrogates beforehand. U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& ioText, char32_t iCode) {
  if (iCode < 0x80) {
    ioText += static_cast<char>(iCode);
  } else if (iCode < 0x800) {
    ioText += static_cast<char>(0xC0 | (iCode >> 6));
    ioText += static_cast<char>(0x80 | (iCode & 0x3F));
  } else if (iCode < 0x10000) {
    ioText += static_cast<char>(0xE0 | (iCode >> 12));
    ioText += static_cast<char>(0x80 | ((iCode >> 6) & 0x3F));
    ioText += static_cast<char>(0x80 | (iCode & 0x3F));
  } else {
    ioText += static_cast<char>(0xF0 | (iCode >> 18));
    ioText += static_cast<char>(0x80 | ((iCode >> 12) & 0x3F));
    ioText += static_cast<char>(0x80 | ((iCode >> 6) & 0x3F));
    ioText += static_cast<char>(0x80 | (iCode & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// The code points of a 16-bit text; a lone surrogate gives the replacement character.
template <class Visit>
void ForEachCodePoint(const std::u16string& iText, Visit iVisit) {
  for (std::size_t i = 0; i < iText.size(); ++i) {
    const char16_t unit = iText[i];
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 < iText.size() && iText[i + 1] >= 0xDC00 && iText[i + 1] <= 0xDFFF) {
        // Each half carries ten bits above the 0x10000 offset. D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        iVisit(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(iText[i + 1]) - 0xDC00));
        // Steps over the low half, which would otherwise be visited again as a lone surrogate.
        ++i;
      } else {
        // Only the high surrogate is consumed; the unit after it is judged on its own in the next
        // round.
        iVisit(kReplacement);
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      iVisit(kReplacement);
    } else {
      iVisit(unit);
    }
  }
}

// The 16-bit text of a UTF-8 text. A byte that does not start a well-formed sequence (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate, a value above
// U+10FFFF) gives one replacement character and decoding goes on at the next byte.
std::u16string WideFromUtf8(const std::string& iText) {
  std::u16string wide;
  // Writes a code point as one unit, or as a surrogate pair from 0x10000 on: 0x1F600 less the
  // offset is 0xF600, which splits into D83D and DE00.
  auto push = [&wide](char32_t iCode) {
    if (iCode >= 0x10000) {
      iCode -= 0x10000;
      wide += static_cast<char16_t>(0xD800 + (iCode >> 10));
      wide += static_cast<char16_t>(0xDC00 + (iCode & 0x3FF));
    } else {
      wide += static_cast<char16_t>(iCode);
    }
  };
  const std::size_t size = iText.size();
  std::size_t i = 0;
  while (i < size) {
    const unsigned char lead = static_cast<unsigned char>(iText[i]);
    if (lead < 0x80) {
      push(lead);
      ++i;
      continue;
    }
    // The number of continuation bytes the lead byte announces. Zero marks a byte that cannot lead
    // a longer sequence, such as 0x82 or 0xFF.
    const int extra = (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 0;
    // The last continuation byte sits at i + extra, so this test keeps the loop below inside the
    // text.
    bool valid = extra > 0 && i + static_cast<std::size_t>(extra) < size;
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or
    // three continuation bytes.
    char32_t code = lead & (0x3F >> extra);
    for (int k = 1; valid && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(iText[i + static_cast<std::size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by the number of continuation bytes; a smaller code was written overlong. C0 80
    // decodes to 0, below 0x80, and is refused.
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (valid)
      valid = code >= kSmallest[extra] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      push(kReplacement);
      // Moves on by one byte only, whatever length was announced. A text ending in E2 82 therefore
      // gives two replacement characters, one for the cut-off lead and one for the stray 82.
      ++i;
      continue;
    }
    push(code);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return wide;
}

}  // namespace

namespace {

// The narrow text of a 16-bit text. Plain ASCII, the common case, is copied unit for unit.
void NarrowOf(const std::u16string& iWide, std::string& oNarrow) {
  // Needed because AppendUtf8 only adds to the end; a former value would otherwise stay in front.
  oNarrow.clear();
  bool ascii = true;
  for (const char16_t unit : iWide) ascii = ascii && unit < 0x80;
  if (ascii) {
    oNarrow.assign(iWide.begin(), iWide.end());
    return;
  }
  ForEachCodePoint(iWide, [&oNarrow](char32_t iCode) { AppendUtf8(oNarrow, iCode); });
}

// Reads up to the terminating zero, so iText must not be null; the constructor below puts an empty
// text in place of null first.
bool IsAscii(const char* iText) {
  for (const char* p = iText; *p != 0; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

}  // namespace

QOVUnicodeString::QOVUnicodeString(const char* iNarrow) {
  const char* text = iNarrow != nullptr ? iNarrow : "";
  if (IsAscii(text)) {
    m_Narrow = text;
    m_Wide.assign(m_Narrow.begin(), m_Narrow.end());
    return;
  }
  m_Wide = WideFromUtf8(text);
  // The narrow text is rebuilt from the 16-bit one, not copied from the input, so malformed bytes
  // become replacement characters in both and GetLengthInChar can rely on well-formed UTF-8.
  NarrowOf(m_Wide, m_Narrow);
}

void QOVUnicodeString::BuildFromWChar(const unsigned short* iText) {
  QOVSIM_EXPECT("QOVUnicodeString::BuildFromWChar", "iText", iText != nullptr, "null",
                "a zero-terminated 16-bit text");
  // Stays 0 for a null text, which leaves the string empty after the check has reported it.
  std::size_t length = 0;
  if (iText != nullptr)
    while (iText[length] != 0) ++length;
  m_Wide.assign(iText, iText + length);
  NarrowOf(m_Wide, m_Narrow);
}

// The narrow text always follows the 16-bit one, and holds one lead byte per code point (a lone
// surrogate gives the replacement character): counting the bytes that do not continue a
// sequence counts the code points.
int QOVUnicodeString::GetLengthInChar() const {
  const std::size_t size = m_Narrow.size();
  // Every unit that is not plain ASCII takes more than one byte: equal lengths mean ASCII.
  if (size == m_Wide.size()) return static_cast<int>(size);
  const char* bytes = m_Narrow.data();
  std::size_t continuing = 0;
  std::size_t i = 0;
  // Eight bytes at a time: a continuation byte is 10xxxxxx, its top bit set and the next clear.
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    // Copying avoids an unaligned read through a cast pointer. Byte order does not matter, as only
    // the number of marked bytes is used.
    std::memcpy(&word, bytes + i, sizeof word);
    // The shift brings bit 6 of each byte up to bit 7, and the mask drops bits that crossed into a
    // neighbour. 0xAC (10101100) leaves a 1 in its byte; 0xE2 (11100010) leaves 0.
    const uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;
    // The multiplication adds the eight marks into the top byte; the sum is at most 8, so it
    // cannot overflow there.
    continuing += static_cast<std::size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  // Counts the up to seven bytes left after the last full word.
  for (; i < size; ++i) continuing += (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
  return static_cast<int>(size - continuing);
}

// ---------------------------------------------------------------------------------------------
// Raw pointer lists
// ---------------------------------------------------------------------------------------------
QOVRawCollPV::QOVRawCollPV(int iInitialSize) {
  // Sets aside room only; the list still has no entries. Zero or a negative size reserves nothing.
  if (iInitialSize > 0) m_Items.reserve(static_cast<std::size_t>(iInitialSize));
}
void*& QOVRawCollPV::operator[](int iPosition) {
  // Positions count from 1. Position 0 or a negative one turns into a huge index, so at() throws
  // std::out_of_range as it does past the end.
  return m_Items.at(static_cast<std::size_t>(iPosition - 1));
}

// ---------------------------------------------------------------------------------------------
// Environment, stage, sinks
// ---------------------------------------------------------------------------------------------
namespace {
int g_stage = 0;
}

const char* QOVGetEnv(const char* iName) {
  const qovsim::Fault fault = qovsim::EnterDescribed(
      "QOVGetEnv",
      [iName](std::string&, std::string& oArgs) { oArgs = iName != nullptr ? iName : ""; });
  QOVSIM_EXPECT("QOVGetEnv", "iName", iName != nullptr && *iName != 0, "empty",
                "the name of an environment variable");
  // A planned fault looks to the caller just like a variable that is not set.
  if (fault != qovsim::Fault::None) return nullptr;
  return iName != nullptr ? std::getenv(iName) : nullptr;
}

int QOVDevelopmentStage(int iFlag) {
  // Journaled so that a test sees when the stage is asked; no fault changes the answer.
  qovsim::EnterDescribed("QOVDevelopmentStage", [iFlag](std::string&, std::string& oArgs) {
    oArgs = std::to_string(iFlag);
  });
  qovsim::ExpectValue("QOVDevelopmentStage", "iFlag", iFlag, 0, "the development-stage query");
  // The answer does not depend on iFlag; it is the last value given to SetDevelopmentStage, or 0
  // before the first call.
  return g_stage;
}

void QOVListLocateStart(int iFrom) {
  qovsim::ExpectValue("QOVListVal::Locate", "iFrom", iFrom, 1, "a search from the first entry");
}

void qovsim::SetDevelopmentStage(int iStage) { g_stage = iStage; }

// Sets the variable, or removes it when iValue is null, until the destructor restores the earlier
// state. Scopes on the same name must end in reverse order of creation, or an older value is put
// back too early.
qovsim::ScopedEnv::ScopedEnv(const char* iName, const char* iValue) : m_Name(iName) {
  const char* old = std::getenv(iName);
  // Kept apart from the value so that a variable that was set but empty comes back as empty and is
  // not removed.
  m_HadOld = old != nullptr;
  // The text is saved before the change below, since setenv and unsetenv may invalidate the
  // pointer from getenv.
  if (m_HadOld) m_Old = old;
  if (iValue != nullptr)
    setenv(iName, iValue, 1);
  else
    unsetenv(iName);
}
qovsim::ScopedEnv::~ScopedEnv() {
  if (m_HadOld)
    setenv(m_Name.c_str(), m_Old.c_str(), 1);
  else
    unsetenv(m_Name.c_str());
}
