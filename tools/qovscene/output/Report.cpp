// The run report's HTML: one file with its style inline and no script, that opens from disk
// and reaches nothing. Every text of the model is made printable, then escaped.
#include "Report.h"

#include <array>
#include <set>

#include "text/Text.h"

namespace qovscene {

namespace {

// Written into the style element unescaped. The selectors depend on names the writer produces:
// shown, hidden, other and absent come from SeenName, and data-exit from Header, so a name changed
// on one side loses its colour. A mismatch is drawn as an outline because an outline takes no room
// and leaves the cell's background, which tells the kind, visible.
const char kStyle[] = R"(
body { font: 14px/1.4 sans-serif; margin: 1em 2em; color: #222; }
h1 { font-size: 1.4em; margin-bottom: 0.2em; }
h2 { font-size: 1.15em; margin-top: 1.5em; border-bottom: 1px solid #ccc; }
h3 { font-size: 1em; margin: 0.8em 0 0.2em; }
.source { color: #666; font-weight: normal; }
#exit[data-exit="0"] { color: #176b2c; font-weight: bold; }
#exit[data-exit="1"] { color: #b00020; font-weight: bold; }
li.mismatch a { color: #b00020; }
table#matrix { border-collapse: collapse; }
#matrix th, #matrix td { border: 1px solid #ccc; padding: 2px 6px; text-align: left; }
#matrix thead th { position: sticky; top: 0; background: #eee; z-index: 1; }
#matrix tr.group-head th { background: #dde4f0; font-weight: normal; }
#matrix td.uuid { font-family: monospace; font-size: 0.9em; }
#matrix td.cell, #matrix td.counts { text-align: center; font-family: monospace; }
.shown { background: #bfe6c3; }
.hidden { background: #d0d0d0; }
.other { background: #f6d58e; }
.absent { background: #fff; color: #999; }
td.mismatch, span.mismatch { outline: 3px solid #d00; outline-offset: -3px;
  font-weight: bold; color: #900; }
td.counts.mismatch { background: #fbd3d3; }
.legend span { display: inline-block; padding: 0 0.6em; margin-right: 0.4em; border: 1px solid #ccc; }
pre { margin: 0.2em 0 0.2em 1em; white-space: pre-wrap; }
.step.mismatch h3 { color: #b00020; }
)";

// Each line of a text made printable and escaped; the line breaks are kept.
std::string HtmlLines(const std::string& iText) {
  // Each line goes through HtmlText on its own and the breaks are put back between them, so no
  // line break ever passes through Printable. The loop runs up to and including the size, which
  // keeps a final break: "a" followed by a break gives the line "a", then an empty line at
  // position 2, and so the break again. An empty text makes one pass and gives an empty result.
  std::string text;
  for (std::size_t from = 0; from <= iText.size();) {
    const std::size_t end = std::min(iText.find('\n', from), iText.size());
    if (from != 0) text += '\n';
    text += HtmlText(iText.substr(from, end - from));
    from = end + 1;
  }
  return text;
}

// Builds the element ids and the links to them alike, so that they agree: Id("step", 3) is
// "step-3". The prefixes are a for a row, g for a group, s for a group's counts and step for a
// step.
std::string Id(const char* iPrefix, std::size_t iIndex) {
  return std::string(iPrefix) + "-" + std::to_string(iIndex);
}

// Writes the page from top to bottom in one pass and keeps nothing but references to the data and
// the stream, so both must outlive it. Links are written before their targets, which means Target
// has to foresee the ids that Group, Row, Reports and Contract will give. The constructor settles
// once whether rows are shown, and Target, Matrix and Group all follow that one answer: 10000 rows
// are still shown, 10001 are replaced by counts.
class Writer {
 public:
  Writer(const ReportData& iReport, std::ostream& oOut)
      : m_Report(iReport), m_Out(oOut), m_RowsShown(iReport.rows.size() <= kReportRowsMax) {}

  void Write() {
    Head();
    Header();
    Mismatches();
    Matrix();
    Reports();
    Contract();
    Tree();
    m_Out << "</body>\n</html>\n";
  }

 private:
  void Head() {
    // The policy lets the browser load nothing and apply inline styles only. A script, an image or
    // an outside style sheet added to the page would be blocked until the policy is changed too.
    m_Out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
             "style-src 'unsafe-inline'\">\n"
          << "<title>qovscene: " << HtmlText(m_Report.name) << "</title>\n"
          << "<style>" << kStyle << "</style>\n</head>\n<body>\n";
  }

  void Header() {
    m_Out << "<header id=\"run\">\n<h1>" << HtmlText(m_Report.name) << " <span class=\"source\">("
          << HtmlText(m_Report.source) << ")</span></h1>\n"
          << "<p id=\"summary\">" << HtmlText(m_Report.summary) << "</p>\n"
          << "<p id=\"exit\" data-exit=\"" << m_Report.exit << "\">exit status " << m_Report.exit
          << ": "
          << (m_Report.exit == 0 ? "nothing differs from what is due"
                                 : "something differs from what is due (listed below)")
          << "</p>\n</header>\n";
  }

  // Where a mismatch's link goes; a row left out sends it to its group.
  std::string Target(const ReportMismatch& iMismatch) const {
    // With rows shown, row 7 is reached as "a-7"; with rows left out, that id does not exist and
    // the link goes to the row's group, such as "g-2". The index must be valid for its kind of
    // target, and it is not used for the contract.
    switch (iMismatch.target) {
      case ReportMismatch::Target::Row:
        return m_RowsShown ? Id("a", iMismatch.index)
                           : Id("g", m_Report.rows[iMismatch.index].group);
      case ReportMismatch::Target::Group:
        return Id("g", iMismatch.index);
      case ReportMismatch::Target::Step:
        return Id("step", iMismatch.index);
      case ReportMismatch::Target::Contract:
        break;
    }
    return "contract";
  }

  void Mismatches() {
    m_Out << "<section id=\"mismatches\">\n<h2>Mismatches: " << m_Report.mismatches.size()
          << "</h2>\n";
    // The section is closed here as well, since the early return skips the closing at the end.
    if (m_Report.mismatches.empty()) {
      m_Out << "<p>none</p>\n</section>\n";
      return;
    }
    m_Out << "<ol>\n";
    for (const ReportMismatch& mismatch : m_Report.mismatches)
      m_Out << "<li class=\"mismatch\"><a href=\"#" << Target(mismatch) << "\">"
            << HtmlText(mismatch.text) << "</a></li>\n";
    m_Out << "</ol>\n</section>\n";
  }

  void Matrix() {
    const std::size_t scenes = m_Report.scenes.size();
    m_Out << "<section id=\"scenes\">\n<h2>Scenes: " << scenes
          << ", annotations: " << m_Report.rows.size() << "</h2>\n"
          << "<p class=\"legend\">Show attribute under each scene: "
          << "<span class=\"shown\">0 shown</span><span class=\"hidden\">1 hidden</span>"
          << "<span class=\"other\">other: a failed call, or no show attribute</span>"
          << "<span class=\"absent\">absent: not in the product then</span>"
          << "<span class=\"mismatch\">differs from what is due</span></p>\n";
    if (!m_RowsShown)
      m_Out << "<p id=\"rows-left-out\">" << m_Report.rows.size()
            << " annotation rows were left out: above " << kReportRowsMax
            << " annotations, each set shows its counts per scene instead.</p>\n";
    m_Out << "<table id=\"matrix\">\n<thead><tr><th>alias</th><th>uuid</th><th>list</th>";
    for (const std::string& scene : m_Report.scenes)
      m_Out << "<th class=\"scene\" data-scene=\"" << HtmlText(scene) << "\">" << HtmlText(scene)
            << "</th>";
    m_Out << "</tr></thead>\n";
    // Each group becomes a table body of its own under the shared head, so its id can be the
    // target of a link.
    for (std::size_t g = 0; g < m_Report.groups.size(); ++g) Group(g);
    m_Out << "</table>\n</section>\n";
  }

  void Group(std::size_t iGroup) {
    const ReportGroup& group = m_Report.groups[iGroup];
    std::string members;
    // Only lists with members are named, and the comma is put before each entry but the first:
    // counts of 3, 0 and 1 give two entries with one comma between them.
    for (int list = 0; list < kMemberLists; ++list)
      if (group.members[list] != 0)
        members += std::string(members.empty() ? "" : ", ") + ListName(list) + " " +
                   std::to_string(group.members[list]);
    // The head cell spans the three columns for alias, uuid and list plus one per scene, so with 4
    // scenes it spans 7. A column added to the table's head must be counted here and in the first
    // cell of Counts.
    m_Out << "<tbody class=\"group\" id=\"" << Id("g", iGroup) << "\" data-representation=\""
          << HtmlText(group.representation) << "\" data-set=\"" << HtmlText(group.uuid) << "\">\n"
          << "<tr class=\"group-head\"><th colspan=\"" << 3 + m_Report.scenes.size()
          << "\"><span class=\"representation\">" << HtmlText(group.representation)
          << "</span> / set <span class=\"set-alias\">"
          << (group.hasAlias ? HtmlText(group.alias) : "(no alias)")
          << "</span> <span class=\"set-uuid\">" << HtmlText(group.uuid)
          << "</span>: <span class=\"members\">"
          << (members.empty() ? std::string("no annotations") : "members " + members)
          << "</span></th></tr>\n";
    if (m_RowsShown)
      for (std::size_t r = group.firstRow; r < group.endRow; ++r) Row(r);
    else
      Counts(iGroup);
    m_Out << "</tbody>\n";
  }

  void Row(std::size_t iRow) {
    // One cell is written per entry of row.cells, in their order, so these must follow the scene
    // columns of the table's head.
    const ReportRow& row = m_Report.rows[iRow];
    std::string line = "<tr class=\"annotation\" id=\"" + Id("a", iRow) + "\" data-uuid=\"" +
                       HtmlText(row.uuid) + "\"><td class=\"alias\">" +
                       (row.hasAlias ? HtmlText(row.alias) : "(no alias)") +
                       "</td><td class=\"uuid\">" + HtmlText(row.uuid) +
                       "</td><td class=\"list\">" + row.list + "</td>";
    for (const ReportCell& cell : row.cells) {
      // The name of what was given serves as both the style class and the data-got attribute. The
      // due kind is added only for a mismatch, and it can equal the given one, because two values
      // may differ within one kind.
      const char* got = SeenName(cell.got);
      line += std::string("<td class=\"cell ") + got + (cell.mismatch ? " mismatch" : "") +
              "\" data-got=\"" + got + "\"";
      if (cell.mismatch) line += std::string(" data-due=\"") + SeenName(cell.due) + "\"";
      // Cells hold an index into the report's shared texts instead of a string each, so the index
      // must lie within cellTexts.
      line += ">" + HtmlText(m_Report.cellTexts[cell.text]) + "</td>";
    }
    m_Out << line << "</tr>\n";
  }

  // A set's counts per scene, in place of its rows.
  void Counts(std::size_t iGroup) {
    // Goes through the group's rows once for each scene and tallies their cells in that column, so
    // every row needs a cell for every scene. A group without rows gives zeros.
    const ReportGroup& group = m_Report.groups[iGroup];
    m_Out << "<tr class=\"set-counts\" id=\"" << Id("s", iGroup) << "\"><td colspan=\"3\">"
          << group.endRow - group.firstRow << " annotations</td>";
    for (std::size_t c = 0; c < m_Report.scenes.size(); ++c) {
      // The tally is indexed by the value of Seen: 0 shown, 1 hidden, 2 other, 3 absent. A new
      // enumerator or another order would need this size and the fixed indices below changed with
      // it.
      std::array<std::size_t, 4> seen{};
      std::size_t mismatches = 0;
      for (std::size_t r = group.firstRow; r < group.endRow; ++r) {
        const ReportCell& cell = m_Report.rows[r].cells[c];
        ++seen[static_cast<std::size_t>(cell.got)];
        mismatches += cell.mismatch ? 1 : 0;
      }
      m_Out << "<td class=\"counts" << (mismatches != 0 ? " mismatch" : "") << "\"";
      for (std::size_t k = 0; k < seen.size(); ++k)
        m_Out << " data-" << SeenName(static_cast<Seen>(k)) << "=\"" << seen[k] << "\"";
      // Shown and hidden are given even when zero, the rest only when they occur. Five rows with 3
      // shown, 1 hidden and 1 absent, one of them a mismatch, read "3 shown, 1 hidden, 1 absent, 1
      // differ"; the mismatch is counted again, beside its kind.
      m_Out << " data-mismatches=\"" << mismatches << "\">" << seen[0] << " shown, " << seen[1]
            << " hidden";
      if (seen[2] != 0) m_Out << ", " << seen[2] << " other";
      if (seen[3] != 0) m_Out << ", " << seen[3] << " absent";
      if (mismatches != 0) m_Out << ", " << mismatches << " differ";
      m_Out << "</td>";
    }
    m_Out << "</tr>\n";
  }

  // The steps with reports due or given, and those a mismatch links to.
  void Reports() {
    // The steps that mismatches link to are gathered first, because a step with no reports due or
    // given is otherwise skipped and its link would lead nowhere.
    std::set<std::size_t> linked;
    for (const ReportMismatch& mismatch : m_Report.mismatches)
      if (mismatch.target == ReportMismatch::Target::Step) linked.insert(mismatch.index);
    // The total counts the texts held, those from before the first step included, and not the
    // steps' given numbers.
    std::size_t total = m_Report.loadReports.size();
    for (const ReportStep& step : m_Report.steps) total += step.reports.size();
    m_Out << "<section id=\"reports\">\n<h2>Failure reports: " << total << "</h2>\n";
    if (!m_Report.loadReports.empty()) {
      m_Out << "<div class=\"step\" id=\"load\">\n<h3>load</h3>\n";
      ReportTexts(m_Report.loadReports);
      m_Out << "</div>\n";
    }
    for (std::size_t e = 0; e < m_Report.steps.size(); ++e) {
      const ReportStep& step = m_Report.steps[e];
      if (step.due == 0 && step.given == 0 && linked.count(e) == 0) continue;
      // Without a known due number nothing can differ. Due 2 and given 1 marks the step; a step
      // kept only for its link, with both at 0, is not marked.
      const bool differs = step.dueKnown && step.due != step.given;
      m_Out << "<div class=\"step" << (differs ? " mismatch" : "") << "\" id=\"" << Id("step", e)
            << "\">\n<h3>" << HtmlText(step.title) << "</h3>\n<p class=\"counts\">due "
            << (step.dueKnown ? std::to_string(step.due) : std::string("not compared"))
            << ", given " << step.given << "</p>\n";
      ReportTexts(step.reports);
      m_Out << "</div>\n";
    }
    m_Out << "</section>\n";
  }

  void ReportTexts(const std::vector<std::string>& iReports) {
    for (const std::string& report : iReports)
      m_Out << "<pre class=\"report\">" << HtmlLines(report) << "</pre>\n";
  }

  void Contract() {
    m_Out << "<section id=\"contract\">\n<h2>Contract and references</h2>\n"
          << "<p id=\"contract-line\">" << HtmlText(m_Report.contractLine) << "</p>\n"
          << "<p id=\"references-line\">" << HtmlText(m_Report.referencesLine) << "</p>\n";
    // The ledger has a table only when something of the scenario is left or over-released.
    if (!m_Report.ledgerTable.empty())
      m_Out << "<details class=\"ledger\"><summary>Reference ledger</summary>\n<pre>"
            << HtmlLines(m_Report.ledgerTable) << "</pre>\n</details>\n";
    m_Out << "</section>\n";
  }

  void Tree() {
    m_Out << "<details id=\"product-tree\"><summary>Product tree</summary>\n";
    Nodes(m_Report.tree);
    m_Out << "</details>\n";
  }

  // Calls itself for the children while the item is still open, so that their list nests inside
  // it. The test for no nodes ends the recursion and avoids an empty list under each leaf; the
  // depth of the calls is that of the tree.
  void Nodes(const std::vector<ReportNode>& iNodes) {
    if (iNodes.empty()) return;
    m_Out << "<ul>\n";
    for (const ReportNode& node : iNodes) {
      m_Out << "<li>" << HtmlText(node.text);
      Nodes(node.children);
      m_Out << "</li>\n";
    }
    m_Out << "</ul>\n";
  }

  const ReportData& m_Report;
  std::ostream& m_Out;
  // Fixed at construction, so that links and table cannot disagree about whether rows exist.
  const bool m_RowsShown;
};

}  // namespace

std::string HtmlText(const std::string& iText) {
  // Printable comes first, so that whatever it puts into the text is escaped as well. Escaping
  // first would hand it the entities to work on.
  const std::string printable = Printable(iText);
  std::string text;
  text.reserve(printable.size());
  // Each character is looked at once and the result goes to a separate string, so the ampersand of
  // an entity just added is not escaped again. Both kinds of quote are replaced, which lets the
  // text stand inside an attribute value.
  for (char c : printable) {
    switch (c) {
      case '&':
        text += "&amp;";
        break;
      case '<':
        text += "&lt;";
        break;
      case '>':
        text += "&gt;";
        break;
      case '"':
        text += "&quot;";
        break;
      case '\'':
        text += "&#39;";
        break;
      default:
        text += c;
    }
  }
  return text;
}

void WriteReport(const ReportData& iReport, std::ostream& oOut) { Writer(iReport, oOut).Write(); }

}  // namespace qovscene
