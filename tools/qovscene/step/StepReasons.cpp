// The reader's reasons in the runner's words. The reader names a syntax error by its line and
// its parser's token names, an entity defined twice by its number, and a missing entity by its
// own count of the entity that names it; the text tells the rest.
#include "StepReasons.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <vector>

namespace qovscene::step {
namespace {

// An instance of the text: its number and the lines of its "#N=" and of its ";" (0 when the
// text ends before it).
struct Written {
  int number = 0;
  std::size_t first = 0;
  std::size_t last = 0;
};

// One pass over the text, strings and comments skipped as the format reads them: each instance
// as it ends (or as the text ends within it), and each reference inside one's parameters.
void Follow(const std::string& iText, const std::function<void(const Written&)>& iInstance,
            const std::function<void(const Written&, int)>& iReference = {}) {
  std::size_t line = 1;
  int depth = 0;
  bool open = false;
  Written current;
  const auto number = [&](std::size_t& ioAt) {
    long long value = 0;
    while (ioAt < iText.size() && std::isdigit(static_cast<unsigned char>(iText[ioAt])) != 0) {
      value = value < 0x7FFFFFFF ? value * 10 + (iText[ioAt] - '0') : value;
      ++ioAt;
    }
    return static_cast<int>(value > 0x7FFFFFFF ? 0x7FFFFFFF : value);
  };
  for (std::size_t i = 0; i < iText.size(); ++i) {
    const char c = iText[i];
    if (c == '\n') {
      ++line;
    } else if (c == '\'') {
      for (++i; i < iText.size(); ++i) {
        if (iText[i] == '\n') ++line;
        if (iText[i] != '\'') continue;
        if (i + 1 < iText.size() && iText[i + 1] == '\'') {
          ++i;
          continue;
        }
        break;
      }
    } else if (c == '/' && i + 1 < iText.size() && iText[i + 1] == '*') {
      for (i += 2; i + 1 < iText.size() && !(iText[i] == '*' && iText[i + 1] == '/'); ++i)
        if (iText[i] == '\n') ++line;
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      depth = depth > 0 ? depth - 1 : 0;
    } else if (c == ';' && depth == 0 && open) {
      current.last = line;
      iInstance(current);
      open = false;
    } else if (c == '#') {
      std::size_t end = i + 1;
      const int entity = number(end);
      if (end == i + 1) continue;
      std::size_t equals = end;
      while (equals < iText.size() && (iText[equals] == ' ' || iText[equals] == '\t')) ++equals;
      if (depth == 0 && !open && equals < iText.size() && iText[equals] == '=') {
        current = {entity, line, 0};
        open = true;
      } else if (depth > 0 && open && iReference) {
        iReference(current, entity);
      }
      i = end - 1;
    }
  }
  if (open) iInstance(current);
}

// The words of the reader's parser for what it found or wanted, in the format's terms.
std::string TokenWords(const std::string& iToken) {
  static const std::pair<const char*, const char*> kWords[] = {{"end of file", "the text ends"},
                                                               {"STEP", "ISO-10303-21;"},
                                                               {"HEADER", "HEADER;"},
                                                               {"DATA", "DATA;"},
                                                               {"ENDSEC", "ENDSEC;"},
                                                               {"ENDSTEP", "END-ISO-10303-21;"},
                                                               {"SCOPE", "&SCOPE"},
                                                               {"ENDSCOPE", "ENDSCOPE"},
                                                               {"ENTITY", "an entity (#N=)"},
                                                               {"IDENT", "a reference (#N)"},
                                                               {"TYPE", "a keyword"},
                                                               {"QUID", "a value"},
                                                               {"TEXT", "a string"},
                                                               {"INTEGER", "an integer"},
                                                               {"FLOAT", "a real"},
                                                               {"ENUM", "an enumeration"},
                                                               {"HEXA", "a binary"},
                                                               {"NONDEF", "$"}};
  for (const auto& [token, words] : kWords)
    if (iToken == token) return words;
  return iToken;
}

// "A or B or C" in the format's terms.
std::string Alternatives(const std::string& iTokens) {
  std::string words;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = iTokens.find(" or ", from);
    words += TokenWords(iTokens.substr(from, at == std::string::npos ? at : at - from));
    if (at == std::string::npos) return words;
    words += " or ";
    from = at + 4;
  }
}

// "Undefined Parsing: Line N: Incorrect syntax: unexpected X[, expecting Y]". The reader's N is
// one more than the line of the text (a text of one line is its line 2), whatever the text's
// comments, strings and empty lines.
bool SyntaxError(const std::string& iSaid, const std::string& iText, std::string& oReason) {
  static constexpr char kLine[] = "Undefined Parsing: Line ";
  static constexpr char kUnexpected[] = ": Incorrect syntax: unexpected ";
  static constexpr char kExpecting[] = ", expecting ";
  if (iSaid.rfind(kLine, 0) != 0) return false;
  char* end = nullptr;
  const unsigned long said = std::strtoul(iSaid.c_str() + sizeof kLine - 1, &end, 10);
  const std::size_t line = said > 1 ? said - 1 : 1;
  const std::size_t unexpected = static_cast<std::size_t>(end - iSaid.c_str());
  if (said == 0 || iSaid.compare(unexpected, sizeof kUnexpected - 1, kUnexpected) != 0)
    return false;
  const std::size_t found = unexpected + sizeof kUnexpected - 1;
  const std::size_t expecting = iSaid.find(kExpecting, found);
  const std::string what =
      iSaid.substr(found, expecting == std::string::npos ? expecting : expecting - found);
  Written where;
  bool inside = false;
  Follow(iText, [&](const Written& iWritten) {
    if (iWritten.first > line) return;
    where = iWritten;
    inside = iWritten.last == 0 || iWritten.last >= line;
  });
  oReason = "a syntax error at line " + std::to_string(line);
  if (where.number > 0)
    oReason +=
        std::string(inside ? ", in entity #" : ", after entity #") + std::to_string(where.number);
  oReason += ": " + TokenWords(what);
  if (expecting != std::string::npos)
    oReason +=
        " where " + Alternatives(iSaid.substr(expecting + sizeof kExpecting - 1)) + " belongs";
  else
    oReason += what == "end of file" ? " too soon" : " out of place";
  return true;
}

// "Ident defined SEVERAL TIMES : #N".
bool DefinedTwice(const std::string& iSaid, const std::string& iText, std::string& oReason) {
  static constexpr char kTwice[] = "Ident defined SEVERAL TIMES : #";
  if (iSaid.rfind(kTwice, 0) != 0) return false;
  const int number = std::atoi(iSaid.c_str() + sizeof kTwice - 1);
  std::vector<std::size_t> lines;
  Follow(iText, [&](const Written& iWritten) {
    if (iWritten.number == number) lines.push_back(iWritten.first);
  });
  if (number <= 0 || lines.size() < 2) return false;
  oReason = "entity #" + std::to_string(number) + " is defined more than once (lines ";
  for (std::size_t i = 0; i < lines.size(); ++i)
    oReason += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
  oReason += ")";
  return true;
}

// "Unresolved Reference, Ent.Id.#-3 Param.n0 3 (Id.#999)": the reader's own count of the
// entity that names the missing one comes first; the text gives its number and line.
bool Unresolved(const std::string& iSaid, const std::string& iText, std::string& oReason) {
  static constexpr char kMissing[] = "(Id.#";
  const std::size_t at = iSaid.find(kMissing);
  if (iSaid.rfind("Unresolved Reference", 0) != 0 || at == std::string::npos) return false;
  const int missing = std::atoi(iSaid.c_str() + at + sizeof kMissing - 1);
  if (missing <= 0) return false;
  Written referrer;
  Follow(
      iText, [](const Written&) {},
      [&](const Written& iWritten, int iEntity) {
        if (referrer.number == 0 && iEntity == missing) referrer = iWritten;
      });
  oReason = referrer.number > 0
                ? "entity #" + std::to_string(referrer.number) + " (line " +
                      std::to_string(referrer.first) + ") names #" + std::to_string(missing) +
                      ", which the file does not hold"
                : "the file names #" + std::to_string(missing) + ", which it does not hold";
  return true;
}

}  // namespace

std::string ReaderReason(const std::string& iSaid, const std::string& iText) {
  static constexpr char kPrefix[] = "ERR StepFile : ";
  const std::string said = iSaid.rfind(kPrefix, 0) == 0 ? iSaid.substr(sizeof kPrefix - 1) : iSaid;
  std::string reason;
  if (SyntaxError(said, iText, reason) || DefinedTwice(said, iText, reason) ||
      Unresolved(said, iText, reason))
    return reason;
  return "the reader says: " + said;
}

}  // namespace qovscene::step
