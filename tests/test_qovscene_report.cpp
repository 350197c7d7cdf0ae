// The scene runner's run report: the HTML writer escapes every text it is given, once, in text
// and attributes; and the report of a run, read back from the file the program writes, holds
// the JSON document's scenes cell for cell, its mismatches in order with links that land on
// their rows, its failure reports by step, and the tables' lines; above the row limit, counts
// per set that add up.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "output/Report.h"
#include "step/StepTestFiles.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------------------------------------
// The writer, given texts of every kind
// ---------------------------------------------------------------------------------------------

std::size_t Count(const std::string& iText, const std::string& iNeedle) {
  std::size_t count = 0;
  for (std::size_t at = iText.find(iNeedle); at != std::string::npos;
       at = iText.find(iNeedle, at + 1))
    ++count;
  return count;
}

// A report of one set with one annotation under two scenes, one cell a mismatch, one mismatch
// of each target, a step with a report and a product tree: every text plain.
qovscene::ReportData PlainReport() {
  using qovscene::ReportMismatch;
  using qovscene::Seen;
  qovscene::ReportData report;
  report.name = "report-name";
  report.source = "report-source";
  report.summary = "report-summary";
  report.exit = 1;
  report.scenes = {"scene-one", "scene-two"};
  report.sceneSteps = {1, 2};
  qovscene::ReportGroup group;
  group.representation = "rep-name";
  group.alias = "the-set-alias";
  group.uuid = "the-set-uuid";
  group.members[0] = 1;
  group.endRow = 1;
  report.groups.push_back(group);
  qovscene::ReportRow row;
  row.alias = "row-alias";
  row.uuid = "row-uuid";
  row.cells = {{Seen::Shown, Seen::Shown, false, 0}, {Seen::Hidden, Seen::Shown, true, 1}};
  report.rows.push_back(row);
  report.cellTexts = {"0", "1, expected 0"};
  report.mismatches = {{"mismatch-row", ReportMismatch::Target::Row, 0},
                       {"mismatch-group", ReportMismatch::Target::Group, 0},
                       {"mismatch-step", ReportMismatch::Target::Step, 2},
                       {"mismatch-run", ReportMismatch::Target::Contract, 0}};
  report.steps = {{"step-title-0", true, 0, 0, {}},
                  {"step-title-1", true, 1, 1, {"report-text"}},
                  {"step-title-2", true, 0, 0, {}}};
  report.loadReports = {"load-report"};
  report.contractLine = "contract-text";
  report.referencesLine = "references-text";
  report.ledgerTable = "ledger-text";
  report.tree = {{"tree-node", {{"tree-child", {}}}}};
  return report;
}

std::string Written(const qovscene::ReportData& iReport) {
  std::ostringstream out;
  qovscene::WriteReport(iReport, out);
  return out.str();
}

// Texts of every kind, with what the report must hold for each: made printable as the tables
// make it, then escaped once.
struct Hostile {
  const char* name;
  std::string text;
  std::string escaped;
};

