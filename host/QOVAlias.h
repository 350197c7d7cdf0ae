// The host's alias interface: an object's user-visible name.
#pragma once

#include "QOVObjectModel.h"

inline constexpr IID IID_QOVIAlias = {
    0x4B9C6D53, 0x8E7F, 0x4A36, {0xC5, 0x63, 0x4D, 0x9E, 0x80, 0x50, 0x00, 0x01}};

class QOVHostExport QOVIAlias : public QOVBaseUnknown {
 public:
  virtual HRESULT SetAlias(const QOVUnicodeString& iAlias) = 0;
  // The object's alias.
  virtual QOVUnicodeString GetAlias() = 0;

 protected:
  using QOVBaseUnknown::QOVBaseUnknown;
};
