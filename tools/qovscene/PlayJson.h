// The JSON document of a play: the run's head, one "steps" entry per step, the scenes, the
// model's facts and the run's end, each a walk of the run's view.
#pragma once

#include <ostream>

#include "RunView.h"

namespace qovscene {

// The document, closed, without a line break after it.
void WriteJson(const RunView& iView, std::ostream& oOut);

}  // namespace qovscene
