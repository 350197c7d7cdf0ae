// The host's visualization interfaces and model events: an object's visualization properties
// with their show attribute, and the modification notifications sent to an object's listeners.
#pragma once

#include "QOVObjectModel.h"

inline constexpr IID IID_QOVIVisProperties = {
    0x2E8B5F42, 0x7D6A, 0x4C27, {0xB4, 0x52, 0x3C, 0x8D, 0x70, 0x40, 0x00, 0x01}};
inline constexpr IID IID_QOVIModelEvents = {
    0x2E8B5F42, 0x7D6A, 0x4C27, {0xB4, 0x52, 0x3C, 0x8D, 0x70, 0x40, 0x00, 0x02}};

// 0 shows an object and 1 hides it.
enum QOVShowAttribut : int { QOVShowAttributShow = 0, QOVShowAttributNoShow = 1 };

enum QOVVisPropertyType : int {
  QOVVisPropertyColor = 1,
  QOVVisPropertyOpacity = 2,
  QOVVisPropertyLineType = 3,
  QOVVisPropertyWidth = 4,
  QOVVisPropertySymbol = 5,
  QOVVisPropertyLayer = 6,
  QOVVisPropertyShow = 7,
  QOVVisPropertyPick = 8
};

// Property values being computed for an object. The show attribute is the one value used here.
class QOVHostExport QOVVisPropertiesValues {
 public:
  QOVVisPropertiesValues();
  // The show attribute held in the values; fails when none was filled in.
  HRESULT GetShow(QOVShowAttribut& oShow);
  // The show attribute as the values hold it (0 when none was filled in).
  HRESULT GetShowAttr(QOVShowAttribut& oShow);
  HRESULT SetShowAttr(QOVShowAttribut iShow);

  // For the host's own use: fill the show attribute in, whether one was, and its value.
  void FillShow(QOVShowAttribut iShow) {
    m_Show = iShow;
    m_HasShow = true;
  }
  bool HasShow() const { return m_HasShow; }
  QOVShowAttribut PeekShow() const { return m_Show; }

 private:
  QOVShowAttribut m_Show;
  bool m_HasShow;
};

class QOVHostExport QOVIVisProperties : public QOVBaseUnknown {
 public:
  // Fills the values of the given type; type 7 carries the show attribute.
  virtual HRESULT GetPropertiesAtt(QOVVisPropertiesValues& oValues, QOVVisPropertyType iType,
                                   int iA, unsigned int iB, int iC) = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};

// A modification notification.
class QOVHostExport QOVModify {
 public:
  QOVModify(QOVBaseUnknown* iObject, const IID& iId, int iFlag);
  ~QOVModify();
  QOVModify(const QOVModify&) = delete;
  QOVModify& operator=(const QOVModify&) = delete;

  QOVBaseUnknown* GetObject() const { return m_Object; }
  const IID& GetId() const { return m_Id; }
  int GetFlag() const { return m_Flag; }

 private:
  QOVBaseUnknown* m_Object;
  IID m_Id;
  int m_Flag;
};

class QOVHostExport QOVIModelEvents : public QOVBaseUnknown {
 public:
  // Tells the object's listeners that it changed.
  virtual HRESULT Dispatch(QOVModify& iNotification) = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};