const Hostile kHostile[] = {
    {"Script", "<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
    {"Markup", "</td></tr><h1 class=\"x\">",
     "&lt;/td&gt;&lt;/tr&gt;&lt;h1 class=&quot;x&quot;&gt;"},
    {"Entity", "&amp; &lt;b&gt; &#39;", "&amp;amp; &amp;lt;b&amp;gt; &amp;#39;"},
    {"Quotes", "say \"it's\"", "say &quot;it&#39;s&quot;"},
    {"ControlC0", "bell\x07tab\tline\nend", "bell\\x07tab\\x09line\\x0Aend"},
    {"ControlC1", "next\xC2\x85line\xC2\x9B", "next\\xC2\\x85line\\xC2\\x9B"},
    {"Multibyte", "\xC3\x85ngstr\xC3\xB6m \xCE\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
     "\xC3\x85ngstr\xC3\xB6m \xCE\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
    {"BadUtf8", "bad\xFF\xC3(\xE6\x97<", "bad\\xFF\\xC3(\\xE6\\x97&lt;"},
};

TEST(ReportText, IsMadePrintableThenEscapedOnce) {
  for (const Hostile& hostile : kHostile) {
    SCOPED_TRACE(hostile.name);
    EXPECT_EQ(qovscene::HtmlText(hostile.text), hostile.escaped);
  }
}

// Every text field of the model, by the text it holds in PlainReport and how to set it.
struct Field {
  const char* name;
  std::string plain;
  void (*set)(qovscene::ReportData&, const std::string&);
};

const Field kFields[] = {
    {"Name", "report-name", [](auto& r, const auto& t) { r.name = t; }},
    {"Source", "report-source", [](auto& r, const auto& t) { r.source = t; }},
    {"Summary", "report-summary", [](auto& r, const auto& t) { r.summary = t; }},
    {"Scene", "scene-one", [](auto& r, const auto& t) { r.scenes[0] = t; }},
    {"Representation", "rep-name", [](auto& r, const auto& t) { r.groups[0].representation = t; }},
    {"SetAlias", "the-set-alias", [](auto& r, const auto& t) { r.groups[0].alias = t; }},
    {"SetUuid", "the-set-uuid", [](auto& r, const auto& t) { r.groups[0].uuid = t; }},
    {"Alias", "row-alias", [](auto& r, const auto& t) { r.rows[0].alias = t; }},
    {"Uuid", "row-uuid", [](auto& r, const auto& t) { r.rows[0].uuid = t; }},
    {"CellText", "1, expected 0", [](auto& r, const auto& t) { r.cellTexts[1] = t; }},
    {"Mismatch", "mismatch-row", [](auto& r, const auto& t) { r.mismatches[0].text = t; }},
    {"StepTitle", "step-title-1", [](auto& r, const auto& t) { r.steps[1].title = t; }},
    {"Report", "report-text", [](auto& r, const auto& t) { r.steps[1].reports[0] = t; }},
    {"LoadReport", "load-report", [](auto& r, const auto& t) { r.loadReports[0] = t; }},
    {"ContractLine", "contract-text", [](auto& r, const auto& t) { r.contractLine = t; }},
    {"ReferencesLine", "references-text", [](auto& r, const auto& t) { r.referencesLine = t; }},
    {"Ledger", "ledger-text", [](auto& r, const auto& t) { r.ledgerTable = t; }},
    {"TreeNode", "tree-child", [](auto& r, const auto& t) { r.tree[0].children[0].text = t; }},
};

// Each text in each field: the escaped form stands wherever the plain text stood, the raw text
// nowhere, and the escaped form escaped again nowhere. Report lines and the ledger keep their
// line breaks: a text with one is checked line by line there.
TEST(ReportText, EveryFieldHoldsItsTextEscapedOnceAndNeverRaw) {
  const std::string plain = Written(PlainReport());
  for (const Field& field : kFields) {
    const std::size_t places = Count(plain, field.plain);
    ASSERT_GT(places, 0U) << field.name;
    const bool keepsLines = std::string(field.name) == "Report" ||
                            std::string(field.name) == "LoadReport" ||
                            std::string(field.name) == "Ledger";
    for (const Hostile& hostile : kHostile) {
      if (keepsLines && hostile.text.find('\n') != std::string::npos) continue;
      SCOPED_TRACE(std::string(field.name) + " " + hostile.name);
      qovscene::ReportData report = PlainReport();
      field.set(report, "[" + hostile.text + "]");
      const std::string html = Written(report);
      EXPECT_EQ(Count(html, "[" + hostile.escaped + "]"), places);
      EXPECT_EQ(Count(html, "[" + hostile.text + "]"),
                hostile.text == hostile.escaped ? places : 0);
      EXPECT_EQ(Count(html, "[" + qovscene::HtmlText(hostile.escaped) + "]"),
                hostile.escaped == qovscene::HtmlText(hostile.escaped) ? places : 0);
    }
  }
}

TEST(ReportText, ReportLinesKeepTheirBreaksAndEscapeTheRest) {
  qovscene::ReportData report = PlainReport();
  report.steps[1].reports[0] = ">> first <line>\n\x1b[31msecond\n";
  report.ledgerTable = "row & 1\nrow \"2\"";
  const std::string html = Written(report);
  EXPECT_THAT(html, HasSubstr("<pre class=\"report\">&gt;&gt; first &lt;line&gt;\n\\x1B[31msecond\n"
                              "</pre>"));
  EXPECT_THAT(html, HasSubstr("row &amp; 1\nrow &quot;2&quot;"));
}

// ---------------------------------------------------------------------------------------------
// The report of a run, read back
// ---------------------------------------------------------------------------------------------

std::string Unescaped(const std::string& iText) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string text;
  for (std::size_t i = 0; i < iText.size();) {
    bool found = false;
    for (const auto& entity : kEntities) {
      const std::string name = entity.first;
      if (iText.compare(i, name.size(), name) == 0) {
        text += entity.second;
        i += name.size();
        found = true;
        break;
      }
    }
    if (!found) text += iText[i++];
  }
  return text;
}

// All matches of a pattern's groups in a text.
std::vector<std::smatch> Matches(const std::string& iText, const std::string& iPattern) {
  const std::regex pattern(iPattern);
  return {std::sregex_iterator(iText.begin(), iText.end(), pattern), std::sregex_iterator()};
}

struct HtmlCell {
  std::string got;
  std::string due;  // empty when not a mismatch
};
struct HtmlRow {
  std::string id;
  std::string uuid;
  std::vector<HtmlCell> cells;
};

// The matrix as the report writes it: one annotation row a line.
struct Matrix {
  std::vector<std::string> scenes;
  std::vector<HtmlRow> rows;
};

Matrix MatrixOf(const std::string& iHtml) {
  Matrix matrix;
  for (const std::smatch& scene : Matches(iHtml, "<th class=\"scene\" data-scene=\"([^\"]*)\">"))
    matrix.scenes.push_back(Unescaped(scene[1]));
  for (const std::smatch& line :
       Matches(iHtml, "<tr class=\"annotation\" id=\"(a-[0-9]+)\" data-uuid=\"([^\"]*)\">(.*)")) {
    HtmlRow row{line[1], Unescaped(line[2]), {}};
    const std::string cells = line[3];
    for (const std::smatch& cell : Matches(
             cells, "<td class=\"cell [^\"]*\" data-got=\"([a-z]+)\"(?: data-due=\"([a-z]+)\")?>"))
      row.cells.push_back({cell[1], cell[2]});
    matrix.rows.push_back(row);
  }
  return matrix;
}

// What a show value of the JSON document makes of an annotation: null when it was not asked.
std::string SeenOf(const json& iShown) {
  if (iShown.is_null()) return "absent";
  const std::string result = iShown["result"];
  const bool failed = result.rfind("E_", 0) == 0 ||
                      (result.rfind("0x", 0) == 0 && std::stoul(result, nullptr, 16) >= 0x80000000);
  if (failed || iShown["show"].is_null()) return "other";
  const int show = iShown["show"];
  return show == 0 ? "shown" : show == 1 ? "hidden" : "other";
}

// By scene column: the due and given show values of each annotation displayed, by UUID.
using Column = std::map<std::string, std::pair<json, json>>;

std::vector<Column> ColumnsOf(const json& iDocument) {
  std::vector<Column> columns;
  for (const json& step : iDocument["steps"]) {
    if (step["step"] != "apply" && step["step"] != "display") continue;
    Column column;
    for (const json& object : step["objects"])
      if (object["kind"] == "annotation")
        column[object["uuid"]] = {object["shown"]["expected"], object["shown"]["got"]};
    columns.push_back(column);
  }
  return columns;
}

using qovtest::Folder;
using qovtest::Outcome;
using qovtest::RunScene;

std::string Example(const std::string& iName) {
  return std::string(QOV_EXAMPLES_DIR) + "/" + iName;
}

// A run with --json and --report, and the same run's tables with --report: both reports the
// same, the usual outputs as they are without --report.
struct Reported {
  int status = -1;
  std::string document;  // the JSON document's text
  std::string tables;
  std::string html;
};

Reported RunReported(const std::string& iArgs) {
  const Folder folder;
  Reported run;
  const Outcome asJson = RunScene("--json --report=" + folder.File("json.html") + " " + iArgs);
  const Outcome tables = RunScene("--report=" + folder.File("tables.html") + " " + iArgs);
  EXPECT_EQ(asJson.out, RunScene("--json " + iArgs).out);
  EXPECT_EQ(tables.out, RunScene(iArgs).out);
  EXPECT_EQ(asJson.status, tables.status);
  EXPECT_EQ(asJson.err, "");
  run.status = asJson.status;
  run.document = asJson.out;
  run.tables = tables.out;
  run.html = qovtest::ReadText(folder.File("json.html"));
  EXPECT_EQ(run.html, qovtest::ReadText(folder.File("tables.html")));
  return run;
}

// The line of the tables that begins with iStart.
std::string TablesLine(const std::string& iTables, const std::string& iStart) {
  std::istringstream lines(iTables);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(iStart, 0) == 0) return line;
  return "(no line " + iStart + ")";
}

