// What a series of files gave, file by file, and how it is written: one line per file in the
// order the files were given and a total line, or one JSON document that holds each file's own.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace qovscene::series {

// The figures of a file's JSON document: its scenes (the entries of "scenes", one per display
// of a scene, as the run report's columns), and its summary's annotations, mismatches and
// failure reports.
struct Figures {
  std::size_t scenes = 0;
  std::size_t annotations = 0;
  std::size_t mismatches = 0;
  std::size_t failureReports = 0;
};

struct FileOutcome {
  std::string file;    // as given on the command line
  std::string report;  // the report's name in the report folder; empty when none was asked
  bool reportWritten = false;

  int status = 2;         // as the series counts it: 0, 1 or 2
  int exitCode = -1;      // as the process gave it; -1 when it did not exit (or never started)
  int signal = 0;         // the signal that ended it, or 0
  bool timedOut = false;  // killed, with all it started, after the timeout
  double seconds = 0;

  bool hasDocument = false;  // the child gave a JSON document with the figures
  Figures figures;
  std::string document;  // that document's text, kept for --json only
};

// Counts an ended child as the series does: its exit status (above 2 counts as 2), 2 for a
// signal or a timeout, and 2 for a status of 0 or 1 without a document to read the figures from.
int StatusOf(const FileOutcome& iOutcome);

// Reads the figures of a child's JSON document; false when it is not one.
bool ReadFigures(const std::string& iDocument, Figures& oFigures);

// The status column: "0", "1", "2", "2, crashed (SIGSEGV)", "2, gave no answer in 5 s",
// "2, exited with 127", "2, gave no JSON document".
std::string StatusText(const FileOutcome& iOutcome, unsigned iTimeout);

struct Total {
  std::size_t files = 0;
  std::size_t byStatus[3] = {};  // files with exit status 0, 1 and 2
  Figures figures;               // summed over the files with a document
  int status = 0;                // the worst of the files'
  double seconds = 0;            // the whole series, from the first start to the last end
};

Total TotalOf(const std::vector<FileOutcome>& iOutcomes, double iSeconds);

// "total: 3 files (2 with exit status 0, 0 with 1, 1 with 2), 6 scenes, 15 annotations,
// 0 mismatches, 18 failure reports, exit status 2, 0.42 s"
std::string TotalLine(const Total& iTotal);

// "0.42 s"
std::string SecondsText(double iSeconds);

// A header, one line per file and the total line: columns two spaces apart, the file's name
// and the status left-aligned, the figures right-aligned, "-" for a file without a document.
void WriteLines(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal, unsigned iTimeout,
                std::ostream& oOut);

// {"format": 5, "files": [{"file", "report", "status", "exitCode", "signal", "timedOut",
// "seconds", "document"}, ...], "total": {...}}, each document as its child wrote it (null when
// it gave none).
void WriteSeriesJson(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal,
                     std::ostream& oOut);

}  // namespace qovscene::series
