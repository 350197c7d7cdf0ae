// A show attribute in a byte, and how the results name what they hold.
#include "Results.h"

#include <cstdio>

namespace qovscene {

// Bits 2 and 3 hold the result's index, bit 1 tells whether there is a show attribute, and bit 0
// holds it. E_FAIL with attribute 1 gives 1 << 2 | 2 | 1 = 7. The largest packed value is 11, well
// clear of kOdd and kNotAsked.
PackedShown Pack(const Shown& iShown) {
  int result = -1;
  if (iShown.result == S_OK) result = 0;
  if (iShown.result == E_FAIL) result = 1;
  if (iShown.result == E_UNEXPECTED) result = 2;
  if (result < 0) return kOdd;
  if (!iShown.hasShow) return static_cast<PackedShown>(result << 2);
  if (iShown.show != 0 && iShown.show != 1) return kOdd;
  return static_cast<PackedShown>(result << 2 | 2 | iShown.show);
}

// Reverses Pack: 7 gives index 1, E_FAIL, with attribute 1. kOdd and kNotAsked must be sorted out
// beforehand, as both give index 3 and the table ends at 2.
Shown Unpack(PackedShown iPacked) {
  static const HRESULT kResults[] = {S_OK, E_FAIL, E_UNEXPECTED};
  Shown shown;
  shown.result = kResults[(iPacked >> 2) & 3];
  shown.hasShow = (iPacked & 2) != 0;
  shown.show = shown.hasShow ? (iPacked & 1) : 0;
  return shown;
}

std::string Quote(const std::string& iText) { return "\"" + iText + "\""; }

std::string ShownText(const Shown& iShown) {
  return "{\"result\":\"" + ResultName(iShown.result) +
         "\",\"show\":" + (iShown.hasShow ? std::to_string(iShown.show) : "null") + "}";
}

std::string ResultName(HRESULT iResult) {
  switch (iResult) {
    case S_OK:
      return "S_OK";
    case E_FAIL:
      return "E_FAIL";
    case E_UNEXPECTED:
      return "E_UNEXPECTED";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    default:
      break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(iResult));
  return text;
}

}  // namespace qovscene
