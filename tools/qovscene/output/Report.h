// The run report: one HTML file that shows a run's scenes side by side, annotations down and
// scenes across, beside the mismatches, the failure reports by step, the contract and the
// product tree.
//
// ReportData is what the report shows, in plain values: it is filled from a run's view
// (ReportOf.h), and the HTML writer reads nothing else. Its texts are as the scenario, the model or
// the host gave them; the writer makes each printable and escapes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "scenario/Scenario.h"

namespace qovscene {

// What the display filter gave an annotation under a scene: show attribute 0, 1, anything
// else (a failed call or no show attribute), or nothing because the annotation was not in the
// product then.
enum class Seen : uint8_t { Shown, Hidden, Other, Absent };
const char* SeenName(Seen iSeen);  // "shown", "hidden", "other", "absent"

struct ReportCell {
  Seen got = Seen::Absent;
  Seen due = Seen::Absent;
  bool mismatch = false;  // the due value and the one given differ (possibly within one kind)
  uint32_t text = 0;      // index in ReportData::cellTexts: "0", "1, expected 0", ...
};

// One annotation the play ever had, with a cell per scene column.
struct ReportRow {
  std::string alias;  // when hasAlias
  bool hasAlias = true;
  std::string uuid;
  char list = 'A';
  std::size_t group = 0;
  std::vector<ReportCell> cells;
};

// One set of one representation; its annotations are the rows [firstRow, endRow).
struct ReportGroup {
  std::string representation;
  std::string alias;  // when hasAlias
  bool hasAlias = true;
  std::string uuid;
  std::size_t members[kMemberLists] = {};  // annotations the play ever had, by list
  std::size_t firstRow = 0;
  std::size_t endRow = 0;
};

// Where a mismatch's link goes: its annotation's row, its set's group, its step, or the
// contract section (the run as a whole).
struct ReportMismatch {
  enum class Target { Row, Group, Step, Contract };
  std::string text;
  Target target = Target::Contract;
  std::size_t index = 0;  // the row, the group or the step
};

// A step of the play.
struct ReportStep {
  std::string title;
  bool dueKnown = true;  // false: the reports due are not compared (tracing)
  std::size_t due = 0;
  std::size_t given = 0;
  std::vector<std::string> reports;  // the texts of the reports it caused
};

// A line of the product tree with the lines below it.
struct ReportNode {
  std::string text;
  std::vector<ReportNode> children;
};

struct ReportData {
  std::string name;     // the scenario's, or the model file's
  std::string source;   // the file, or "built-in"
  std::string summary;  // the tables' summary line
  int exit = 0;         // 0 nothing differs, 1 something does

  std::vector<std::string> scenes;      // the scene columns' names, one per display in play order
  std::vector<std::size_t> sceneSteps;  // by column: the step that displayed it
  std::vector<ReportGroup> groups;
  std::vector<ReportRow> rows;
  std::vector<std::string> cellTexts;

  std::vector<ReportMismatch> mismatches;
  std::vector<ReportStep> steps;
  std::vector<std::string> loadReports;  // reports made before the first step

  std::string contractLine;
  std::string referencesLine;
  std::string ledgerTable;       // empty when balanced
  std::vector<ReportNode> tree;  // products, representations, occurrences
};

// Above this many annotation rows the matrix holds one row of counts per set instead.
constexpr std::size_t kReportRowsMax = 10000;

void WriteReport(const ReportData& iReport, std::ostream& oOut);

// A text as the report holds it: made printable as the tables make it, then HTML-escaped
// (& < > " '), for element text and attribute values alike.
std::string HtmlText(const std::string& iText);

}  // namespace qovscene
