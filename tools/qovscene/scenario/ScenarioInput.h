// Reading a scenario: a file, standard input, a text or the built-in one, checked as a whole
// before anything is built: every reference resolves, every UUID is present and unique, the
// product tree has no cycle, and every set has one place where the host keeps it.
#pragma once

#include <cstddef>
#include <string>

#include "Scenario.h"

namespace qovscene {

// The largest scenario file read.
constexpr std::size_t kMaxScenarioBytes = std::size_t{256} << 20;

// Reads and checks a scenario file ("-": standard input). Only a regular file or standard
// input is read, up to kMaxScenarioBytes. On failure, oError is one line naming the file and
// the place in it (line and column for text that is not JSON, the JSON path otherwise).
bool LoadScenarioFile(const std::string& iPath, Scenario& oScenario, std::string& oError);
// Reads and checks a scenario given as JSON text; iSource names it in messages.
bool LoadScenarioText(const std::string& iText, const std::string& iSource, Scenario& oScenario,
                      std::string& oError);
// The scenario played when no file is given.
bool LoadBuiltInScenario(Scenario& oScenario, std::string& oError);

}  // namespace qovscene
