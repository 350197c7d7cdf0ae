// The host's product-navigation interfaces: references, representation references, instances,
// representation instances and occurrences, their typed handles and pointer lists.
#pragma once

#include "QOVObjectModel.h"

inline constexpr IID IID_QOVIPLMNavEntity = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x01}};
inline constexpr IID IID_QOVIPLMNavReference = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x02}};
inline constexpr IID IID_QOVIPLMNavRepReference = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x03}};
inline constexpr IID IID_QOVIPLMNavInstance = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x04}};
inline constexpr IID IID_QOVIPLMNavRepInstance = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x05}};
inline constexpr IID IID_QOVIPLMNavOccurrence = {
    0x5A2D7E31, 0x6C4B, 0x4D18, {0x8E, 0x3F, 0x21, 0x9A, 0x60, 0x30, 0x00, 0x06}};

// Pointer lists, created empty (argument 0) by the caller and filled by the host. Each entry
// carries one reference that the caller releases.
class QOVHostExport QOVListPtrQOVIPLMNavEntity : public QOVRawCollPV {
 public:
  explicit QOVListPtrQOVIPLMNavEntity(int iInitialSize = 0) : QOVRawCollPV(iInitialSize) {}
};
class QOVHostExport QOVListPtrQOVIPLMNavOccurrence : public QOVRawCollPV {
 public:
  explicit QOVListPtrQOVIPLMNavOccurrence(int iInitialSize = 0) : QOVRawCollPV(iInitialSize) {}
};
class QOVHostExport QOVListPtrQOVIPLMNavRepInstance : public QOVRawCollPV {
 public:
  explicit QOVListPtrQOVIPLMNavRepInstance(int iInitialSize = 0) : QOVRawCollPV(iInitialSize) {}
};

// Any entity of the product structure.
class QOVHostExport QOVIPLMNavEntity : public QOVBaseUnknown {
 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

// A product reference (or a representation reference seen as a reference).
class QOVHostExport QOVIPLMNavReference : public QOVIPLMNavEntity {
 public:
  // Selectors (1, 3) list the representation instances, (1, 1) the instances that the
  // reference aggregates; a negative result: the reference cannot be navigated this way.
  virtual HRESULT ListChildEntities(QOVListPtrQOVIPLMNavEntity& oList, const int& iSelA,
                                    const int& iSelB) = 0;
  // The occurrences that stand for the reference; iFirst is null.
  virtual HRESULT ListOccurrences(void* iFirst, QOVListPtrQOVIPLMNavOccurrence& oList) = 0;

 protected:
  using QOVIPLMNavEntity::QOVIPLMNavEntity;
};

class QOVHostExport QOVIPLMNavRepReference : public QOVIPLMNavEntity {
 public:
  // The representation instances of the representation reference; a negative result: it
  // cannot list them.
  virtual HRESULT ListRepInstances(QOVListPtrQOVIPLMNavRepInstance& oList) = 0;

 protected:
  using QOVIPLMNavEntity::QOVIPLMNavEntity;
};

class QOVHostExport QOVIPLMNavRepInstance : public QOVIPLMNavEntity {
 public:
  // The representation reference that the instance instantiates, referenced.
  virtual HRESULT GetRepReference(QOVBaseUnknown*& oRepRef) = 0;

 protected:
  using QOVIPLMNavEntity::QOVIPLMNavEntity;
};

class QOVHostExport QOVIPLMNavInstance : public QOVIPLMNavEntity {
 public:
  // The product reference that the instance instantiates, referenced.
  virtual HRESULT GetReference(QOVBaseUnknown*& oRef) = 0;

 protected:
  using QOVIPLMNavEntity::QOVIPLMNavEntity;
};

class QOVHostExport QOVIPLMNavOccurrence : public QOVIPLMNavEntity {
 public:
  virtual HRESULT ListChildOccurrences(QOVListPtrQOVIPLMNavOccurrence& oList) = 0;
  // The product or representation reference that the occurrence stands for, referenced.
  virtual HRESULT GetReference(QOVBaseUnknown*& oRef) = 0;

 protected:
  using QOVIPLMNavEntity::QOVIPLMNavEntity;
};

QOV_DECLARE_TYPED_VAR(QOVIPLMNavEntity, IID_QOVIPLMNavEntity);
QOV_DECLARE_TYPED_VAR(QOVIPLMNavReference, IID_QOVIPLMNavReference);
QOV_DECLARE_TYPED_VAR(QOVIPLMNavRepReference, IID_QOVIPLMNavRepReference);
QOV_DECLARE_TYPED_VAR(QOVIPLMNavInstance, IID_QOVIPLMNavInstance);
QOV_DECLARE_TYPED_VAR(QOVIPLMNavRepInstance, IID_QOVIPLMNavRepInstance);
QOV_DECLARE_TYPED_VAR(QOVIPLMNavOccurrence, IID_QOVIPLMNavOccurrence);
