// The host's lightweight 3D-annotation model: annotation sets (light sets) and the annotations
// (light objects) they hold, their enable and display flags, their four member lists, the
// stream service that finds a representation's set, the set loading services and the
// representation filter, with the factories that create them.
#pragma once

#include "QOVObjectModel.h"

inline constexpr IID IID_QOVITPSLightSet = {
    0x66664499, 0x6EA0, 0x41CF, {0x95, 0x82, 0x10, 0xE1, 0x1D, 0xE9, 0x53, 0x51}};
inline constexpr IID IID_QOVIKORSetVisuForDisplay = {
    0x687C7A86, 0x00FC, 0x4444, {0xBF, 0x41, 0xC3, 0xD4, 0x93, 0x62, 0x14, 0x6C}};
inline constexpr IID IID_QOVITPSLightObj = {
    0xE0C56DEF, 0x9204, 0x4DD2, {0x8E, 0x71, 0x54, 0xFA, 0xB0, 0xEE, 0x91, 0xE3}};
inline constexpr IID IID_QOVITPSSetEnable = {
    0xB103F919, 0x09DE, 0x4A96, {0x9F, 0x2C, 0x0A, 0x79, 0x42, 0x55, 0x8B, 0x36}};
inline constexpr IID IID_QOVITPSSetMembers = {
    0xF4A2D38F, 0x3DDC, 0x11D3, {0xA9, 0x29, 0x00, 0x60, 0x94, 0xB9, 0x9C, 0x4B}};
inline constexpr IID IID_QOVITPSStreamUnstreamServices = {
    0x38AC8863, 0x6B46, 0x4035, {0xA3, 0xEE, 0xEF, 0xCB, 0xBF, 0x6E, 0xAC, 0x1F}};

// An annotation set.
class QOVHostExport QOVITPSLightSet : public QOVBaseUnknown {
 public:
  // The product-structure object that holds the set, referenced.
  virtual HRESULT GetOwner(QOVBaseUnknown*& oOwner) = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

// The display-visualisation flag of a set.
class QOVHostExport QOVIKORSetVisuForDisplay : public QOVBaseUnknown {
 public:
  virtual HRESULT GetVisuForDisplay(unsigned char& oVisu) = 0;
  virtual HRESULT SetVisuForDisplay(unsigned char iVisu) = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

// An annotation object; a set is one too.
class QOVHostExport QOVITPSLightObj : public IUnknown {
 public:
  // The set that holds the annotation, referenced.
  virtual HRESULT GetLightSet(QOVITPSLightSet*& oLightSet) = 0;
  // A zero-terminated 16-bit text allocated with array new; the caller frees it with
  // array delete.
  virtual HRESULT GetUUID(unsigned short*& oUUID) = 0;

 protected:
  ~QOVITPSLightObj() = default;
};

// The enable flag of a set. ApplyEnable follows SetEnable with the same value.
class QOVHostExport QOVITPSSetEnable : public IUnknown {
 public:
  virtual HRESULT GetEnable(unsigned char& oEnable) = 0;
  virtual HRESULT SetEnable(unsigned char iEnable) = 0;
  virtual HRESULT ApplyEnable(unsigned char iEnable) = 0;

 protected:
  ~QOVITPSSetEnable() = default;
};

// One member list of a set, indexed 0 to count - 1.
class QOVHostExport QOVITPSMemberList : public IUnknown {
 public:
  virtual HRESULT GetCount(unsigned int* oCount) = 0;
  // The entry at iIndex, referenced.
  virtual HRESULT GetItem(unsigned int iIndex, IUnknown** oItem) = 0;

 protected:
  ~QOVITPSMemberList() = default;
};

// The four member lists of a set, among the set's other member operations.
class QOVHostExport QOVITPSSetMembers : public IUnknown {
 public:
  virtual HRESULT GetMemberCount(unsigned int* oCount) = 0;
  virtual HRESULT GetMemberListA(QOVITPSMemberList** oList) = 0;
  virtual HRESULT GetMemberListB(QOVITPSMemberList** oList) = 0;
  virtual HRESULT AddMember(IUnknown* iMember) = 0;
  virtual HRESULT RemoveMember(IUnknown* iMember) = 0;
  virtual HRESULT HasMember(IUnknown* iMember, unsigned char* oHas) = 0;
  virtual HRESULT GetMemberListC(QOVITPSMemberList** oList) = 0;
  virtual HRESULT SortMembers() = 0;
  virtual HRESULT ClearMembers() = 0;
  virtual HRESULT GetMemberListD(QOVITPSMemberList** oList) = 0;

 protected:
  ~QOVITPSSetMembers() = default;
};

// Finds the set stored at a representation instance or occurrence.
class QOVHostExport QOVITPSStreamUnstreamServices : public IUnknown {
 public:
  // A non-zero found flag comes with the set, which is not referenced for the caller.
  virtual HRESULT FindLightSet(const QOVBaseUnknown_var& iRep, QOVBaseUnknown*& oLightSet,
                               unsigned char& oFound) = 0;

 protected:
  ~QOVITPSStreamUnstreamServices() = default;
};

// Loads the set of a representation instance where needed.
class QOVHostExport QOVITPSLightSetServices : public IUnknown {
 public:
  virtual HRESULT LoadLightSet(const QOVBaseUnknown_var& iRepInst, QOVBaseUnknown_var& oLightSet,
                               unsigned char& oFlag, unsigned char iModeA, unsigned char iModeB,
                               unsigned char iModeC) = 0;

 protected:
  ~QOVITPSLightSetServices() = default;
};

// Decides which representation references are left out of an enumeration.
class QOVHostExport QOVIKORRepRefFilter : public IUnknown {
 public:
  // Non-zero: leave the representation reference out.
  virtual unsigned char IsRepRefExcluded(const QOVBaseUnknown_var& iRepRef) = 0;

 protected:
  ~QOVIKORRepRefFilter() = default;
};

enum QOVTPSComponent { QOVTPSLightSetServicesComponent = 60 };
enum QOVKORComponent { QOVKORRepRefFilterComponent = 62 };

// Each gives a new object, referenced for the caller.
QOVHostExport HRESULT QOVTPSInstantiateComponentBase(QOVTPSComponent iComponent, void** oObject);
QOVHostExport HRESULT QOVKORInstantiateComponentBase(QOVKORComponent iComponent, void** oObject);

QOV_DECLARE_TYPED_VAR(QOVITPSLightSet, IID_QOVITPSLightSet);
QOV_DECLARE_TYPED_VAR(QOVIKORSetVisuForDisplay, IID_QOVIKORSetVisuForDisplay);
