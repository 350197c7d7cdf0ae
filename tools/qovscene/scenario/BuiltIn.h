// The scenario played when no file is given, as the text of a scenario file.
#pragma once

namespace qovscene {

const char* BuiltInScenarioText();

}  // namespace qovscene
