// The characters a text may not show as itself: control characters (C0, DEL, and the C1 controls
// U+0080 to U+009F, which some terminals obey as well) and the invisible format characters that
// make a text display as something it is not (U+200B zero width space, U+200E and U+200F
// direction marks, U+202A to U+202E embeddings and overrides, U+2066 to U+2069 isolates, U+2028
// and U+2029 separators, U+FEFF zero width no-break space). U+200C and U+200D stay: scripts and
// emoji need them. Shared by the runner's texts and the STEP import's names.
#pragma once

#include <cstddef>
#include <string>

namespace qovscene {

// The length in bytes of the hidden character at iText[iAt] (UTF-8), or 0 when there is none.
inline std::size_t HiddenLength(const std::string& iText, std::size_t iAt) {
  const auto byte = [&](std::size_t iOffset) {
    return iAt + iOffset < iText.size() ? static_cast<unsigned char>(iText[iAt + iOffset]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x20 || lead == 0x7F) return 1;
  if (lead == 0xC2) return byte(1) >= 0x80 && byte(1) <= 0x9F ? 2 : 0;
  if (lead == 0xEF) return byte(1) == 0xBB && byte(2) == 0xBF ? 3 : 0;
  if (lead != 0xE2) return 0;
  const unsigned char second = byte(1);
  const unsigned char third = byte(2);
  if (second == 0x80)
    return third == 0x8B || third == 0x8E || third == 0x8F || (third >= 0xA8 && third <= 0xAE) ? 3
                                                                                               : 0;
  if (second == 0x81) return third >= 0xA6 && third <= 0xA9 ? 3 : 0;
  return 0;
}

}  // namespace qovscene
