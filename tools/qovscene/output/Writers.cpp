/*
 * Renders results as padded text tables and as streamed JSON. WriteTable drives a caller's row
 * source through a measuring pass and then a writing pass, with small helpers making the cells.
 * JsonOut keeps no document, only a stack with one flag per open bracket and a flag set by Key.
 * Keys, values and opening brackets go through Separate first, so calls must come in document
 * order and each Begin needs its End.
 */
#include "Writers.h"

#include <algorithm>
#include <cstdio>

#include "text/HiddenCharacters.h"
#include "text/Text.h"

namespace qovscene {

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
std::size_t Width(const std::string& iText) {
  std::size_t width = 0;
  // Continuation bytes have the form 10xxxxxx and are left out, so C3 A9 (é) counts as 1.
  for (unsigned char c : iText)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

void WriteTable(std::ostream& oOut, const std::vector<std::string>& iHeader, std::size_t iRows,
                const RowSource& iSource) {
  if (iRows == 0) {
    oOut << "    (none)\n";
    return;
  }
  std::vector<std::size_t> widths;
  for (const std::string& title : iHeader) widths.push_back(Width(title));
  std::vector<std::string> cells;
  bool mismatch = false;
  // The measuring pass ignores the mismatch flag, so it is not reset here. iSource must give the
  // same cells on both passes: a wider cell the second time would make the unsigned padding sum
  // wrap.
  for (std::size_t r = 0; r < iRows; ++r) {
    cells.clear();
    iSource(r, cells, mismatch);
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], Width(cells[c]));
  }
  std::string line;
  auto write = [&](const char* iMark, const std::vector<std::string>& iCells) {
    line.assign("  ");
    line += iMark;
    for (std::size_t c = 0; c < iCells.size(); ++c) {
      line += iCells[c];
      // In a column 5 wide, a cell of 3 gets 5 - 3 + 2 = 4 spaces. The last cell gets none, so
      // lines carry no trailing padding.
      if (c + 1 < iCells.size()) line.append(widths[c] - Width(iCells[c]) + 2, ' ');
    }
    line += '\n';
    oOut << line;
  };
  write("  ", iHeader);
  for (std::size_t r = 0; r < iRows; ++r) {
    cells.clear();
    // Reset per row, since Cell sets the flag but does not clear it.
    mismatch = false;
    iSource(r, cells, mismatch);
    write(mismatch ? "! " : "  ", cells);
  }
}

std::string Code(int iCode) { return iCode == 0 ? "-" : std::to_string(iCode); }

std::string ShownCell(const Shown& iShown) {
  const std::string show = iShown.hasShow ? std::to_string(iShown.show) : "-";
  return iShown.result == S_OK ? show : ResultName(iShown.result) + ", " + show;
}

std::string AliasCell(const Named& iNamed) {
  return iNamed.HasAlias() ? Printable(iNamed.Alias()) : "(none)";
}

void Heading(std::ostream& oOut, const std::string& iTitle) { oOut << "\n" << iTitle << "\n"; }

std::string ListCell(const ObjectId& iId) {
  return iId.IsSet() ? "(set)" : std::string(1, ListName(iId.list));
}

// ---------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------
JsonOut& JsonOut::Key(const char* iKey) {
  Separate();
  String(iKey);
  m_Out << ": ";
  m_AfterKey = true;
  return *this;
}

void JsonOut::Value(const std::string& iText) {
  Separate();
  String(iText);
}

void JsonOut::Value(long long iNumber) {
  Separate();
  m_Out << iNumber;
}

void JsonOut::Value(bool iFlag) {
  Separate();
  m_Out << (iFlag ? "true" : "false");
}

void JsonOut::Null() {
  Separate();
  m_Out << "null";
}

// Writes what must stand before an item: nothing right after a key or at the top level; otherwise
// a comma unless the item is its container's first, then a new line.
void JsonOut::Separate() {
  if (m_AfterKey) {
    m_AfterKey = false;
    return;
  }
  if (!m_First.empty()) {
    if (!m_First.back()) m_Out << ',';
    m_First.back() = false;
    Indent();
  }
}

void JsonOut::Open(char iBracket) {
  Separate();
  m_Out << iBracket;
  m_First.push_back(true);
}

void JsonOut::Close(char iBracket) {
  const bool empty = m_First.back();
  // Popped before Indent, so the closing bracket lines up with the line that opened it; an empty
  // container closes at once, as {} or [].
  m_First.pop_back();
  if (!empty) Indent();
  m_Out << iBracket;
}

void JsonOut::Indent() {
  m_Out << '\n';
  for (std::size_t i = 0; i < m_First.size(); ++i) m_Out << "  ";
}

void JsonOut::String(const std::string& iText) {
  std::string text = "\"";
  for (std::size_t i = 0; i < iText.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(iText[i]);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += static_cast<char>(c);
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      text += escaped;
    } else if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c == 0xC2 && i + 1 < iText.size() &&
               (static_cast<unsigned char>(iText[i + 1]) & 0xE0) == 0x80) {
      // A C1 control (U+0080 to U+009F), escaped as the others are.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(iText[++i]));
      text += escaped;
    } else if (HiddenLength(iText, i) == 3) {
      // An invisible format character (U+202E, say), escaped as the controls are.
      const unsigned code = (c & 0x0Fu) << 12 |
                            (static_cast<unsigned char>(iText[i + 1]) & 0x3Fu) << 6 |
                            (static_cast<unsigned char>(iText[i + 2]) & 0x3Fu);
      // For E2 80 AE the sum is 0x2000 | 0x000 | 0x2E = 0x202E. Three bytes reach at most U+FFFF,
      // so four digits are enough.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      text += escaped;
      i += 2;
    } else {
      // Four bytes hold the longest UTF-8 sequence. As c is at least 0x80, a leading \x can't be
      // the text's own: it marks a byte Printable could not take as UTF-8, and only that byte is
      // replaced.
      const std::string one = Printable(iText.substr(i, 4));
      if (one.compare(0, 2, "\\x") == 0) {
        text += "\\ufffd";
      } else {
        std::size_t length = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        text.append(iText, i, length);
        i += length - 1;
      }
    }
  }
  text += '"';
  m_Out << text;
}

void ShownValue(JsonOut& oJson, const char* iKey, const Shown& iShown) {
  oJson.Key(iKey).BeginObject();
  oJson.Field("result", ResultName(iShown.result));
  if (iShown.hasShow)
    oJson.Field("show", iShown.show);
  else
    oJson.NullField("show");
  oJson.EndObject();
}

void AliasField(JsonOut& oJson, const char* iKey, const Named& iNamed) {
  if (iNamed.HasAlias())
    oJson.Field(iKey, iNamed.Alias());
  else
    oJson.NullField(iKey);
}

}  // namespace qovscene
