// The tables and the JSON document of a run. Both stream row by row from the results, so a
// product of millions of annotations is written without a copy of it.
#include "Output.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "Text.h"

namespace qovscene {

namespace {

// ---------------------------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------------------------
// Width of a UTF-8 text in characters.
std::size_t Width(const std::string& iText) {
  std::size_t width = 0;
  for (unsigned char c : iText)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

// Gives the cells of row iRow (already printable) and whether it holds a mismatch.
using RowSource =
    std::function<void(std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch)>;

// Columns padded to their widest cell; the rows are made twice (once for the widths), so that
// none is kept. The first column marks rows that hold a mismatch.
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
      if (c + 1 < iCells.size()) line.append(widths[c] - Width(iCells[c]) + 2, ' ');
    }
    line += '\n';
    oOut << line;
  };
  write("  ", iHeader);
  for (std::size_t r = 0; r < iRows; ++r) {
    cells.clear();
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

// The value given, followed by the one due when they differ.
template <class T, class Render>
std::string Cell(const T& iExpected, const T& iGot, Render iRender, bool& ioMismatch) {
  if (iExpected == iGot) return iRender(iGot);
  ioMismatch = true;
  return iRender(iGot) + " (expected " + iRender(iExpected) + ")";
}

std::string AliasCell(const Named& iNamed) {
  return iNamed.HasAlias() ? Printable(iNamed.Alias()) : "(none)";
}

void Heading(std::ostream& oOut, const std::string& iTitle) { oOut << "\n" << iTitle << "\n"; }

void WriteSteps(std::ostream& oOut, const std::vector<Observed::Step>& iSteps, const char* iCall) {
  WriteTable(oOut, {"representation", iCall}, iSteps.size(),
             [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
               const Observed::Step& step = iSteps[iRow];
               oCells.push_back(Printable(step.object));
               oCells.push_back(Cell<HRESULT>(S_OK, step.result, ResultName, oMismatch));
             });
}

std::string ListCell(const ObjectId& iId) {
  return iId.IsSet() ? "(set)" : std::string(1, ListName(iId.list));
}

// ---------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------
// A streaming writer: two-space indentation, commas and keys placed by the nesting.
class JsonOut {
 public:
  explicit JsonOut(std::ostream& oOut) : m_Out(oOut) {}

  JsonOut& Key(const char* iKey) {
    Separate();
    String(iKey);
    m_Out << ": ";
    m_AfterKey = true;
    return *this;
  }
  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  void Value(const std::string& iText) {
    Separate();
    String(iText);
  }
  void Value(const char* iText) { Value(std::string(iText)); }
  void Value(long long iNumber) {
    Separate();
    m_Out << iNumber;
  }
  void Value(int iNumber) { Value(static_cast<long long>(iNumber)); }
  void Value(std::size_t iNumber) { Value(static_cast<long long>(iNumber)); }
  void Value(bool iFlag) {
    Separate();
    m_Out << (iFlag ? "true" : "false");
  }
  void Null() {
    Separate();
    m_Out << "null";
  }
  template <class T>
  void Field(const char* iKey, const T& iValue) {
    Key(iKey).Value(iValue);
  }
  void NullField(const char* iKey) { Key(iKey).Null(); }

 private:
  void Separate() {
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
  void Open(char iBracket) {
    Separate();
    m_Out << iBracket;
    m_First.push_back(true);
  }
  void Close(char iBracket) {
    const bool empty = m_First.back();
    m_First.pop_back();
    if (!empty) Indent();
    m_Out << iBracket;
  }
  void Indent() {
    m_Out << '\n';
    for (std::size_t i = 0; i < m_First.size(); ++i) m_Out << "  ";
  }
  // Quoted, with the escapes JSON needs; bytes that are not UTF-8 become U+FFFD.
  void String(const std::string& iText) {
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
      } else {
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

  std::ostream& m_Out;
  std::vector<bool> m_First;
  bool m_AfterKey = false;
};

template <class T>
void PairOfInt(JsonOut& oJson, const char* iKey, T iExpected, T iGot) {
  oJson.Key(iKey).BeginObject();
  oJson.Field("expected", static_cast<long long>(iExpected));
  oJson.Field("got", static_cast<long long>(iGot));
  oJson.EndObject();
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

void PairOfShown(JsonOut& oJson, const char* iKey, const Shown& iExpected, const Shown& iGot) {
  oJson.Key(iKey).BeginObject();
  ShownValue(oJson, "expected", iExpected);
  ShownValue(oJson, "got", iGot);
  oJson.EndObject();
}

void StepsJson(JsonOut& oJson, const std::vector<Observed::Step>& iSteps) {
  oJson.BeginArray();
  for (const Observed::Step& step : iSteps) {
    oJson.BeginObject();
    oJson.Field("representation", step.object);
    oJson.Key("result").BeginObject();
    oJson.Field("expected", "S_OK");
    oJson.Field("got", ResultName(step.result));
    oJson.EndObject();
    oJson.EndObject();
  }
  oJson.EndArray();
}

void AliasField(JsonOut& oJson, const char* iKey, const Named& iNamed) {
  if (iNamed.HasAlias())
    oJson.Field(iKey, iNamed.Alias());
  else
    oJson.NullField(iKey);
}

}  // namespace

std::string SummaryLine(const Summary& iSummary) {
  return "summary: " + std::to_string(iSummary.representations) + " representations enumerated, " +
         std::to_string(iSummary.sets) + " sets, " + std::to_string(iSummary.annotations) +
         " annotations, " + std::to_string(iSummary.properties) + " properties captured, " +
         std::to_string(iSummary.mismatches) + " mismatches, " +
         std::to_string(iSummary.failureReports) + " failure reports";
}

void WriteJson(const Results& iResults, std::ostream& oOut) {
  const Scenario& scenario = iResults.scenario;
  const Expected& expected = iResults.expected;
  const Observed& observed = iResults.observed;
  JsonOut json(oOut);
  json.BeginObject();
  json.Field("format", kResultsFormat);
  json.Key("scenario").BeginObject();
  json.Field("name", scenario.name);
  json.Field("source", scenario.source);
  json.Field("context", scenario.occurrences.front().label);
  json.EndObject();
  json.Field("module", iResults.run.module);
  json.Field("trace", iResults.run.trace);

  json.Key("dictionary").BeginArray();
  for (const qovsim::DictionaryEntry& entry : iResults.run.dictionary) {
    json.BeginObject();
    json.Field("kind", entry.kind);
    json.Field("name", entry.name);
    json.Field("lateType", entry.lateType);
    json.Field("interface", entry.interfaceName);
    json.Field("framework", entry.framework);
    json.EndObject();
  }
  json.EndArray();

  json.Key("enumeration").BeginArray();
  for (std::size_t i = 0; i < iResults.EnumerationRows(); ++i) {
    json.BeginObject();
    const std::string* due = iResults.DueAt(i);
    const std::string* given = iResults.GivenAt(i);
    if (due != nullptr)
      json.Field("expected", *due);
    else
      json.NullField("expected");
    if (given != nullptr)
      json.Field("got", *given);
    else
      json.NullField("got");
    json.EndObject();
  }
  json.EndArray();

  json.Key("capture").BeginObject();
  json.Key("A");
  StepsJson(json, observed.captureA);
  json.Key("B");
  StepsJson(json, observed.captureB);
  json.EndObject();

  json.Key("changes").BeginArray();
  for (std::size_t c = 0; c < scenario.changes.size(); ++c) {
    json.BeginObject();
    json.Field("change", ChangeName(scenario.changes[c].kind));
    json.Field("uuid", scenario.changes[c].uuid);
    AliasField(json, "alias", NamedOf(scenario, iResults.objects[iResults.changeTargets[c]]));
    json.EndObject();
  }
  json.EndArray();

  json.Key("objects").BeginArray();
  for (std::size_t i = 0; i < iResults.objects.size(); ++i) {
    const ObjectId& id = iResults.objects[i];
    const Named& named = NamedOf(scenario, id);
    json.BeginObject();
    json.Field("representation", scenario.representations[id.rep].name);
    AliasField(json, "set", SetOf(scenario, id));
    AliasField(json, "alias", named);
    json.Field("uuid", named.uuid);
    json.Field("kind", id.IsSet() ? "set" : "annotation");
    if (id.IsSet())
      json.NullField("list");
    else
      json.Field("list", std::string(1, ListName(id.list)));
    PairOfInt(json, "codeA", expected.codeA[i], observed.codeA[i]);
    PairOfInt(json, "codeB", expected.codeB[i], observed.codeB[i]);
    PairOfShown(json, "shownA", expected.shownA[i], observed.shownA[i]);
    PairOfShown(json, "shownB", expected.shownB[i], observed.shownB[i]);
    json.EndObject();
  }
  json.EndArray();

  json.Key("unexpectedProperties").BeginArray();
  for (const Observed::Stray& stray : observed.strays) {
    json.BeginObject();
    json.Field("scene", std::string(1, stray.scene));
    json.Field("representation", scenario.representations[stray.rep].name);
    json.Field("property", stray.property);
    json.Field("code", static_cast<int>(stray.code));
    json.EndObject();
  }
  json.EndArray();

  json.Key("apply").BeginObject();
  json.Key("results");
  StepsJson(json, observed.apply);
  json.Key("sets").BeginArray();
  for (std::size_t i = 0; i < iResults.objects.size(); ++i) {
    const ObjectId& id = iResults.objects[i];
    if (!id.IsSet()) continue;
    const Set& set = SetOf(scenario, id);
    json.BeginObject();
    json.Field("representation", scenario.representations[id.rep].name);
    AliasField(json, "set", set);
    json.Field("uuid", set.uuid);
    PairOfInt(json, "enable", expected.enableAfter[i], observed.enableAfter[i]);
    PairOfInt(json, "visu", expected.visuAfter[i], observed.visuAfter[i]);
    json.EndObject();
  }
  json.EndArray();
  json.Key("notifications").BeginArray();
  {
    std::vector<std::string> owners;
    for (const auto& entry : expected.notifications) owners.push_back(entry.first);
    for (const auto& entry : observed.notifications) owners.push_back(entry.first);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (const std::string& owner : owners) {
      auto want = expected.notifications.find(owner);
      auto got = observed.notifications.find(owner);
      json.BeginObject();
      json.Field("owner", owner);
      PairOfInt(json, "count", want != expected.notifications.end() ? want->second : 0,
                got != observed.notifications.end() ? got->second : 0);
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();

  json.Key("references").BeginObject();
  json.Field("balanced", observed.balanced);
  json.Field("table", observed.ledgerTable);
  json.EndObject();

  json.Key("violations").BeginArray();
  for (const std::string& violation : observed.violations) json.Value(violation);
  json.EndArray();

  json.Key("faults").BeginArray();
  for (std::size_t f = 0; f < iResults.run.faults.size(); ++f) {
    json.BeginObject();
    json.Field("fault", iResults.run.faults[f]);
    json.Field("fired", f < observed.faultFired.size() && observed.faultFired[f]);
    json.EndObject();
  }
  json.EndArray();

  json.Key("reports").BeginArray();
  for (std::size_t i = 0; i < iResults.run.reports.size(); ++i) {
    const qovsim::Report& report = iResults.run.reports[i];
    json.BeginObject();
    json.Field("step", iResults.reportSteps[i]);
    json.Field("sink", report.abend ? "abend" : "error");
    json.Field("kind", report.kind);
    json.Field("message", report.message);
    json.Field("file", report.file);
    json.Field("line", report.line);
    json.Field("text", report.raw);
    json.EndObject();
  }
  json.EndArray();
  json.Field("reportsByDesign", expected.reportsByDesign);
  json.Key("mismatches").BeginArray();
  for (const std::string& mismatch : iResults.mismatches) json.Value(mismatch);
  json.EndArray();

  const Summary& summary = iResults.summary;
  json.Key("summary").BeginObject();
  json.Field("representations", summary.representations);
  json.Field("sets", summary.sets);
  json.Field("annotations", summary.annotations);
  json.Field("properties", summary.properties);
  json.Field("mismatches", summary.mismatches);
  json.Field("failureReports", summary.failureReports);
  json.EndObject();
  json.EndObject();
  oOut << "\n";
}

void WriteTables(const Results& iResults, std::ostream& oOut) {
  const Scenario& scenario = iResults.scenario;
  const Expected& expected = iResults.expected;
  const Observed& observed = iResults.observed;
  const std::vector<ObjectId>& objects = iResults.objects;
  oOut << "scenario " << Printable(scenario.name) << " (" << Printable(scenario.source)
       << "), context " << Printable(scenario.occurrences.front().label) << "\n";
  oOut << "module " << Printable(iResults.run.module) << "\n";

  Heading(oOut, "Dictionary entries the module made at load");
  const auto& dictionary = iResults.run.dictionary;
  WriteTable(
      oOut, {"kind", "name", "late type", "interface", "framework"}, dictionary.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
        const qovsim::DictionaryEntry& entry = dictionary[iRow];
        oCells = {entry.kind, entry.name, entry.lateType, entry.interfaceName, entry.framework};
      });

  Heading(oOut, "1. Enumeration of the context (QOV_KOR_DMU_SLIDE on)");
  WriteTable(oOut, {"#", "representation"}, iResults.EnumerationRows(),
             [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
               const std::string* due = iResults.DueAt(iRow);
               const std::string* given = iResults.GivenAt(iRow);
               const std::string dueText = due != nullptr ? Printable(*due) : "-";
               const std::string givenText = given != nullptr ? Printable(*given) : "-";
               oCells.push_back(std::to_string(iRow + 1));
               oCells.push_back(Cell(
                   dueText, givenText, [](const std::string& iText) { return iText; }, oMismatch));
             });

  Heading(oOut, "2. Capture of scene \"A\" through each representation's grabber");
  WriteSteps(oOut, observed.captureA, "Grab");

  Heading(oOut, "3. Changes");
  WriteTable(
      oOut, {"change", "uuid", "alias"}, scenario.changes.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
        const Change& change = scenario.changes[iRow];
        oCells.push_back(ChangeName(change.kind));
        oCells.push_back(Printable(change.uuid));
        oCells.push_back(AliasCell(NamedOf(scenario, objects[iResults.changeTargets[iRow]])));
      });

  Heading(oOut, "4. Capture of scene \"B\"");
  WriteSteps(oOut, observed.captureB, "Grab");

  Heading(oOut, "   Codes recorded (1 disabled, 2 shown, 3 hidden, - none)");
  WriteTable(
      oOut, {"representation", "set", "alias", "list", "uuid", "code in A", "code in B"},
      objects.size() + observed.strays.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
        if (iRow >= objects.size()) {
          const Observed::Stray& stray = observed.strays[iRow - objects.size()];
          const std::string code = std::to_string(stray.code) + " (expected none)";
          oCells = {Printable(scenario.representations[stray.rep].name),
                    "?",
                    "?",
                    "?",
                    Printable(stray.property),
                    stray.scene == 'A' ? code : "",
                    stray.scene == 'B' ? code : ""};
          oMismatch = true;
          return;
        }
        const ObjectId& id = objects[iRow];
        const Named& named = NamedOf(scenario, id);
        oCells.push_back(Printable(scenario.representations[id.rep].name));
        oCells.push_back(AliasCell(SetOf(scenario, id)));
        oCells.push_back(AliasCell(named));
        oCells.push_back(ListCell(id));
        oCells.push_back(Printable(named.uuid));
        oCells.push_back(Cell<int>(expected.codeA[iRow], observed.codeA[iRow], Code, oMismatch));
        oCells.push_back(Cell<int>(expected.codeB[iRow], observed.codeB[iRow], Code, oMismatch));
      });

  Heading(oOut, "5. Apply of scene \"A\" through each representation's updater");
  WriteSteps(oOut, observed.apply, "Update");
  Heading(oOut, "   Set flags after the apply");
  {
    std::vector<std::size_t> sets;
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (objects[i].IsSet()) sets.push_back(i);
    auto number = [](int iValue) { return std::to_string(iValue); };
    WriteTable(oOut, {"representation", "set", "uuid", "enable", "visu"}, sets.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const std::size_t i = sets[iRow];
                 const Set& set = SetOf(scenario, objects[i]);
                 oCells.push_back(Printable(scenario.representations[objects[i].rep].name));
                 oCells.push_back(AliasCell(set));
                 oCells.push_back(Printable(set.uuid));
                 oCells.push_back(Cell<int>(expected.enableAfter[i], observed.enableAfter[i],
                                            number, oMismatch));
                 oCells.push_back(
                     Cell<int>(expected.visuAfter[i], observed.visuAfter[i], number, oMismatch));
               });
  }
  Heading(oOut, "   Notifications sent to the sets' owners");
  {
    std::vector<std::string> owners;
    for (const auto& entry : expected.notifications) owners.push_back(entry.first);
    for (const auto& entry : observed.notifications) owners.push_back(entry.first);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    auto number = [](int iValue) { return std::to_string(iValue); };
    WriteTable(oOut, {"owner", "notifications"}, owners.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 auto want = expected.notifications.find(owners[iRow]);
                 auto got = observed.notifications.find(owners[iRow]);
                 oCells.push_back(Printable(owners[iRow]));
                 oCells.push_back(Cell<int>(want != expected.notifications.end() ? want->second : 0,
                                            got != observed.notifications.end() ? got->second : 0,
                                            number, oMismatch));
               });
  }

  Heading(oOut, "6. Show attribute the display filter gives (0 shows, 1 hides)");
  WriteTable(
      oOut, {"representation", "set", "alias", "list", "under A", "under B"}, objects.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
        const ObjectId& id = objects[iRow];
        oCells.push_back(Printable(scenario.representations[id.rep].name));
        oCells.push_back(AliasCell(SetOf(scenario, id)));
        oCells.push_back(AliasCell(NamedOf(scenario, id)));
        oCells.push_back(ListCell(id));
        oCells.push_back(Cell(expected.shownA[iRow], observed.shownA[iRow], ShownCell, oMismatch));
        oCells.push_back(Cell(expected.shownB[iRow], observed.shownB[iRow], ShownCell, oMismatch));
      });

