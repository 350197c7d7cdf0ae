// The report's model, filled from the run's view (RunView.h): its scenes (the very lists the
// JSON document's "scenes" are written from), its objects, its mismatches with what each is
// about, its failure reports by step, the contract and the product tree.
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "ReportOf.h"
#include "Writers.h"

namespace qovscene {

namespace {

constexpr std::size_t kNowhere = SIZE_MAX;

// What the filter's values make of an annotation, as the "scenes" lists take them.
Seen SeenOf(const Shown& iShown) {
  if (iShown.result < 0 || !iShown.hasShow) return Seen::Other;
  return iShown.show == 0 ? Seen::Shown : iShown.show == 1 ? Seen::Hidden : Seen::Other;
}

// The report's parts, filled in turn; each object of the play (by its index) is placed at a row
// or a group.
class Builder {
 public:
  explicit Builder(ReportData& oReport) : m_Report(oReport) {}

  void Head(const RunView& iView) {
    m_Report.name = iView.scenario.name;
    m_Report.source = iView.scenario.source;
    m_Report.summary = iView.summaryLine;
    m_Report.exit = iView.results.mismatches.empty() ? 0 : 1;
  }

  void Group(const Scenario& iScenario, uint32_t iObject, const ObjectId& iId) {
    const Set& set = SetOf(iScenario, iId);
    ReportGroup group;
    group.representation = iScenario.representations[iId.rep].name;
    group.alias = set.Alias();
    group.hasAlias = set.HasAlias();
    group.uuid = set.uuid;
    group.firstRow = group.endRow = m_Report.rows.size();
    m_Report.groups.push_back(std::move(group));
    Place(iObject, m_Report.groups.size() - 1, false);
  }

  // An annotation of the last group.
  void Row(const Scenario& iScenario, uint32_t iObject, const ObjectId& iId) {
    const Named& named = NamedOf(iScenario, iId);
    ReportGroup& group = m_Report.groups.back();
    ReportRow row;
    row.alias = named.Alias();
    row.hasAlias = named.HasAlias();
    row.uuid = named.uuid;
    row.list = ListName(iId.list);
    row.group = m_Report.groups.size() - 1;
    row.cells.resize(m_Report.scenes.size());
    ++group.members[iId.list];
    group.endRow = m_Report.rows.size() + 1;
    m_Row[&named.uuid] = m_Report.rows.size();
    m_Report.rows.push_back(std::move(row));
    Place(iObject, m_Report.rows.size() - 1, true);
  }

  // The scene columns; the rows' "got" comes from the scenes' own lists, where an annotation in
  // neither list is iElse(row, column): other, or absent.
  template <class Else>
  void Scenes(const std::vector<SceneShown>& iScenes, Else iElse) {
    for (std::size_t c = 0; c < iScenes.size(); ++c) {
      for (std::size_t r = 0; r < m_Report.rows.size(); ++r)
        m_Report.rows[r].cells[c].got = iElse(r, c);
      for (const std::string* uuid : iScenes[c].shown)
        m_Report.rows[m_Row.at(uuid)].cells[c].got = Seen::Shown;
      for (const std::string* uuid : iScenes[c].hidden)
        m_Report.rows[m_Row.at(uuid)].cells[c].got = Seen::Hidden;
    }
  }
  void SceneColumns(const std::vector<SceneShown>& iScenes) {
    for (const SceneShown& scene : iScenes) {
      m_Report.scenes.push_back(scene.name);
      m_Report.sceneSteps.push_back(scene.step);
    }
  }

  // The text a cell shows: the value given, and the one due where they differ.
  uint32_t CellText(const std::string& iGot, const std::string& iDue, bool iMismatch) {
    return Text(iMismatch ? iGot + ", expected " + iDue : iGot);
  }

