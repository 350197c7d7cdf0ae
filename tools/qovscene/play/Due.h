// What a play is due to give, worked out from the scenario alone: each step's results (the "due"
// fields of its entry), the show attribute the display filter gives, and the owner a set's
// notifications go to. Nothing here looks at a host object or at what the module gave.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Results.h"
#include "scenario/Scenario.h"

namespace qovscene {

// One entry per step, the first enumeration first, with the "due" fields filled.
std::vector<StepResult> ComputeDue(const Scenario& iScenario);

// The show attribute the display filter gives an object under a scene: the values start from
// the object's own attribute (iCurrent), and the code recorded under the scene overrides it
// where it applies; E_FAIL, the values unchanged, when the scene holds no overload for the
// object's representation.
Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent);

// The label of the object that owns a set, as the host labels it.
std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet);

}  // namespace qovscene
