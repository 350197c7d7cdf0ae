// The JSON document of a play: the run's head, one "steps" entry per step, the scenes, the
// model's facts and the run's end, each a walk of the run's view.
#pragma once

#include <ostream>

#include "RunView.h"

namespace qovscene {

// The version of the JSON document's layout, its "format" key. 4: several files give one
// document that holds each file's (series/), and a play's document has a "model" object (a
// STEP model's cameras, views and own counts; null for a scenario file). 5: a play's step may
// be a show-only step, whose entry lists the annotations it shows ("shown"). 6: a file without
// a play gives the document of the play its changes stand for (its "steps"), and an apply may
// be followed by a display asked with it, object by object.
constexpr int kResultsFormat = 6;

// The document, closed, without a line break after it.
void WriteJson(const RunView& iView, std::ostream& oOut);

}  // namespace qovscene
