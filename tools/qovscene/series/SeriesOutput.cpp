/*
 * Turns what the children gave into statuses, figures and a total, and writes them as aligned
 * lines or as one JSON document. The order matters: ReadFigures decides whether a file has a
 * document, StatusOf needs that answer, and TotalOf uses the status as an index. The finished
 * outcomes and total then go to WriteLines or WriteSeriesJson, while the index page shares
 * StatusText, SecondsText and TotalLine, so that both show the same words.
 */
#include "SeriesOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Child.h"
#include "output/Json.h"
#include "output/Writers.h"
#include "text/Text.h"

namespace qovscene::series {

namespace {

using Json = nlohmann::ordered_json;

// A count of a document's summary, when it is one.
bool Count(const Json& iSummary, const char* iKey, std::size_t& oCount) {
  const auto found = iSummary.find(iKey);
  // 12 passes; -1, 1.5 and "12" in quotes do not, and oCount then keeps its value.
  if (found == iSummary.end() || !found->is_number_unsigned()) return false;
  oCount = found->get<std::size_t>();
  return true;
}

// Times in the JSON document to the millisecond.
double Milliseconds(double iSeconds) { return std::round(iSeconds * 1000) / 1000; }

// A JSON text as nlohmann writes it (two spaces a level; bytes that are not UTF-8 in a file's
// name replaced), each line after the first indented by iIndent, to nest it in the document.
std::string Nested(const Json& iValue, const std::string& iIndent) {
  // A file's name may hold any bytes, and nlohmann's default handler would throw on invalid UTF-8
  // in the middle of the output.
  const std::string text = iValue.dump(2, ' ', false, Json::error_handler_t::replace);
  std::string nested;
  nested.reserve(text.size());
  for (const char c : text) {
    nested += c;
    // A string never holds a raw line break: each one is the writer's own.
    if (c == '\n') nested += iIndent;
  }
  return nested;
}

// Each key is present for every file: a default Json() is null and stands for what does not apply,
// such as the signal of a child that exited.
Json FileJson(const FileOutcome& iOutcome) {
  Json file = Json::object();
  file["file"] = iOutcome.file;
  file["report"] = iOutcome.reportWritten ? Json(iOutcome.report) : Json();
  file["status"] = iOutcome.status;
  file["exitCode"] = iOutcome.exitCode >= 0 ? Json(iOutcome.exitCode) : Json();
  file["signal"] = iOutcome.signal != 0 ? Json(SignalName(iOutcome.signal)) : Json();
  file["timedOut"] = iOutcome.timedOut;
  file["seconds"] = Milliseconds(iOutcome.seconds);
  // Parsed a second time, as ReadFigures kept only the counts. Series::End stores the text only
  // when JSON output was asked for. With exceptions off, bad text gives a discarded value, made
  // null on the next line.
  file["document"] = iOutcome.hasDocument ? Json::parse(iOutcome.document, nullptr, false) : Json();
  if (file["document"].is_discarded()) file["document"] = Json();
  return file;
}

Json TotalJson(const Total& iTotal) {
  Json total = Json::object();
  total["files"] = iTotal.files;
  // Every element is a pair that begins with a string, so nlohmann builds an object from this list
  // and not an array.
  total["filesByStatus"] = {
      {"0", iTotal.byStatus[0]}, {"1", iTotal.byStatus[1]}, {"2", iTotal.byStatus[2]}};
  total["scenes"] = iTotal.figures.scenes;
  total["annotations"] = iTotal.figures.annotations;
  total["mismatches"] = iTotal.figures.mismatches;
  total["failureReports"] = iTotal.figures.failureReports;
  total["status"] = iTotal.status;
  total["seconds"] = Milliseconds(iTotal.seconds);
  return total;
}

std::string Padded(const std::string& iText, std::size_t iWidth, bool iRight) {
  const std::size_t width = Width(iText);
  // The sizes are unsigned: without the test, a text wider than iWidth would wrap round to a huge
  // padding.
  const std::string padding(iWidth > width ? iWidth - width : 0, ' ');
  return iRight ? padding + iText : iText + padding;
}

}  // namespace

// The result stays within 0 to 2, which TotalOf relies on for its index. Exit code 1 with a
// document gives 1, 0 without a document gives 2, and 5 gives 2.
int StatusOf(const FileOutcome& iOutcome) {
  if (iOutcome.timedOut || iOutcome.signal != 0 || iOutcome.exitCode < 0) return 2;
  if (iOutcome.exitCode >= 2) return 2;
  return iOutcome.hasDocument ? iOutcome.exitCode : 2;
}

// On false, oFigures may be partly filled, since the counts are read one after another; the
// callers that show or add figures therefore check hasDocument first.
bool ReadFigures(const std::string& iDocument, Figures& oFigures) {
  // With exceptions off, text that is not JSON gives a discarded value, which is not an object and
  // fails the next test.
  const Json document = Json::parse(iDocument, nullptr, false);
  if (!document.is_object()) return false;
  const auto scenes = document.find("scenes");
  const auto summary = document.find("summary");
  if (scenes == document.end() || !scenes->is_array()) return false;
  if (summary == document.end() || !summary->is_object()) return false;
  oFigures.scenes = scenes->size();
  return Count(*summary, "annotations", oFigures.annotations) &&
         Count(*summary, "mismatches", oFigures.mismatches) &&
         Count(*summary, "failureReports", oFigures.failureReports);
}

// Follows the cases of StatusOf, adding the reason where the child's own code does not tell it:
// exit code 3 gives "2, exited with 3", but exit code 2 gives a plain "2" from the last line.
std::string StatusText(const FileOutcome& iOutcome, unsigned iTimeout) {
  if (iOutcome.timedOut) return "2, gave no answer in " + std::to_string(iTimeout) + " s";
  if (iOutcome.signal != 0) return "2, crashed (" + SignalName(iOutcome.signal) + ")";
  if (iOutcome.exitCode > 2) return "2, exited with " + std::to_string(iOutcome.exitCode);
  if (iOutcome.exitCode >= 0 && iOutcome.exitCode < 2 && !iOutcome.hasDocument)
    return "2, gave no JSON document";
  return std::to_string(iOutcome.status);
}

Total TotalOf(const std::vector<FileOutcome>& iOutcomes, double iSeconds) {
  Total total;
  total.files = iOutcomes.size();
  total.seconds = iSeconds;
  for (const FileOutcome& outcome : iOutcomes) {
    // Every file is counted by status, but only those with a document add to the figures below.
    ++total.byStatus[outcome.status];
    total.status = std::max(total.status, outcome.status);
    if (!outcome.hasDocument) continue;
    total.figures.scenes += outcome.figures.scenes;
    total.figures.annotations += outcome.figures.annotations;
    total.figures.mismatches += outcome.figures.mismatches;
    total.figures.failureReports += outcome.figures.failureReports;
  }
  return total;
}

std::string SecondsText(double iSeconds) {
  char text[32];
  // snprintf cuts a text too long for the buffer instead of writing past it; 1.234 gives "1.23 s".
  std::snprintf(text, sizeof text, "%.2f s", iSeconds);
  return text;
}

std::string TotalLine(const Total& iTotal) {
  const Figures& figures = iTotal.figures;
  return "total: " + std::to_string(iTotal.files) + " files (" +
         std::to_string(iTotal.byStatus[0]) + " with exit status 0, " +
         std::to_string(iTotal.byStatus[1]) + " with 1, " + std::to_string(iTotal.byStatus[2]) +
         " with 2), " + std::to_string(figures.scenes) + " scenes, " +
         std::to_string(figures.annotations) + " annotations, " +
         std::to_string(figures.mismatches) + " mismatches, " +
         std::to_string(figures.failureReports) + " failure reports, exit status " +
         std::to_string(iTotal.status) + ", " + SecondsText(iTotal.seconds);
}

// Works in two passes: all the cells are made first, because a column's width is known only after
// its longest cell.
void WriteLines(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal, unsigned iTimeout,
                std::ostream& oOut) {
  const std::vector<std::string> header{
      "file", "scenes", "annotations", "mismatches", "failure reports", "status", "time"};
  std::vector<std::vector<std::string>> rows;
  for (const FileOutcome& outcome : iOutcomes) {
    const Figures& figures = outcome.figures;
    const auto figure = [&](std::size_t iCount) {
      return outcome.hasDocument ? std::to_string(iCount) : std::string("-");
    };
    // Made printable before it is measured, so the width is that of the text really written.
    rows.push_back({Printable(outcome.file), figure(figures.scenes), figure(figures.annotations),
                    figure(figures.mismatches), figure(figures.failureReports),
                    StatusText(outcome, iTimeout), SecondsText(outcome.seconds)});
  }
  std::vector<std::size_t> widths;
  // The widths start from the titles, so a column is never narrower than its heading; each row
  // must have as many cells as the header, as widths is indexed by cell.
  for (const std::string& title : header) widths.push_back(Width(title));
  for (const std::vector<std::string>& row : rows)
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Width(row[c]));

