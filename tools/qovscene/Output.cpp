// What the tables and the JSON document of a play write before and after its steps
// (PlayOutput.cpp), and the lines they share. Both stream row by row from the results, so a
// product of millions of annotations is written without a copy of it.
#include "Output.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "Text.h"
#include "Writers.h"

namespace qovscene {

// Writes what surrounds a play's steps, in two layouts: JSON through a JsonOut and tables on a
// stream. The JSON functions share one writer and depend on order: WriteJsonHead opens the root
// object and leaves it open, the caller adds its steps and its scenes through WriteScenes, and
// WriteJsonEnd closes the root. The tables need no such pairing, since their head and end keep
// nothing between them. Both ends read the same RunEnd, and the line functions at the bottom
// return text without a line break.
void WriteJsonHead(const RunInfo& iRun, const Scenario& iScenario, JsonOut& oJson) {
  oJson.BeginObject();
  oJson.Field("format", kResultsFormat);
  oJson.Key("scenario").BeginObject();
  oJson.Field("name", iScenario.name);
  oJson.Field("source", iScenario.source);
  // The first occurrence's label stands for the whole context, so the scenario must hold at least
  // one occurrence: front() on an empty vector is undefined.
  oJson.Field("context", iScenario.occurrences.front().label);
  oJson.EndObject();
  oJson.Field("module", iRun.module);
  oJson.Field("trace", iRun.trace);

  oJson.Key("dictionary").BeginArray();
  for (const qovsim::DictionaryEntry& entry : iRun.dictionary) {
    oJson.BeginObject();
    oJson.Field("kind", entry.kind);
    oJson.Field("name", entry.name);
    oJson.Field("lateType", entry.lateType);
    oJson.Field("interface", entry.interfaceName);
    oJson.Field("framework", entry.framework);
    oJson.EndObject();
  }
  oJson.EndArray();
}

// Adds one key to the object the caller has open. The UUIDs are pointers the scenes do not own, so
// the strings behind them must still exist here.
void WriteScenes(const std::vector<SceneShown>& iScenes, JsonOut& oJson) {
  oJson.Key("scenes").BeginArray();
  for (const SceneShown& scene : iScenes) {
    oJson.BeginObject();
    oJson.Field("name", scene.name);
    oJson.Key("shown").BeginArray();
    for (const std::string* uuid : scene.shown) oJson.Value(*uuid);
    oJson.EndArray();
    oJson.Key("hidden").BeginArray();
    for (const std::string* uuid : scene.hidden) oJson.Value(*uuid);
    oJson.EndArray();
    oJson.EndObject();
  }
  oJson.EndArray();
}

void WriteJsonEnd(const RunEnd& iEnd, JsonOut& oJson) {
  oJson.Key("violations").BeginArray();
  for (const std::string& violation : iEnd.violations) oJson.Value(violation);
  oJson.EndArray();

  oJson.Key("faults").BeginArray();
  for (std::size_t f = 0; f < iEnd.run.faults.size(); ++f) {
    oJson.BeginObject();
    oJson.Field("fault", iEnd.run.faults[f]);
    // faultFired may be shorter than the list of faults; with 3 faults and 2 flags the third
    // counts as not fired. The size test has to come first, as it guards the index.
    oJson.Field("fired", f < iEnd.faultFired.size() && iEnd.faultFired[f]);
    oJson.EndObject();
  }
  oJson.EndArray();

  oJson.Key("reports").BeginArray();
  for (std::size_t i = 0; i < iEnd.run.reports.size(); ++i) {
    const qovsim::Report& report = iEnd.run.reports[i];
    oJson.BeginObject();
    oJson.Field("step", iEnd.reportStep(i));
    oJson.Field("sink", report.abend ? "abend" : "error");
    oJson.Field("kind", report.kind);
    oJson.Field("message", report.message);
    oJson.Field("file", report.file);
    oJson.Field("line", report.line);
    oJson.Field("text", report.raw);
    oJson.EndObject();
  }
  oJson.EndArray();
  oJson.Key("mismatches").BeginArray();
  for (const std::string& mismatch : iEnd.mismatches) oJson.Value(mismatch);
  oJson.EndArray();

  const Summary& summary = iEnd.summary;
  oJson.Key("summary").BeginObject();
  oJson.Field("representations", summary.representations);
  oJson.Field("sets", summary.sets);
  oJson.Field("annotations", summary.annotations);
  oJson.Field("properties", summary.properties);
  oJson.Field("mismatches", summary.mismatches);
  oJson.Field("failureReports", summary.failureReports);
  oJson.EndObject();
  // The EndObject before this one closes the summary; this one closes the root that WriteJsonHead
  // opened, so no key can follow.
  oJson.EndObject();
}

void WriteTablesHead(const RunInfo& iRun, const Scenario& iScenario, std::ostream& oOut) {
  oOut << "scenario " << Printable(iScenario.name) << " (" << Printable(iScenario.source)
       << "), context " << Printable(iScenario.occurrences.front().label) << "\n";
  oOut << "module " << Printable(iRun.module) << "\n";

  Heading(oOut, "Dictionary entries the module made at load");
  const auto& dictionary = iRun.dictionary;
  WriteTable(
      oOut, {"kind", "name", "late type", "interface", "framework"}, dictionary.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
        const qovsim::DictionaryEntry& entry = dictionary[iRow];
        oCells = {entry.kind, entry.name, entry.lateType, entry.interfaceName, entry.framework};
      });
}

