// The run's view, made once from a play's results: which objects each step lists, what a value
// given out of the packed range makes of a row, the flags a play gave none of, and the failure
// reports by step; and the tables, the JSON document and the report's data saying the same.
//
// The play is the built-in scenario's steps with every "got" value made the due one, so that
// each test plants the one departure it is about.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "output/Json.h"
#include "output/ReportOf.h"
#include "output/RunView.h"
#include "output/Tables.h"
#include "play/Due.h"
#include "scenario/ScenarioInput.h"

namespace {

using nlohmann::json;
using qovscene::kNotAsked;
using qovscene::kOdd;
using qovscene::StepKind;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

class RunViewOfAPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(qovscene::LoadBuiltInScenario(m_Scenario, error)) << error;
    m_Steps = qovscene::ComputeDue(m_Scenario);
    for (qovscene::StepResult& step : m_Steps) {
      step.enumerationGot.assign(step.enumerationDue.begin(), step.enumerationDue.end());
      step.enumerationLabels.resize(step.enumerationGot.size());
      for (qovscene::CallResult& call : step.calls) {
        call.got = call.due;
        call.made = call.isDue;
      }
      step.codeGot = step.codeDue;
      step.flagsGot = step.flagsDue;
      step.notificationsGot = step.notificationsDue;
      step.shownGot = step.shownDue;
      for (auto& kept : step.kept) kept.got = kept.due;
      step.reportsGot = step.reportsDue;
    }
  }

  // The entry of the play's first step of a kind.
  std::size_t EntryOf(StepKind iKind) const {
    for (std::size_t e = 1; e < m_Steps.size(); ++e)
      if (m_Steps[e].kind == iKind) return e;
    ADD_FAILURE() << "no step of kind " << qovscene::StepKey(iKind);
    return 0;
  }

  const qovscene::PlayResults& Results() {
    m_Results = std::make_unique<qovscene::PlayResults>(
        qovscene::ComparePlay(m_Run, m_Scenario, m_Steps, m_Seen));
    return *m_Results;
  }

  static json Document(const qovscene::RunView& iView) {
    std::ostringstream out;
    qovscene::WriteJson(iView, out);
    return json::parse(out.str());
  }
  static std::string Tables(const qovscene::RunView& iView) {
    std::ostringstream out;
    qovscene::WriteTables(iView, out);
    return out.str();
  }

  qovscene::Scenario m_Scenario;
  std::vector<qovscene::StepResult> m_Steps;
  qovscene::PlaySeen m_Seen;
  qovscene::RunInfo m_Run;
  std::unique_ptr<qovscene::PlayResults> m_Results;
};

TEST_F(RunViewOfAPlay, GivingWhatWasDueListsEveryLiveObjectAndNoMismatch) {
  const qovscene::RunView view(Results());
  ASSERT_EQ(view.steps.size(), m_Steps.size());
  const std::size_t capture = EntryOf(StepKind::Capture);
  EXPECT_EQ(view.steps[capture].objects.size(), m_Scenario.playObjects.size());
  EXPECT_EQ(view.steps[0].title, "step 1 (enumerate)");
  EXPECT_THAT(Tables(view), Not(HasSubstr("\n  ! ")));
  const json document = Document(view);
  EXPECT_EQ(document["steps"][capture]["objects"].size(), view.steps[capture].objects.size());
  EXPECT_EQ(document["scenes"].size(), view.scenes.size());
}

// An object absent on the due side but present on the given one is listed (and is a mismatch);
// absent on both sides it is not listed, in the view and in the document alike.
struct PresenceCase {
  const char* name;
  StepKind kind;
  bool gotPresent;
  bool listed;
};

class RunViewPresence : public RunViewOfAPlay,
                        public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(RunViewPresence, ListsAnObjectPresentOnEitherSide) {
  const PresenceCase& c = GetParam();
  const std::size_t entry = EntryOf(c.kind);
  qovscene::StepResult& step = m_Steps[entry];
  const uint32_t object = 2;
  if (c.kind == StepKind::Capture) {
    step.codeDue[object] = -1;
    step.codeGot[object] = c.gotPresent ? 2 : -1;
  } else {
    step.shownDue[object] = kNotAsked;
    step.shownGot[object] = c.gotPresent ? qovscene::Pack({S_OK, true, 0}) : kNotAsked;
  }
  const qovscene::RunView view(Results());
  const std::vector<uint32_t>& listed = view.steps[entry].objects;
  if (c.listed)
    EXPECT_THAT(listed, Contains(object));
  else
    EXPECT_THAT(listed, Not(Contains(object)));
  EXPECT_EQ(listed.size(), m_Scenario.playObjects.size() - (c.listed ? 0 : 1));
  EXPECT_EQ(Document(view)["steps"][entry]["objects"].size(), listed.size());
  EXPECT_EQ(Tables(view).find("\n  ! ") != std::string::npos, c.gotPresent);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunViewPresence,
    ::testing::Values(PresenceCase{"CodeGivenOnly", StepKind::Capture, true, true},
                      PresenceCase{"CodeOnNeitherSide", StepKind::Capture, false, false},
                      PresenceCase{"ShownGivenOnly", StepKind::Display, true, true},
                      PresenceCase{"ShownOnNeitherSide", StepKind::Display, false, false}),
    [](const ::testing::TestParamInfo<PresenceCase>& iInfo) { return iInfo.param.name; });

