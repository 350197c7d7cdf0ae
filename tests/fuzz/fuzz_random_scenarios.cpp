// libFuzzer target over the random scenarios: the input chooses the seed and the fault rate.
// Any broken check or unbalanced ledger aborts, so the fuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QOVRandomScenario.h"
#include "QOVSim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize) {
  uint32_t seed = 0;
  std::memcpy(&seed, iData, iSize < sizeof seed ? iSize : sizeof seed);
  const double rate = iSize > sizeof seed ? iData[sizeof seed] / 1024.0 : 0.0;

  qovsim::Journal::SetEnabled(false);
  qovsim::Reports::Clear();
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  std::vector<std::string> problems;
  {
    qovsim::World world;
    qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(world, seed);
    problems = rate == 0.0 ? qovtest::CheckCaptureRestoreAndDisplay(world, scenario)
                           : qovtest::PlayWithFaults(world, scenario, seed, rate);
  }
  const bool balanced = qovsim::Ledger::BalancedSince(mark);
  if (problems.empty() && balanced) return 0;
  std::fprintf(stderr, "seed %u, rate %g\n", seed, rate);
  for (const std::string& problem : problems) std::fprintf(stderr, "  %s\n", problem.c_str());
  if (!balanced) std::fprintf(stderr, "%s", qovsim::Ledger::TableSince(mark).c_str());
  std::abort();
}