  void Mismatches(const std::vector<std::string>& iTexts,
                  const std::vector<MismatchAbout>& iAbout) {
    for (std::size_t m = 0; m < iTexts.size(); ++m) {
      ReportMismatch mismatch;
      mismatch.text = iTexts[m];
      const MismatchAbout about = m < iAbout.size() ? iAbout[m] : MismatchAbout{};
      if (about.object != MismatchAbout::kNoObject && about.object < m_Place.size() &&
          m_Place[about.object].index != kNowhere) {
        const Placed& placed = m_Place[about.object];
        mismatch.target =
            placed.isRow ? ReportMismatch::Target::Row : ReportMismatch::Target::Group;
        mismatch.index = placed.index;
      } else if (about.step != MismatchAbout::kRun) {
        mismatch.target = ReportMismatch::Target::Step;
        mismatch.index = about.step;
      }
      m_Report.mismatches.push_back(std::move(mismatch));
    }
  }

  // Failure reports: each text goes to its step, or before the first.
  void Report(std::size_t iStep, const qovsim::Report& iReport) {
    std::string text = iReport.raw;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (iStep == kNowhere)
      m_Report.loadReports.push_back(std::move(text));
    else
      m_Report.steps[iStep].reports.push_back(std::move(text));
  }

  void End(const RunView& iView) {
    m_Report.contractLine = iView.contractLine;
    m_Report.referencesLine = iView.referencesLine;
    m_Report.ledgerTable = iView.results.seen.ledgerTable;
  }

  void Tree(const Scenario& iScenario) {
    ReportNode products{"products", {}};
    for (const Product& product : iScenario.products) {
      ReportNode node{"product " + product.name + AliasNote(product.hasAlias, product.alias), {}};
      for (const Child& child : product.representations)
        node.children.push_back({"representation instance " + child.name + " of " + child.of, {}});
      for (const Child& child : product.instances)
        node.children.push_back({"instance " + child.name + " of " + child.of, {}});
      products.children.push_back(std::move(node));
    }
    ReportNode representations{"representations", {}};
    for (const Representation& rep : iScenario.representations) {
      ReportNode node{"representation " + rep.name + AliasNote(rep.hasAlias, rep.alias), {}};
      for (const Set& set : rep.sets) {
        std::size_t members = 0;
        for (const auto& list : set.members) members += list.size();
        node.children.push_back({"set " + (set.HasAlias() ? set.Alias() : "(no alias)") + " (" +
                                     set.uuid + "): " + std::to_string(members) + " annotations",
                                 {}});
      }
      representations.children.push_back(std::move(node));
    }
    ReportNode occurrences{"occurrences", {}};
    if (!iScenario.occurrences.empty()) occurrences.children.push_back(Occurrence(iScenario, 0));
    m_Report.tree = {std::move(products), std::move(representations), std::move(occurrences)};
  }

 private:
  struct Placed {
    std::size_t index = kNowhere;
    bool isRow = false;
  };
  void Place(uint32_t iObject, std::size_t iIndex, bool iIsRow) {
    if (m_Place.size() <= iObject) m_Place.resize(iObject + 1);
    m_Place[iObject] = {iIndex, iIsRow};
  }
  uint32_t Text(const std::string& iText) {
    auto found = m_Texts.find(iText);
    if (found != m_Texts.end()) return found->second;
    const auto index = static_cast<uint32_t>(m_Report.cellTexts.size());
    m_Report.cellTexts.push_back(iText);
    m_Texts.emplace(iText, index);
    return index;
  }
  static std::string AliasNote(bool iHasAlias, const std::string& iAlias) {
    return iHasAlias ? " (alias " + iAlias + ")" : " (no alias)";
  }
  static ReportNode Occurrence(const Scenario& iScenario, std::size_t iIndex) {
    const qovscene::Occurrence& occurrence = iScenario.occurrences[iIndex];
    ReportNode node{occurrence.label + (occurrence.isRepresentation ? " (representation)" : ""),
                    {}};
    for (std::size_t child : occurrence.children)
      node.children.push_back(Occurrence(iScenario, child));
    return node;
  }

