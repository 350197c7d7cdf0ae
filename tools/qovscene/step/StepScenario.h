// The mapping of a STEP model, as the reader gave it, onto the runner's scenario and the file's
// truth.
#pragma once

#include <string>

#include "StepImport.h"
#include "StepModel.h"

namespace qovscene::step {

// The kind an annotation's own name gives, in a model that holds presentation only.
Kind KindOfName(const std::string& iName);

// The scenario document and the truth of a model; iStem names the UUIDs ("<stem>#N"), iFile
// the scenario. On a product structure that contains itself, false and oError names the usage.
bool BuildImport(const StepModel& iModel, const std::string& iStem, const std::string& iFile,
                 Import& oImport, std::string& oError);

}  // namespace qovscene::step
