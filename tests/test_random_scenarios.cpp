// Random product structures, with and without host faults, for a fixed set of seeds.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "QOVRandomScenario.h"
#include "QOVSim.h"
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

}  // namespace
