// Random product structures, with and without host faults, for a fixed set of seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "QOVRandomScenario.h"
#include "QOVSim.h"
#include "QOVSimOperations.h"
#include "QOVTestSupport.h"

namespace {

std::string Joined(const std::vector<std::string>& iLines) {
  std::string text;
  for (const std::string& line : iLines) text += "  " + line + "\n";
  return text;
}

const uint32_t kSeeds = 200;

class RandomScenarios : public HostTest {};

TEST_F(RandomScenarios, CaptureThenRestoreGivesBackWhatWasCaptured) {
  qovsim::StreamCapture quiet(2);
  std::size_t sets = 0;
  std::size_t annotations = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
    std::vector<std::string> problems;
    {
      qovsim::World scenarioWorld;
      qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(scenarioWorld, seed);
      problems = qovtest::CheckCaptureRestoreAndDisplay(scenarioWorld, scenario);
      sets += scenario.sets.size();
      annotations += scenario.annotations.size();
    }
    EXPECT_TRUE(problems.empty()) << "seed " << seed << ":\n" << Joined(problems);
    EXPECT_TRUE(qovsim::Ledger::BalancedSince(mark)) << "seed " << seed << ":\n"
                                                     << qovsim::Ledger::TableSince(mark);
  }
  // The seeds must give sets and annotations to check, or the loop above proves nothing.
  EXPECT_GT(sets, static_cast<std::size_t>(kSeeds));
  EXPECT_GT(annotations, sets);
  std::cout << "[ shapes   ] " << sets << " sets, " << annotations << " annotations over " << kSeeds
            << " seeds\n";
  qovsim::Reports::Clear();
}

// The stand-in's list of the operations it journals is what a host program offers to fault:
// every operation a play of the module journals, trace-only calls included, must be on it.
TEST_F(RandomScenarios, EveryOperationAPlayJournalsIsOnTheStandInsList) {
  qovsim::StreamCapture quiet(2);
  const qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", "1");
  std::set<std::string> journaled;
  std::set<std::string> unlisted;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    qovsim::World scenarioWorld;
    qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(scenarioWorld, seed);
    for (const qovsim::Call& call : qovtest::PlayAndRecord(scenarioWorld, scenario, {}).calls) {
      journaled.insert(call.op);
      if (!qovsim::IsJournaledOperation(call.op)) unlisted.insert(call.op);
    }
  }
  EXPECT_TRUE(unlisted.empty()) << Joined({unlisted.begin(), unlisted.end()});
  // The plays reach most of the list, or the check above proves little.
  EXPECT_GE(journaled.size(), 40u) << Joined({journaled.begin(), journaled.end()});
  const std::vector<std::string>& listed = qovsim::JournaledOperations();
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  qovsim::Reports::Clear();
}

TEST_F(RandomScenarios, HostFaultsEndCleanly) {
  qovsim::StreamCapture quiet(2);
  int fired = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    for (double rate : {0.02, 0.1}) {
      const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
      std::vector<std::string> problems;
      {
        qovsim::World scenarioWorld;
        qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(scenarioWorld, seed);
        problems = qovtest::PlayWithFaults(scenarioWorld, scenario, seed, rate);
        fired += scenario.faultsFired;
      }
      EXPECT_TRUE(problems.empty()) << "seed " << seed << ", rate " << rate << ":\n"
                                    << Joined(problems);
      EXPECT_TRUE(qovsim::Ledger::BalancedSince(mark))
          << "seed " << seed << ", rate " << rate << ":\n"
          << qovsim::Ledger::TableSince(mark);
    }
  }
  EXPECT_GT(fired, static_cast<int>(kSeeds));
  std::cout << "[ faults   ] " << fired << " host calls made to fail over " << 2 * kSeeds
            << " runs\n";
  qovsim::Reports::Clear();
}

// The first line where two plays differ, or empty when they agree.
std::string FirstDifference(const qovtest::Outcome& iOff, const qovtest::Outcome& iOn) {
  const std::size_t common = std::min(iOff.lines.size(), iOn.lines.size());
  for (std::size_t i = 0; i < common; ++i)
    if (iOff.lines[i] != iOn.lines[i]) return "off: " + iOff.lines[i] + "\n  on:  " + iOn.lines[i];
  if (iOff.lines.size() != iOn.lines.size())
    return "off gives " + std::to_string(iOff.lines.size()) + " lines, on " +
           std::to_string(iOn.lines.size());
  if (iOff.faultsFired != iOn.faultsFired) return "faults fired differ";
  return "";
}

// Every host call of a play, the ones the outcome's lines leave out (alias and implementation
// asks) included.
std::vector<std::string> CallTexts(const qovtest::Outcome& iOutcome) {
  std::vector<std::string> texts;
  for (const qovsim::Call& call : iOutcome.calls) texts.push_back(call.Text());
  return texts;
}

