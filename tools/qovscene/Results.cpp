// How the results name what they compare: a quoted text, a show attribute, a result code.
#include "Results.h"

#include <cstdio>

namespace qovscene {

std::string Quote(const std::string& iText) { return "\"" + iText + "\""; }

// Gives a small JSON object. A failed call without an attribute reads
// {"result":"E_FAIL","show":null}.
std::string ShownText(const Shown& iShown) {
  return "{\"result\":\"" + ResultName(iShown.result) +
         "\",\"show\":" + (iShown.hasShow ? std::to_string(iShown.show) : "null") + "}";
}

// Codes without a name here come out as eight hex digits, so S_FALSE gives 0x00000001.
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
  // The text takes 10 characters and a terminator, so 16 is enough.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(iResult));
  return text;
}

}  // namespace qovscene