  // The figures (columns 1 to 4) are right-aligned; the time, last, is not padded.
  const auto write = [&](const std::vector<std::string>& iCells) {
    std::string line;
    for (std::size_t c = 0; c < iCells.size(); ++c) {
      if (c != 0) line += "  ";
      const bool last = c + 1 == iCells.size();
      // A 7 under "scenes", six wide, gets five spaces before it, while the file and the status
      // are padded after their text.
      line += last ? iCells[c] : Padded(iCells[c], widths[c], c >= 1 && c <= 4);
    }
    oOut << line << "\n";
  };
  write(header);
  for (const std::vector<std::string>& row : rows) write(row);
  oOut << TotalLine(iTotal) << "\n";
}

void WriteSeriesJson(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal,
                     std::ostream& oOut) {
  // One file's entry at a time: only one child's document is held parsed.
  oOut << "{\n  \"format\": " << kResultsFormat << ",\n  \"files\": [";
  // The separator comes before each entry, so the last one has no comma after it. Entries sit two
  // levels deep, hence four spaces.
  for (std::size_t f = 0; f < iOutcomes.size(); ++f)
    oOut << (f == 0 ? "\n    " : ",\n    ") << Nested(FileJson(iOutcomes[f]), "    ");
  // The total is one level deep, hence two spaces; the hand-written parts keep the same step as
  // the dump in Nested.
  oOut << "\n  ],\n  \"total\": " << Nested(TotalJson(iTotal), "  ") << "\n}\n";
}

}  // namespace qovscene::series