// The navigation getters may give any pointer of the object they hand back. With the
// navigation-entity pointer in place of the root, each seed plays the same and makes the same
// host calls, without faults and with faults planned from the first play.
TEST_F(RandomScenarios, NavigationThroughAnyPointerOfTheObjectPlaysTheSame) {
  qovsim::StreamCapture quiet(2);
  int fired = 0;
  for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
    auto play = [&](bool iFacets, const std::vector<qovsim::FaultRule>& iFaults) {
      const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
      qovtest::Outcome outcome;
      {
        qovsim::World scenarioWorld;
        scenarioWorld.navigationGivesFacets = iFacets;
        qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(scenarioWorld, seed);
        outcome = qovtest::PlayAndRecord(scenarioWorld, scenario, iFaults);
      }
      EXPECT_TRUE(qovsim::Ledger::BalancedSince(mark)) << "seed " << seed << ":\n"
                                                       << qovsim::Ledger::TableSince(mark);
      return outcome;
    };
    const qovtest::Outcome roots = play(false, {});
    const qovtest::Outcome facets = play(true, {});
    EXPECT_EQ(FirstDifference(roots, facets), "") << "seed " << seed << ", no fault";
    EXPECT_EQ(CallTexts(roots), CallTexts(facets)) << "seed " << seed << ", no fault";

    const std::vector<qovsim::FaultRule> faults =
        qovtest::PlanFaultsByCall(roots.calls, seed, 0.05);
    const qovtest::Outcome rootsFaulted = play(false, faults);
    const qovtest::Outcome facetsFaulted = play(true, faults);
    EXPECT_EQ(FirstDifference(rootsFaulted, facetsFaulted), "")
        << "seed " << seed << ", " << faults.size() << " faults planned";
    EXPECT_EQ(CallTexts(rootsFaulted), CallTexts(facetsFaulted)) << "seed " << seed;
    fired += rootsFaulted.faultsFired;
  }
  EXPECT_GT(fired, static_cast<int>(kSeeds));
  qovsim::Reports::Clear();
}

// The seeds of the tracing comparison, in blocks that run side by side.
const uint32_t kSeedBlocks = 8;
const uint32_t kSeedsPerBlock = kSeeds / kSeedBlocks;
static_assert(kSeeds % kSeedBlocks == 0, "every seed belongs to one block");

class TracingComparison : public HostTest, public ::testing::WithParamInterface<uint32_t> {};

// Each seed, with objects lacking aliases (some, or all), is played with tracing off and on,
// first without faults, then with faults planned by operation and object from the unfaulted
// play: everything but the reports and the trace text is the same.
TEST_P(TracingComparison, TracingChangesNothingButReportsAndTraceText) {
  qovsim::StreamCapture quiet(2);
  int plays = 0;
  std::size_t planned = 0;
  int fired = 0;
  int traceOnlyCalls = 0;
  const uint32_t first = 1 + GetParam() * kSeedsPerBlock;
  for (uint32_t seed = first; seed < first + kSeedsPerBlock; ++seed) {
    for (double aliasChance : {0.3, 1.0}) {
      auto play = [&](bool iTracing, const std::vector<qovsim::FaultRule>& iFaults) {
        const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
        qovtest::Outcome outcome;
        {
          qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", iTracing ? "1" : nullptr);
          qovsim::World scenarioWorld;
          qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(scenarioWorld, seed);
          qovtest::TakeAliasesAway(scenarioWorld, scenario, seed, aliasChance);
          outcome = qovtest::PlayAndRecord(scenarioWorld, scenario, iFaults);
        }
        EXPECT_TRUE(qovsim::Ledger::BalancedSince(mark)) << "seed " << seed << ":\n"
                                                         << qovsim::Ledger::TableSince(mark);
        ++plays;
        return outcome;
      };
      const qovtest::Outcome off = play(false, {});
      const qovtest::Outcome on = play(true, {});
      EXPECT_EQ(FirstDifference(off, on), "")
          << "seed " << seed << ", aliases taken at " << aliasChance << ", no fault";
      for (const qovsim::Call& call : on.calls) traceOnlyCalls += qovtest::IsTraceOnlyCall(call);

      const std::vector<qovsim::FaultRule> faults =
          qovtest::PlanFaultsByCall(off.calls, seed, 0.05);
      const qovtest::Outcome offFaulted = play(false, faults);
      const qovtest::Outcome onFaulted = play(true, faults);
      EXPECT_EQ(FirstDifference(offFaulted, onFaulted), "")
          << "seed " << seed << ", aliases taken at " << aliasChance << ", " << faults.size()
          << " faults planned";
      planned += faults.size();
      fired += offFaulted.faultsFired;
    }
  }
  EXPECT_GT(fired, static_cast<int>(kSeedsPerBlock));
  EXPECT_GT(traceOnlyCalls, static_cast<int>(kSeedsPerBlock));
  std::cout << "[ tracing  ] " << plays << " plays of seeds " << first << " to "
            << first + kSeedsPerBlock - 1 << " compared off/on; " << planned << " faults planned, "
            << fired << " fired in each faulted pair; " << traceOnlyCalls
            << " trace-only host calls made with tracing on\n";
  qovsim::Reports::Clear();
}

INSTANTIATE_TEST_SUITE_P(SeedBlocks, TracingComparison, ::testing::Range(0u, kSeedBlocks));

}  // namespace