std::string ElementText(const std::string& iHtml, const std::string& iId) {
  const std::vector<std::smatch> found = Matches(iHtml, "<p id=\"" + iId + "\"[^>]*>([^<]*)</p>");
  return found.size() == 1 ? Unescaped(found[0][1]) : "(" + std::to_string(found.size()) + ")";
}

// Where a mismatch's link must go: the row or set whose UUID it names; else the step it was
// found at, by its number; else the contract.
std::string ExpectedTarget(const std::string& iText,
                           const std::map<std::string, std::string>& iIds) {
  for (const auto& named : iIds)
    if (iText.find(named.first) != std::string::npos) return named.second;
  std::smatch step;
  if (std::regex_search(iText, step, std::regex("^step ([0-9]+) \\(")))
    return "step-" + std::to_string(std::stoul(step[1]) - 1);
  return "contract";
}

// The report holds what the JSON document and the tables say: the header's lines, the scenes'
// cells, the mismatches with links that land, the reports by step, the contract.
void ExpectReportAsTheDocument(const Reported& iRun) {
  const std::string& html = iRun.html;
  const json document = json::parse(iRun.document);
  EXPECT_EQ(ElementText(html, "summary"), TablesLine(iRun.tables, "summary: "));
  EXPECT_EQ(ElementText(html, "contract-line"), TablesLine(iRun.tables, "contract: "));
  EXPECT_EQ(ElementText(html, "references-line"), TablesLine(iRun.tables, "references: "));
  EXPECT_THAT(html, HasSubstr("<p id=\"exit\" data-exit=\"" + std::to_string(iRun.status) + "\">"));
  EXPECT_THAT(html, HasSubstr("<details id=\"product-tree\">"));

  // The scenes, cell for cell.
  const Matrix matrix = MatrixOf(html);
  const std::vector<Column> columns = ColumnsOf(document);
  const json& scenes = document["scenes"];
  ASSERT_EQ(matrix.scenes.size(), scenes.size());
  ASSERT_EQ(columns.size(), scenes.size());
  EXPECT_EQ(matrix.rows.size(), document["summary"]["annotations"].get<std::size_t>());
  std::set<std::string> uuids;
  for (const HtmlRow& row : matrix.rows) {
    SCOPED_TRACE(row.uuid);
    EXPECT_TRUE(uuids.insert(row.uuid).second);
    ASSERT_EQ(row.cells.size(), scenes.size());
    for (std::size_t c = 0; c < scenes.size(); ++c) {
      SCOPED_TRACE("scene " + std::to_string(c));
      const auto in = [&](const char* iList) {
        const auto& list = scenes[c][iList];
        return std::find(list.begin(), list.end(), row.uuid) != list.end();
      };
      const auto found = columns[c].find(row.uuid);
      const json due = found != columns[c].end() ? found->second.first : json();
      const json got = found != columns[c].end() ? found->second.second : json();
      const std::string seen = SeenOf(got);
      EXPECT_EQ(row.cells[c].got, seen);
      EXPECT_EQ(seen == "shown", in("shown"));
      EXPECT_EQ(seen == "hidden", in("hidden"));
      EXPECT_EQ(row.cells[c].due, due != got ? SeenOf(due) : "");
    }
  }
  for (std::size_t c = 0; c < scenes.size(); ++c) EXPECT_EQ(matrix.scenes[c], scenes[c]["name"]);

  // The mismatches, in order; each link lands, and one that names a row's or a set's UUID
  // lands there.
  std::map<std::string, std::string> ids;  // by "(UUID)": the id of its row or group
  for (const HtmlRow& row : matrix.rows) {
    ids["(" + row.uuid + ")"] = row.id;
    ids["\": " + row.uuid + " is "] = row.id;  // the file's views
  }
  for (const std::smatch& group :
       Matches(html,
               "<tbody class=\"group\" id=\"(g-[0-9]+)\" data-representation=\"[^\"]*\" "
               "data-set=\"([^\"]*)\">"))
    ids["(" + Unescaped(group[2]) + ")"] = group[1];
  const std::vector<std::smatch> items =
      Matches(html, "<li class=\"mismatch\"><a href=\"#([^\"]*)\">([^<]*)</a></li>");
  ASSERT_EQ(items.size(), document["mismatches"].size());
  for (std::size_t m = 0; m < items.size(); ++m) {
    const std::string text = Unescaped(items[m][2]);
    const std::string target = items[m][1];
    SCOPED_TRACE(text);
    EXPECT_EQ(text, document["mismatches"][m]);
    EXPECT_THAT(html, HasSubstr(" id=\"" + target + "\""));
    EXPECT_EQ(target, ExpectedTarget(text, ids)) << target;
  }

  // The failure reports: all of them, and each step's under its entry.
  EXPECT_EQ(Count(html, "<pre class=\"report\">"), document["reports"].size());
  ASSERT_TRUE(document.contains("steps"));
  for (std::size_t e = 0; e < document["steps"].size(); ++e) {
    const json& reports = document["steps"][e]["reports"];
    if (reports["got"] == 0 && (reports["expected"].is_null() || reports["expected"] == 0))
      continue;
    SCOPED_TRACE("step " + std::to_string(e));
    const std::vector<std::smatch> entry =
        Matches(html, "<div class=\"step[^\"]*\" id=\"step-" + std::to_string(e) +
                          "\">\n<h3>[^<]*</h3>\n<p class=\"counts\">due ([0-9]+|not compared), "
                          "given ([0-9]+)</p>\n((?:<pre class=\"report\">[^<]*</pre>\n)*)</div>");
    ASSERT_EQ(entry.size(), 1U);
    EXPECT_EQ(entry[0][1], reports["expected"].is_null()
                               ? "not compared"
                               : std::to_string(reports["expected"].get<int>()));
    EXPECT_EQ(entry[0][2], std::to_string(reports["got"].get<int>()));
    EXPECT_EQ(Count(entry[0][3], "<pre class=\"report\">"), reports["got"].get<std::size_t>());
  }
}