  if (!iResults.run.faults.empty()) {
    Heading(oOut, "Faults asked for");
    WriteTable(oOut, {"fault", "fired"}, iResults.run.faults.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const bool fired = iRow < observed.faultFired.size() && observed.faultFired[iRow];
                 oMismatch = !fired;
                 oCells = {Printable(iResults.run.faults[iRow]), fired ? "yes" : "never"};
               });
  }

  const auto& reports = iResults.run.reports;
  const std::size_t byDesign = expected.reportsByDesign;
  Heading(oOut, "Failure reports: " + std::to_string(reports.size()) +
                    (byDesign == 0 ? std::string()
                                   : " (" + std::to_string(byDesign) +
                                         " due by design: a product child met on an " +
                                         "occurrence-way level)"));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    std::string text = reports[i].raw;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // A report's own line breaks are kept; any other control character is escaped.
    std::string shown;
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      shown += (from == 0 ? "" : "\n") + Printable(text.substr(from, end - from));
      from = end + 1;
    }
    oOut << "  [" << iResults.reportSteps[i] << "] " << shown << "\n";
  }

  Heading(oOut, "Mismatches: " + std::to_string(iResults.mismatches.size()));
  for (const std::string& mismatch : iResults.mismatches)
    oOut << "  " << Printable(mismatch) << "\n";

  oOut << "\nreferences: "
       << (observed.balanced ? "balanced, every object of the scenario destroyed" : "NOT balanced")
       << "\n";
  if (!observed.balanced) oOut << observed.ledgerTable;
  oOut << "contract: "
       << (observed.violations.empty() ? "kept, no violation recorded"
                                       : std::to_string(observed.violations.size()) +
                                             " violations (listed under the mismatches)")
       << "\n";
  oOut << SummaryLine(iResults.summary) << "\n";
}

}  // namespace qovscene
