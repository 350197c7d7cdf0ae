// Playing a scenario in the stand-in host: the player acts as the scene framework and as the
// display code, with the module that was loaded, and fills the "got" fields of each step's entry.
#pragma once

#include <vector>

#include "Module.h"
#include "Probe.h"
#include "QOVSim.h"
#include "Results.h"
#include "scenario/Scenario.h"

namespace qovscene {

// Plays the steps in the stand-in host and fills the "got" fields. The fault rules hold from
// the first enumeration on.
PlaySeen PlaySteps(const Scenario& iScenario, const Filters& iFilters,
                   const std::vector<qovsim::FaultRule>& iFaults, std::vector<StepResult>& ioSteps,
                   Probe* iProbe = nullptr);

}  // namespace qovscene
