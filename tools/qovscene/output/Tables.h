// The tables of a play: the run's head, one table (or a few, under one heading) per step, the
// failure reports by step and the run's end, each a walk of the run's view.
#pragma once

#include <ostream>

#include "RunView.h"

namespace qovscene {

void WriteTables(const RunView& iView, std::ostream& oOut);

}  // namespace qovscene
