// The tables of a run, read from the results document.
#include "Output.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace qovscene {

namespace {

// Width of a UTF-8 text in characters.
std::size_t Width(const std::string& iText) {
  std::size_t width = 0;
  for (unsigned char c : iText)
    if ((c & 0xC0) != 0x80) ++width;
  return width;
}

// Columns padded to their widest cell. The first column marks rows that hold a mismatch.
class Table {
 public:
  explicit Table(std::vector<std::string> iHeader) : m_Header(std::move(iHeader)) {}

  void Row(std::vector<std::string> iCells, bool iMismatch = false) {
    m_Rows.push_back({std::move(iCells), iMismatch});
  }

  void Write(std::ostream& oOut) const {
    if (m_Rows.empty()) {
      oOut << "    (none)\n";
      return;
    }
    std::vector<std::size_t> widths;
    for (const std::string& title : m_Header) widths.push_back(Width(title));
    for (const auto& row : m_Rows)
      for (std::size_t c = 0; c < row.first.size() && c < widths.size(); ++c)
        widths[c] = std::max(widths[c], Width(row.first[c]));
    Line(oOut, "  ", m_Header, widths);
    for (const auto& row : m_Rows) Line(oOut, row.second ? "! " : "  ", row.first, widths);
  }

 private:
  static void Line(std::ostream& oOut, const char* iMark, const std::vector<std::string>& iCells,
                   const std::vector<std::size_t>& iWidths) {
    std::string line = std::string("  ") + iMark;
    for (std::size_t c = 0; c < iCells.size(); ++c) {
      line += iCells[c];
      if (c + 1 < iCells.size()) line += std::string(iWidths[c] - Width(iCells[c]) + 2, ' ');
    }
    oOut << line << "\n";
  }