// A show attribute the packed byte cannot hold is kept beside it: it differs from any value due,
// and every output says the value given.
TEST_F(RunViewOfAPlay, AnOddValueGivenIsAMismatchInEveryOutput) {
  const std::size_t entry = EntryOf(StepKind::Display);
  qovscene::StepResult& step = m_Steps[entry];
  uint32_t object = 0;
  while (m_Scenario.playObjects[object].IsSet()) ++object;
  step.shownGot[object] = kOdd;
  step.oddGot[object] = {E_FAIL, true, 7};

  const qovscene::RunView view(Results());
  const qovscene::ShowPair pair = view.Show(view.steps[entry], object);
  EXPECT_TRUE(pair.Differs());
  EXPECT_EQ(pair.got.show, 7);
  EXPECT_TRUE(pair.DueAsked());

  const json document = Document(view);
  bool found = false;
  for (const json& row : document["steps"][entry]["objects"]) {
    if (row["uuid"] != qovscene::UuidOf(m_Scenario, m_Scenario.playObjects[object])) continue;
    found = true;
    EXPECT_EQ(row["shown"]["got"]["result"], "E_FAIL");
    EXPECT_EQ(row["shown"]["got"]["show"], 7);
  }
  EXPECT_TRUE(found);
  EXPECT_THAT(Tables(view), HasSubstr("E_FAIL, 7 (expected "));

  const qovscene::ReportData report = qovscene::ReportOf(view);
  std::size_t mismatched = 0;
  for (const qovscene::ReportRow& row : report.rows)
    for (const qovscene::ReportCell& cell : row.cells)
      if (cell.mismatch) {
        ++mismatched;
        EXPECT_THAT(report.cellTexts[cell.text], HasSubstr("E_FAIL, 7, expected "));
      }
  EXPECT_EQ(mismatched, 1U);
}

// A play that gave no flags for the sets after an apply shows the due ones, not a difference.
TEST_F(RunViewOfAPlay, FlagsNotGivenStandAsDue) {
  const std::size_t entry = EntryOf(StepKind::Apply);
  m_Steps[entry].flagsDue[0] = 1;
  m_Steps[entry].flagsGot.clear();
  const qovscene::RunView view(Results());
  const qovscene::SetFlags flags = view.Flags(view.steps[entry], 0);
  EXPECT_EQ(flags.enableGot, 1);
  EXPECT_EQ(flags.visuGot, 0);
  const json document = Document(view);
  const json& set = document["steps"][entry]["sets"][0];
  EXPECT_EQ(set["enable"]["got"], set["enable"]["expected"]);
  EXPECT_EQ(set["visu"]["got"], set["visu"]["expected"]);
}

// Failure reports: the steps that were due or gave any, each report named by its step (or the
// load), and a difference only where the reports due are compared.
TEST_F(RunViewOfAPlay, ReportsByStepDifferOnlyWhenCompared) {
  const std::size_t entry = EntryOf(StepKind::Apply);
  m_Steps[entry].reportsGot = 2;
  m_Run.reports.resize(2);
  for (const bool compared : {true, false}) {
    SCOPED_TRACE(compared ? "compared" : "not compared");
    qovscene::PlayResults results = Results();
    results.reportsCompared = compared;
    results.reportSteps = {SIZE_MAX, entry};
    const qovscene::RunView view(results);
    EXPECT_EQ(view.stepsWithReports, std::vector<std::size_t>{entry});
    EXPECT_EQ(view.steps[entry].ReportsDiffer(), compared);
    ASSERT_EQ(view.reportSteps.size(), 2U);
    EXPECT_EQ(view.reportSteps[0], "load");
    EXPECT_EQ(view.reportSteps[1], view.steps[entry].title);
    const json document = Document(view);
    EXPECT_EQ(document["reports"][1]["step"], view.steps[entry].title);
    EXPECT_EQ(document["steps"][entry]["reports"]["expected"].is_null(), !compared);
    const std::string tables = Tables(view);
    EXPECT_EQ(tables.find("! " + view.steps[entry].title) != std::string::npos, compared);
    const qovscene::ReportData report = qovscene::ReportOf(view);
    EXPECT_EQ(report.loadReports.size(), 1U);
    EXPECT_EQ(report.steps[entry].reports.size(), 1U);
  }
}

}  // namespace
