/*
 * Turns text of unknown content into short, readable output: bytes that are controls or not UTF-8
 * become hexadecimal escapes, and long texts or lists are cut to an excerpt. Lengths are in bytes,
 * and no state is kept between calls.
 */
#include "Text.h"

#include <cstdio>

namespace qovscene {

namespace {

// The length of the UTF-8 sequence at iText[iAt], or 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& iText, std::size_t iAt) {
  // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes. A continuation byte
  // such as 0x80 matches no case and gives 0.
  const unsigned char lead = static_cast<unsigned char>(iText[iAt]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  if (length == 0 || iAt + length > iText.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(iText[iAt + k]) & 0xC0) != 0x80) return 0;
  return length;
}

bool IsControl(unsigned char iChar) { return iChar < 0x20 || iChar == 0x7F; }

std::string Hex(unsigned char iChar) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02X", iChar);
  return escaped;
}

}  // namespace

std::string Printable(const std::string& iText) {
  bool plain = true;
  for (unsigned char c : iText) plain = plain && c >= 0x20 && c < 0x7F;
  if (plain) return iText;
  std::string text;
  text.reserve(iText.size());
  for (std::size_t i = 0; i < iText.size();) {
    const unsigned char c = static_cast<unsigned char>(iText[i]);
    const std::size_t length = Utf8Length(iText, i);
    // Only one byte is escaped, so reading resumes at the next, which may start a valid sequence.
    if (length == 0 || IsControl(c)) {
      text += Hex(c);
      ++i;
      continue;
    }
    text.append(iText, i, length);
    i += length;
  }
  return text;
}

// Bytes from 0x80 up pass, even when they are not UTF-8; an empty result means no control was
// found.
std::string FirstControl(const std::string& iText) {
  for (unsigned char c : iText)
    if (IsControl(c)) return Hex(c);
  return std::string();
}

std::string Excerpt(const std::string& iText, std::size_t iMax) {
  if (iText.size() <= iMax) return iText;
  // Steps back to a character's start: "aéb" cut at 2 lands inside the é and gives "a...". The
  // dots come on top of iMax.
  std::size_t cut = iMax;
  while (cut > 0 && (static_cast<unsigned char>(iText[cut]) & 0xC0) == 0x80) --cut;
  return iText.substr(0, cut) + "...";
}

std::string JoinExcerpt(const std::vector<std::string>& iItems, const std::string& iSeparator) {
  constexpr std::size_t kHead = 4;
  std::string text;
  for (std::size_t i = 0; i < iItems.size(); ++i) {
    // Six items are listed in full, as dots would hide just one; seven give the first four, dots
    // and the last.
    if (iItems.size() > kHead + 2 && i == kHead) {
      text += iSeparator + "..." + iSeparator + iItems.back();
      break;
    }
    text += (i == 0 ? "" : iSeparator) + iItems[i];
  }
  return text;
}

}  // namespace qovscene
