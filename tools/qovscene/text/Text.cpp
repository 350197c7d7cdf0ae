/*
 * Makes untrusted or long text fit for messages: hidden characters and malformed UTF-8 become \xNN
 * escapes, and long strings or lists are shortened. Printable rewrites a whole text, while
 * FirstControl and FirstHiddenNamed report just the first hidden character, both through
 * FirstHidden. HiddenLength decides what counts as hidden for all of them. The functions share no
 * state and can be called in any order.
 */
#include "Text.h"

#include "HiddenCharacters.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace qovscene {

namespace {

// The length of the UTF-8 sequence at iText[iAt], or 0 when the bytes there are not one.
std::size_t Utf8Length(const std::string& iText, std::size_t iAt) {
  const unsigned char lead = static_cast<unsigned char>(iText[iAt]);
  const std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
  // This bound keeps the loop below inside the string; a sequence cut off at the end counts as
  // malformed.
  if (length == 0 || iAt + length > iText.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((static_cast<unsigned char>(iText[iAt + k]) & 0xC0) != 0x80) return 0;
  return length;
}

// The first hidden character (HiddenCharacters.h): where it is and its length (0: none).
std::pair<std::size_t, std::size_t> FirstHidden(const std::string& iText) {
  // Stepping by single bytes is enough: in valid UTF-8 no continuation byte can pass for a control
  // or for the leads C2, E2 and EF.
  for (std::size_t i = 0; i < iText.size(); ++i)
    if (const std::size_t length = HiddenLength(iText, i); length > 0) return {i, length};
  return {iText.size(), 0};
}

// The unsigned parameter keeps a high byte at two digits, with no sign extension.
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
    const std::size_t control = HiddenLength(iText, i);
    const std::size_t length = Utf8Length(iText, i);
    // A hidden character is escaped whole, so U+200B gives \xE2\x80\x8B. A malformed byte is
    // escaped alone, and decoding resumes at the next one.
    if (length == 0 || control != 0) {
      for (std::size_t k = 0; k < std::max<std::size_t>(control, 1); ++k)
        text += Hex(static_cast<unsigned char>(iText[i + k]));
      i += std::max<std::size_t>(control, 1);
      continue;
    }
    text.append(iText, i, length);
    i += length;
  }
  return text;
}

std::string FirstControl(const std::string& iText) {
  const auto [at, length] = FirstHidden(iText);
  std::string bytes;
  for (std::size_t k = 0; k < length; ++k) bytes += Hex(static_cast<unsigned char>(iText[at + k]));
  return bytes;
}

std::string FirstHiddenNamed(const std::string& iText) {
  const std::size_t length = FirstHidden(iText).second;
  if (length == 0) return std::string();
  // A control takes one byte, or two (a C1 control); an invisible format character three.
  return (length == 3 ? "an invisible format character (" : "a control character (") +
         FirstControl(iText) + ")";
}

// iMax counts bytes before the added dots. The cut backs up to a character's start: "abcéf" at 4
// gives "abc...".
std::string Excerpt(const std::string& iText, std::size_t iMax) {
  if (iText.size() <= iMax) return iText;
  std::size_t cut = iMax;
  while (cut > 0 && (static_cast<unsigned char>(iText[cut]) & 0xC0) == 0x80) --cut;
  return iText.substr(0, cut) + "...";
}

std::string JoinExcerpt(const std::vector<std::string>& iItems, const std::string& iSeparator) {
  constexpr std::size_t kHead = 4;
  std::string text;
  for (std::size_t i = 0; i < iItems.size(); ++i) {
    // Six items are listed in full; seven become the first four, "..." and the last.
    if (iItems.size() > kHead + 2 && i == kHead) {
      text += iSeparator + "..." + iSeparator + iItems.back();
      break;
    }
    text += (i == 0 ? "" : iSeparator) + iItems[i];
  }
  return text;
}

std::string SignalName(int iSignal) {
  // The abbreviation comes without its "SIG" prefix, and is null for an unknown signal.
  const char* name = sigabbrev_np(iSignal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(iSignal);
}

}  // namespace qovscene