struct RunCase {
  const char* name;
  std::string args;
  int status;
};

std::ostream& operator<<(std::ostream& oStream, const RunCase& iCase) {
  return oStream << iCase.name;
}

class ReportOfARun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ReportOfARun, HoldsTheDocumentsScenesMismatchesAndReports) {
  const Reported run = RunReported(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  ExpectReportAsTheDocument(run);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReportOfARun,
    ::testing::Values(
        RunCase{"BuiltIn", "", 0},
        RunCase{"BuiltInWithFaults", "--fault=QOVIVisProperties::GetPropertiesAtt@2", 1},
        RunCase{"BuiltInWithAFailedApply", "--fault=QOVITPSSetEnable::SetEnable@1", 1},
        RunCase{"Review", Example("review.json"), 0},
        RunCase{"ReviewWithAFault", "--fault=QOVUSMProperty::SetValue@3 " + Example("review.json"),
                1},
        RunCase{"ReviewWithFailedDisplays",
                "--fault=QOVIVisProperties::GetPropertiesAtt@0 " + Example("review.json"), 1},
        RunCase{"Markup", std::string(QOV_TEST_DATA_DIR) + "/report-markup.json", 0},
        RunCase{"StepText", qovtest::StepTextPath("part_ap242.stp"), 0},
        RunCase{"StepTextWithFailedLookups",
                "--fault=QOVIVisProperties::GetPropertiesAtt@0 " +
                    qovtest::StepTextPath("part_ap242.stp"),
                1}),
    [](const auto& iInfo) { return std::string(iInfo.param.name); });

// The file's own views judged: each difference links to the annotation it names.
TEST(ReportOfAModel, LinksTheViewsDifferencesToTheirAnnotations) {
  const std::string path = qovtest::ModelsDir() + "/nist_ctc_02_asme1_ap203.stp";
  if (!std::ifstream(path)) GTEST_SKIP() << "no model at " << path << " (QOV_MODELS_DIR)";
  for (const char* fault : {"", "--fault=QOVUSMProperty::SetValue@0 "}) {
    SCOPED_TRACE(fault);
    const Reported run = RunReported(fault + path);
    ExpectReportAsTheDocument(run);
    std::size_t views = 0;
    for (const std::smatch& item : Matches(
             run.html, "<a href=\"#([^\"]*)\">the file&#39;s views: scene [^<]*? ([^ <]+) is ")) {
      ++views;
      EXPECT_THAT(run.html, HasSubstr("id=\"" + std::string(item[1]) + "\" data-uuid=\"" +
                                      std::string(item[2]) + "\""));
    }
    EXPECT_EQ(views == 0, std::string(fault).empty()) << views;
  }
}

// Nothing in the file reaches out: no script, no source, no link but to its own parts.
TEST(ReportOfARun, ReachesNothingOutside) {
  const Reported run = RunReported(std::string(QOV_TEST_DATA_DIR) + "/report-markup.json");
  const std::string& html = run.html;
  EXPECT_THAT(html, HasSubstr("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                              "'none'; style-src 'unsafe-inline'\">"));
  for (const char* outside : {"<script", "<img", "<link", "<iframe", "<object", "<embed", "url(",
                              "@import", "http:", "https:", "<h1>broken"})
    EXPECT_THAT(html, Not(HasSubstr(outside))) << outside;
  // No attribute that loads or runs anything; the quoted values, which hold the scenario's
  // texts escaped, left out.
  const std::string tags = std::regex_replace(html, std::regex("\"[^\"]*\""), "\"\"");
  EXPECT_THAT(tags, Not(::testing::ContainsRegex("<[^>]*[[:space:]](src|on[a-z]+)=")));
  for (const std::smatch& link : Matches(html, "href=\"([^\"]*)\""))
    EXPECT_EQ(std::string(link[1]).rfind('#', 0), 0U) << link[1];
  EXPECT_EQ(Count(html, "<style>"), 1U);
}

// Above the row limit: no annotation row, a row of counts per set whose counts add up to the
// set's annotations and to the document's scenes, and the mismatches kept, linked to the sets.
TEST(ReportOfALargeProduct, GivesCountsPerSetAndKeepsTheMismatches) {
  const Folder folder;
  const std::string product = folder.File("product.json");
  const std::size_t annotations = qovscene::kReportRowsMax + 1;
  std::ofstream(product)
      << RunScene("--generate=" + std::to_string(annotations) + " --scenes=3 --edits=12").out;
  const Reported run = RunReported("--fault=QOVUSMProperty::SetValue@5 " + product);
  ASSERT_EQ(run.status, 1);
  const std::string& html = run.html;
  const json document = json::parse(run.document);
  EXPECT_THAT(html, Not(HasSubstr("<tr class=\"annotation\"")));
  const std::size_t all = document["summary"]["annotations"];  // the edits add some
  EXPECT_GT(all, annotations);
  EXPECT_THAT(html, HasSubstr("<p id=\"rows-left-out\">" + std::to_string(all) +
                              " annotation rows were left out"));

  const std::size_t scenes = document["scenes"].size();
  std::vector<std::size_t> shown(scenes), hidden(scenes), mismatches(scenes);
  const std::vector<std::smatch> groups =
      Matches(html,
              "<tbody class=\"group\" id=\"(g-[0-9]+)\"[^>]*>\n<tr class=\"group-head\">.*\n"
              "<tr class=\"set-counts\" id=\"s-[0-9]+\"><td colspan=\"3\">([0-9]+) "
              "annotations</td>(.*)</tr>\n</tbody>");
  EXPECT_EQ(groups.size(), document["summary"]["sets"].get<std::size_t>());
  std::size_t rows = 0;
  std::set<std::string> groupIds;
  for (const std::smatch& group : groups) {
    groupIds.insert(group[1]);
    const std::size_t members = std::stoul(group[2]);
    rows += members;
    const std::string cells = group[3];
    const std::vector<std::smatch> counts =
        Matches(cells,
                "<td class=\"counts[^\"]*\" data-shown=\"([0-9]+)\" data-hidden=\"([0-9]+)\" "
                "data-other=\"([0-9]+)\" data-absent=\"([0-9]+)\" data-mismatches=\"([0-9]+)\">");
    ASSERT_EQ(counts.size(), scenes) << group[1];
    for (std::size_t c = 0; c < scenes; ++c) {
      std::size_t sum = 0;
      for (int k = 1; k <= 4; ++k) sum += std::stoul(counts[c][k]);
      EXPECT_EQ(sum, members) << group[1] << " scene " << c;
      shown[c] += std::stoul(counts[c][1]);
      hidden[c] += std::stoul(counts[c][2]);
      mismatches[c] += std::stoul(counts[c][5]);
    }
  }
  EXPECT_EQ(rows, all);

  const std::vector<Column> columns = ColumnsOf(document);
  std::size_t differ = 0;
  for (std::size_t c = 0; c < scenes; ++c) {
    EXPECT_EQ(shown[c], document["scenes"][c]["shown"].size());
    EXPECT_EQ(hidden[c], document["scenes"][c]["hidden"].size());
    std::size_t due = 0;
    for (const auto& shownPair : columns[c])
      due += shownPair.second.first != shownPair.second.second;
    EXPECT_EQ(mismatches[c], due);
    differ += due;
  }
  EXPECT_GT(differ, 0U);

  const std::vector<std::smatch> items =
      Matches(html, "<li class=\"mismatch\"><a href=\"#([^\"]*)\">");
  EXPECT_EQ(items.size(), document["mismatches"].size());
  std::size_t toGroups = 0;
  for (const std::smatch& item : items) {
    const std::string target = item[1];
    EXPECT_EQ(target.rfind("a-", 0), std::string::npos);
    if (target.rfind("g-", 0) == 0) {
      ++toGroups;
      EXPECT_EQ(groupIds.count(target), 1U) << target;
    }
  }
  EXPECT_GE(toGroups, differ);
}

// A report that cannot be written ends the run with status 2 and one line, after the usual
// output.
TEST(ReportCommandLine, UnwritableReportEndsTheRunWithOneLine) {
  for (const std::string& scenario : {std::string(), Example("review.json")}) {
    SCOPED_TRACE(scenario);
    const Outcome run = RunScene("--report=/nonexistent/report.html --quiet " + scenario);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, RunScene("--quiet " + scenario).out);
    EXPECT_EQ(run.err, "qovscene: /nonexistent/report.html: cannot be written\n");
  }
}

}  // namespace
