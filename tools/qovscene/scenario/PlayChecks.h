// The checks of a scenario's play, step by step, against the product as the steps before it
// left it.
#pragma once

#include "Scenario.h"

namespace qovscene {

// Resolves every step of the play against the product as the steps before it left it: the
// objects and places they name, the scenes they capture, apply and display, the occurrences
// an instance adds or takes off. Raises a Failure for the first step that cannot be played.
void CheckPlay(Scenario& ioScenario);

}  // namespace qovscene