  std::vector<std::string> m_Header;
  std::vector<std::pair<std::vector<std::string>, bool>> m_Rows;
};

using Render = std::function<std::string(const Json&)>;

std::string Plain(const Json& iValue) {
  if (iValue.is_null()) return "-";
  if (iValue.is_string()) return iValue.get_ref<const std::string&>();
  return iValue.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string Code(const Json& iValue) {
  return iValue.is_number() && iValue.get<int>() == 0 ? "-" : Plain(iValue);
}

std::string Shown(const Json& iValue) {
  const std::string show = Plain(iValue["show"]);
  const std::string result = Plain(iValue["result"]);
  return result == "S_OK" ? show : result + ", " + show;
}

// The value produced, followed by the one expected when they differ.
std::string Cell(const Json& iPair, const Render& iRender, bool& ioMismatch) {
  const Json& expected = iPair["expected"];
  const Json& got = iPair["got"];
  if (expected == got) return iRender(got);
  ioMismatch = true;
  return iRender(got) + " (expected " + iRender(expected) + ")";
}

std::string Text(const Json& iValue) { return Plain(iValue); }

void Heading(std::ostream& oOut, const std::string& iTitle) { oOut << "\n" << iTitle << "\n"; }

void WriteSteps(std::ostream& oOut, const Json& iSteps, const char* iCall) {
  Table table({"representation", iCall});
  for (const Json& step : iSteps) {
    bool mismatch = false;
    const std::string result = Cell(step["result"], Plain, mismatch);
    table.Row({Text(step["representation"]), result}, mismatch);
  }
  table.Write(oOut);
}

}  // namespace

std::string SummaryLine(const Json& iResults) {
  const Json& summary = iResults["summary"];
  return "summary: " + Plain(summary["representations"]) + " representations enumerated, " +
         Plain(summary["sets"]) + " sets, " + Plain(summary["annotations"]) + " annotations, " +
         Plain(summary["properties"]) + " properties captured, " + Plain(summary["mismatches"]) +
         " mismatches, " + Plain(summary["failureReports"]) + " failure reports";
}

void WriteJson(const Json& iResults, std::ostream& oOut) {
  oOut << iResults.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

void WriteTables(const Json& iResults, std::ostream& oOut) {
  const Json& scenario = iResults["scenario"];
  oOut << "scenario " << Text(scenario["name"]) << " (" << Text(scenario["source"]) << "), context "
       << Text(scenario["context"]) << "\n";
  oOut << "module " << Text(iResults["module"]) << "\n";

  Heading(oOut, "Dictionary entries the module made at load");
  {
    Table table({"kind", "name", "late type", "interface", "framework"});
    for (const Json& entry : iResults["dictionary"])
      table.Row({Text(entry["kind"]), Text(entry["name"]), Text(entry["lateType"]),
                 Text(entry["interface"]), Text(entry["framework"])});
    table.Write(oOut);
  }

  Heading(oOut, "1. Enumeration of the context (QOV_KOR_DMU_SLIDE on)");
  {
    Table table({"#", "representation"});
    std::size_t position = 0;
    for (const Json& row : iResults["enumeration"]) {
      bool mismatch = false;
      const std::string cell = Cell(row, Plain, mismatch);
      table.Row({std::to_string(++position), cell}, mismatch);
    }
    table.Write(oOut);
  }

  Heading(oOut, "2. Capture of scene \"A\" through each representation's grabber");
  WriteSteps(oOut, iResults["capture"]["A"], "Grab");

  Heading(oOut, "3. Changes");
  {
    Table table({"change", "uuid", "alias"});
    for (const Json& change : iResults["changes"])
      table.Row({Text(change["change"]), Text(change["uuid"]), Text(change["alias"])});
    table.Write(oOut);
  }

  Heading(oOut, "4. Capture of scene \"B\"");
  WriteSteps(oOut, iResults["capture"]["B"], "Grab");

  Heading(oOut, "   Codes recorded (1 disabled, 2 shown, 3 hidden, - none)");
  {
    Table table({"representation", "set", "alias", "list", "uuid", "code in A", "code in B"});
    for (const Json& object : iResults["objects"]) {
      bool mismatch = false;
      const std::string codeA = Cell(object["codeA"], Code, mismatch);
      const std::string codeB = Cell(object["codeB"], Code, mismatch);
      table.Row({Text(object["representation"]), Text(object["set"]), Text(object["alias"]),
                 object["list"].is_null() ? "(set)" : Text(object["list"]), Text(object["uuid"]),
                 codeA, codeB},
                mismatch);
    }
    for (const Json& extra : iResults["unexpectedProperties"])
      table.Row({Text(extra["representation"]), "?", "?", "?", Text(extra["property"]),
                 extra["scene"] == "A" ? Plain(extra["code"]) + " (expected none)" : "",
                 extra["scene"] == "B" ? Plain(extra["code"]) + " (expected none)" : ""},
                true);
    table.Write(oOut);
  }

  Heading(oOut, "5. Apply of scene \"A\" through each representation's updater");
  WriteSteps(oOut, iResults["apply"]["results"], "Update");
  Heading(oOut, "   Set flags after the apply");
  {
    Table table({"representation", "set", "uuid", "enable", "visu"});
    for (const Json& set : iResults["apply"]["sets"]) {
      bool mismatch = false;
      const std::string enable = Cell(set["enable"], Plain, mismatch);
      const std::string visu = Cell(set["visu"], Plain, mismatch);
      table.Row({Text(set["representation"]), Text(set["set"]), Text(set["uuid"]), enable, visu},
                mismatch);
    }
    table.Write(oOut);
  }
  Heading(oOut, "   Notifications sent to the sets' owners");
  {
    Table table({"owner", "notifications"});
    for (const Json& row : iResults["apply"]["notifications"]) {
      bool mismatch = false;
      const std::string count = Cell(row["count"], Plain, mismatch);
      table.Row({Text(row["owner"]), count}, mismatch);
    }
    table.Write(oOut);
  }

  Heading(oOut, "6. Show attribute the display filter gives (0 shows, 1 hides)");
  {
    Table table({"representation", "set", "alias", "list", "under A", "under B"});
    for (const Json& object : iResults["objects"]) {
      bool mismatch = false;
      const std::string shownA = Cell(object["shownA"], Shown, mismatch);
      const std::string shownB = Cell(object["shownB"], Shown, mismatch);
      table.Row({Text(object["representation"]), Text(object["set"]), Text(object["alias"]),
                 object["list"].is_null() ? "(set)" : Text(object["list"]), shownA, shownB},
                mismatch);
    }
    table.Write(oOut);
  }

  const Json& reports = iResults["reports"];
  const std::size_t byDesign = iResults["reportsByDesign"].get<std::size_t>();
  Heading(oOut, "Failure reports: " + std::to_string(reports.size()) +
                    (byDesign == 0 ? std::string()
                                   : " (" + std::to_string(byDesign) +
                                         " due by design: a product child met on an " +
                                         "occurrence-way level)"));
  for (const Json& report : reports) {
    std::string text = Text(report["text"]);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    oOut << "  [" << Text(report["step"]) << "] " << text << "\n";
  }

  const Json& mismatches = iResults["mismatches"];
  Heading(oOut, "Mismatches: " + std::to_string(mismatches.size()));
  for (const Json& mismatch : mismatches) oOut << "  " << Text(mismatch) << "\n";

  const Json& references = iResults["references"];
  oOut << "\nreferences: "
       << (references["balanced"].get<bool>() ? "balanced, every object of the scenario destroyed"
                                              : "NOT balanced")
       << "\n";
  if (!references["balanced"].get<bool>()) oOut << Text(references["table"]);
  oOut << SummaryLine(iResults) << "\n";
}

}  // namespace qovscene