void WriteTablesEnd(const RunEnd& iEnd, std::ostream& oOut) {
  // The table is left out when no fault was asked for, while the JSON keeps an empty array.
  if (!iEnd.run.faults.empty()) {
    Heading(oOut, "Faults asked for");
    WriteTable(oOut, {"fault", "fired"}, iEnd.run.faults.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const bool fired = iRow < iEnd.faultFired.size() && iEnd.faultFired[iRow];
                 // A fault that was asked for and did not fire marks its row as a mismatch.
                 oMismatch = !fired;
                 oCells = {Printable(iEnd.run.faults[iRow]), fired ? "yes" : "never"};
               });
  }

  const auto& reports = iEnd.run.reports;
  Heading(oOut, "Failure reports: " + std::to_string(reports.size()));
  for (std::size_t i = 0; i < reports.size(); ++i) {
    // A copy, because the trailing line breaks are cut from it; the one break written after the
    // report then ends it.
    std::string text = reports[i].raw;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // A report's own line breaks are kept; any other control character is escaped.
    std::string shown;
    // Escapes the text line by line. For "ab\ncd" (size 5) the pieces are 0 to 2 and 3 to 5, then
    // from is 6 and the loop ends. The test is <= so that an empty text still makes one pass, and
    // min turns a failed find into the end of the text.
    for (std::size_t from = 0; from <= text.size();) {
      const std::size_t end = std::min(text.find('\n', from), text.size());
      shown += (from == 0 ? "" : "\n") + Printable(text.substr(from, end - from));
      from = end + 1;
    }
    oOut << "  [" << iEnd.reportStep(i) << "] " << shown << "\n";
  }

  Heading(oOut, "Mismatches: " + std::to_string(iEnd.mismatches.size()));
  for (const std::string& mismatch : iEnd.mismatches) oOut << "  " << Printable(mismatch) << "\n";

  oOut << "\n" << ReferencesLine(iEnd.balanced) << "\n";
  // The ledger's table goes out as it is, and only when there is an imbalance to explain.
  if (!iEnd.balanced) oOut << iEnd.ledgerTable;
  oOut << ContractLine(iEnd.violations.size()) << "\n";
  oOut << SummaryLine(iEnd.summary) << "\n";
}

std::string ReferencesLine(bool iBalanced) {
  // The std::string is needed: two character pointers cannot be added.
  return std::string("references: ") +
         (iBalanced ? "balanced, every object of the scenario destroyed" : "NOT balanced");
}

std::string ContractLine(std::size_t iViolations) {
  return "contract: " + (iViolations == 0 ? std::string("kept, no violation recorded")
                                          : std::to_string(iViolations) +
                                                " violations (listed under the mismatches)");
}

// The mismatches and failure reports here are the counts held in the Summary, not the sizes of the
// lists in RunEnd.
std::string SummaryLine(const Summary& iSummary) {
  return "summary: " + std::to_string(iSummary.representations) + " representations enumerated, " +
         std::to_string(iSummary.sets) + " sets, " + std::to_string(iSummary.annotations) +
         " annotations, " + std::to_string(iSummary.properties) + " properties captured, " +
         std::to_string(iSummary.mismatches) + " mismatches, " +
         std::to_string(iSummary.failureReports) + " failure reports";
}

}  // namespace qovscene