  ReportData& m_Report;
  std::vector<Placed> m_Place;                                // by object of the run
  std::unordered_map<const std::string*, std::size_t> m_Row;  // by UUID, as the scenes hold it
  std::unordered_map<std::string, uint32_t> m_Texts;
};

std::string ShownOrAbsent(bool iAsked, const Shown& iShown) {
  return iAsked ? ShownCell(iShown) : std::string("absent");
}

}  // namespace

const char* SeenName(Seen iSeen) {
  switch (iSeen) {
    case Seen::Shown:
      return "shown";
    case Seen::Hidden:
      return "hidden";
    case Seen::Other:
      return "other";
    case Seen::Absent:
      break;
  }
  return "absent";
}

ReportData ReportOf(const RunView& iView) {
  const Scenario& scenario = iView.scenario;
  ReportData report;
  Builder build(report);
  build.Head(iView);

  const std::vector<SceneShown>& scenes = iView.scenes;
  build.SceneColumns(scenes);
  // Groups by representation and set, as the representations list them (added sets after the
  // tree's own); in each, its annotations in play order.
  std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, std::vector<uint32_t>>> sets;
  for (uint32_t i = 0; i < scenario.playObjects.size(); ++i) {
    const ObjectId& id = scenario.playObjects[i];
    auto& entry = sets[{id.rep, id.set}];
    if (id.IsSet())
      entry.first = i;
    else
      entry.second.push_back(i);
  }
  std::vector<uint32_t> objectOfRow;
  for (const auto& set : sets) {
    build.Group(scenario, set.second.first, scenario.playObjects[set.second.first]);
    for (uint32_t i : set.second.second) {
      build.Row(scenario, i, scenario.playObjects[i]);
      objectOfRow.push_back(i);
    }
  }
  auto show = [&](std::size_t iColumn, std::size_t iRow) {
    return iView.Show(iView.steps[scenes[iColumn].step], objectOfRow[iRow]);
  };
  build.Scenes(scenes, [&](std::size_t iRow, std::size_t iColumn) {
    return show(iColumn, iRow).GotAsked() ? Seen::Other : Seen::Absent;
  });
  // A cell's text by its two packed values, made once for each pair (but for the odd values
  // given, which the packed byte does not hold).
  std::vector<uint32_t> texts(1U << 16, UINT32_MAX);
  for (std::size_t c = 0; c < scenes.size(); ++c) {
    for (std::size_t r = 0; r < report.rows.size(); ++r) {
      const ShowPair pair = show(c, r);
      ReportCell& cell = report.rows[r].cells[c];
      cell.due = pair.DueAsked() ? SeenOf(pair.due) : Seen::Absent;
      cell.mismatch = pair.Differs();
      uint32_t& text = texts[static_cast<std::size_t>(pair.duePacked) * 256 + pair.gotPacked];
      if (text != UINT32_MAX && pair.gotPacked != kOdd) {
        cell.text = text;
        continue;
      }
      cell.text = build.CellText(ShownOrAbsent(pair.GotAsked(), pair.got),
                                 ShownOrAbsent(pair.DueAsked(), pair.due), cell.mismatch);
      if (pair.gotPacked != kOdd) text = cell.text;
    }
  }

  build.Mismatches(iView.results.mismatches, iView.results.mismatchAbout);

  for (const StepView& view : iView.steps) {
    ReportStep step;
    step.title = view.title;
    step.dueKnown = view.reportsCompared;
    step.due = view.result->reportsDue;
    step.given = view.result->reportsGot;
    report.steps.push_back(std::move(step));
  }
  const std::vector<qovsim::Report>& reports = iView.results.run.reports;
  for (std::size_t r = 0; r < reports.size(); ++r)
    build.Report(iView.results.reportSteps[r], reports[r]);

  build.End(iView);
  build.Tree(scenario);
  return report;
}

}  // namespace qovscene
