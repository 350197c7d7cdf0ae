// Reading a scenario file: only a regular file or standard input, up to the limit; the text
// parsed as JSON by the library's own builder, with what it lets through refused (a key given
// twice, a number out of range, nesting far beyond a scenario's); then the format and the checks.
//
// The JSON library's exceptions stay in this file and in the format's: parsing errors are caught
// where the text is parsed, and every other problem is a Failure with the JSON path of the
// offending value, caught at the entry points.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "BuiltIn.h"
#include "ScenarioChecks.h"
#include "ScenarioFormat.h"
#include "ScenarioInput.h"
#include "text/Text.h"

namespace qovscene {

namespace {

using Json = nlohmann::json;

// JSON nesting beyond this is not a scenario (one needs seven levels).
constexpr std::size_t kMaxNesting = 32;

// Line and column (both from 1) of the character at a byte offset.
std::pair<std::size_t, std::size_t> LineAndColumn(const std::string& iText, std::size_t iOffset) {
  if (iOffset > iText.size()) iOffset = iText.size();
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < iOffset; ++i)
    if (iText[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return {line, iOffset - lineStart + 1};
}

// The library's message without its own prefix and position, its echo of the input cut short.
std::string ParseDetail(const std::string& iWhat) {
  std::string detail = iWhat;
  const std::size_t column = iWhat.find("column ");
  const std::size_t colon = column != std::string::npos ? iWhat.find(": ", column) : column;
  const std::size_t bracket = iWhat.find("] ");
  if (colon != std::string::npos)
    detail = iWhat.substr(colon + 2);
  else if (bracket != std::string::npos)
    detail = iWhat.substr(bracket + 2);
  const std::size_t read = detail.find("; last read: '");
  if (read != std::string::npos && detail.back() == '\'') {
    const std::size_t from = read + 14;
    detail = detail.substr(0, from) + Excerpt(detail.substr(from, detail.size() - from - 1)) + "'";
  }
  return Printable(Excerpt(detail, 160));
}

std::string Stem(const std::string& iPath) {
  std::string name = iPath.substr(iPath.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name;
}

// Builds the document through the library's own builder, and refuses what the library lets
// through: a key given twice in one object (which it would merge silently), a number too large
// for any field (with its place), and nesting far beyond a scenario's.
class StrictReader {
 public:
  using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
  explicit StrictReader(Json& oDocument) : m_Dom(oDocument, true) {}

  bool null() { return Scalar() && m_Dom.null(); }
  bool boolean(bool iValue) { return Scalar() && m_Dom.boolean(iValue); }
  bool number_integer(Json::number_integer_t iValue) {
    return Scalar() && m_Dom.number_integer(iValue);
  }
  bool number_unsigned(Json::number_unsigned_t iValue) {
    return Scalar() && m_Dom.number_unsigned(iValue);
  }
  bool number_float(Json::number_float_t iValue, const std::string& iText) {
    return Scalar() && m_Dom.number_float(iValue, iText);
  }
  bool string(std::string& iValue) { return Scalar() && m_Dom.string(iValue); }
  bool binary(Json::binary_t& iValue) { return Scalar() && m_Dom.binary(iValue); }
  bool start_object(std::size_t iSize) { return Open(true) && m_Dom.start_object(iSize); }
  bool key(std::string& iKey) {
    Frame& frame = m_Frames.back();
    if (!frame.keys.insert(iKey).second)
      return Stop(Path(m_Frames.size() - 1) + "/" + Token(iKey), "duplicate key " + Quoted(iKey));
    frame.key = iKey;
    return m_Dom.key(iKey);
  }
  bool end_object() { return Close() && m_Dom.end_object(); }
  bool start_array(std::size_t iSize) { return Open(false) && m_Dom.start_array(iSize); }
  bool end_array() { return Close() && m_Dom.end_array(); }
  bool parse_error(std::size_t iPosition, const std::string& iToken,
                   const nlohmann::detail::exception& iError) {
    if (iError.id == 406) return Stop(Path(), "number out of range: " + Excerpt(iToken));
    m_ParseError = true;
    m_Position = iPosition;
    m_Message = ParseDetail(iError.what());
    return false;
  }

  // Set when the text is not JSON: the byte position and the library's message.
  bool m_ParseError = false;
  std::size_t m_Position = 0;
  // Set when the JSON is refused: the place and the message.
  std::string m_Where;
  std::string m_Message;

 private:
  struct Frame {
    bool isObject;
    std::size_t index = 0;
    std::string key;
    std::unordered_set<std::string> keys;
  };

  // The path of the value being read, through the first iLevels frames (all by default).
  std::string Path(std::size_t iLevels = SIZE_MAX) const {
    std::string path;
    for (std::size_t f = 0; f < m_Frames.size() && f < iLevels; ++f) {
      const Frame& frame = m_Frames[f];
      path += frame.isObject ? "/" + Token(frame.key) : "/" + std::to_string(frame.index);
    }
    return path;
  }
  bool Stop(std::string iWhere, std::string iMessage) {
    m_Where = std::move(iWhere);
    m_Message = std::move(iMessage);
    return false;
  }
  // A value ends: the next one of an array has the next index.
  bool Scalar() {
    if (!m_Frames.empty() && !m_Frames.back().isObject) ++m_Frames.back().index;
    return true;
  }
  bool Open(bool iIsObject) {
    if (m_Frames.size() >= kMaxNesting)
      return Stop(Path(), "nested more than " + std::to_string(kMaxNesting) + " levels deep");
    m_Frames.push_back({iIsObject, 0, {}, {}});
    return true;
  }
  bool Close() {
    m_Frames.pop_back();
    return Scalar();
  }

  Dom m_Dom;
  std::vector<Frame> m_Frames;
};

// The whole of a file descriptor, up to the limit.
bool ReadAll(int iFd, std::size_t iSizeHint, std::string& oText, std::string& oProblem) {
  oText.reserve(std::min(iSizeHint, kMaxScenarioBytes) + 1);
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(iFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      oProblem = std::string("cannot read the file: ") + std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    if (oText.size() + static_cast<std::size_t>(got) > kMaxScenarioBytes) {
      oProblem = "larger than the limit of " + std::to_string(kMaxScenarioBytes >> 20) + " MiB";
      return false;
    }
    oText.append(buffer, static_cast<std::size_t>(got));
  }
}

bool ReadScenarioInput(const std::string& iPath, std::string& oText, std::string& oProblem) {
  if (iPath == "-") return ReadAll(STDIN_FILENO, 0, oText, oProblem);
  // Opened without blocking, so that a FIFO is refused rather than waited on.
  const int fd = open(iPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    oProblem = std::string("cannot read the file: ") + std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    oProblem = std::string("cannot read the file: ") + std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    ok = false;
    oProblem = "a directory, not a scenario file";
  } else if (!S_ISREG(info.st_mode)) {
    ok = false;
    oProblem =
        "not a regular file (a scenario is read from a regular file, or from standard "
        "input with -)";
  } else if (static_cast<unsigned long long>(info.st_size) > kMaxScenarioBytes) {
    ok = false;
    oProblem = "larger than the limit of " + std::to_string(kMaxScenarioBytes >> 20) + " MiB";
  } else {
    ok = ReadAll(fd, static_cast<std::size_t>(info.st_size), oText, oProblem);
  }
  close(fd);
  return ok;
}

// Parses the text and reads the scenario from it; false with oError set when it cannot.
bool ReadJson(const std::string& iText, const std::string& iSource, Json& oDocument,
              Scenario& ioScenario, std::string& oError) {
  StrictReader reader(oDocument);
  bool parsed = false;
  try {
    parsed = Json::sax_parse(iText, &reader);
  } catch (const Json::exception& error) {
    oError = Printable(iSource) + ": not JSON: " + ParseDetail(error.what());
    return false;
  }
  if (!parsed) {
    if (reader.m_ParseError) {
      // The library counts bytes from 1 and points at the last one it read.
      const std::size_t offset = reader.m_Position > 0 ? reader.m_Position - 1 : 0;
      const auto place = LineAndColumn(iText, offset);
      oError = Printable(iSource) + ":" + std::to_string(place.first) + ":" +
               std::to_string(place.second) + ": not JSON: " + reader.m_Message;
    } else {
      oError = Printable(iSource + ": at " +
                         (reader.m_Where.empty() ? "the top level" : reader.m_Where) + ": " +
                         reader.m_Message);
    }
    return false;
  }
  try {
    ReadDocument(oDocument, Stem(iSource), ioScenario);
  } catch (const Failure& failure) {
    oError =
        Printable(iSource + ": at " + (failure.where.empty() ? "the top level" : failure.where) +
                  ": " + failure.message);
    return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
bool LoadScenarioText(const std::string& iText, const std::string& iSource, Scenario& oScenario,
                      std::string& oError) {
  Scenario scenario;
  scenario.source = iSource;
  {
    // Taking a document apart needs memory of its own (the library does it without recursion):
    // when memory runs out while the document is built or read, it is left for the process's
    // end, which follows at once.
    std::unique_ptr<Json> held(new Json());
    try {
      if (!ReadJson(iText, iSource, *held, scenario, oError)) return false;
    } catch (const std::bad_alloc&) {
      static_cast<void>(held.release());  // left to the process's end, on purpose
      throw;
    }
  }  // the document is freed before the checks
  try {
    Check(scenario);
  } catch (const Failure& failure) {
    oError =
        Printable(iSource + ": at " + (failure.where.empty() ? "the top level" : failure.where) +
                  ": " + failure.message);
    return false;
  }
  oScenario = std::move(scenario);
  return true;
}

bool LoadScenarioFile(const std::string& iPath, Scenario& oScenario, std::string& oError) {
  const std::string source = iPath == "-" ? "standard input" : iPath;
  std::string text;
  std::string problem;
  if (!ReadScenarioInput(iPath, text, problem)) {
    oError = Printable(source) + ": " + problem;
    return false;
  }
  return LoadScenarioText(text, source, oScenario, oError);
}

bool LoadBuiltInScenario(Scenario& oScenario, std::string& oError) {
  return LoadScenarioText(BuiltInScenarioText(), "built-in", oScenario, oError);
}

}  // namespace qovscene
