// Seeded random scenarios: product structures of a few levels with shared sub-products, both
// navigation ways, annotation sets and annotations with random flags; and the checks a
// scenario must pass, with or without host faults.
#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "QOVSimWorld.h"

namespace qovtest {

struct RandomScenario {
  qovsim::Occurrence* context = nullptr;
  std::vector<qovsim::RepRef*> reps;          // every representation
  std::vector<qovsim::RepRef*> repsWithSets;  // those under which a set is found
  std::vector<qovsim::LightSet*> sets;
  std::vector<qovsim::Annotation*> annotations;           // in their sets' lists
  std::map<qovsim::LightSet*, qovsim::RepRef*> repOfSet;  // where each set is found
  bool referenceWayOnly = true;                           // no product takes the occurrence way
  int faultsFired = 0;  // how many host calls PlayWithFaults made fail
};

// Builds a scenario from a seed into the world.
RandomScenario BuildRandomScenario(qovsim::World& ioWorld, uint32_t iSeed);

// Plays capture, a change of every set's flags, and restore, and the display query; gives the
// differences from what the scenario says, one line each (none when all agree).
std::vector<std::string> CheckCaptureRestoreAndDisplay(qovsim::World& ioWorld,
                                                       RandomScenario& ioScenario);

// Plays the same with host faults fired at the rate given (per call, 0 to 1); gives what broke
// of the end conditions: an exception, a result an entry point may not give, E_UNEXPECTED
// without a failure report. The caller checks the ledger once the world is gone.
std::vector<std::string> PlayWithFaults(qovsim::World& ioWorld, RandomScenario& ioScenario,
                                        uint32_t iSeed, double iRate);

}  // namespace qovtest
