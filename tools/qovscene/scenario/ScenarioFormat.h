// The scenario file format: what each key of a scenario file means and what it may hold, read
// from a parsed document into a Scenario. Every problem is raised as a Failure with the JSON path
// of the offending value; values are tested for their type before they are read, so no
// conversion of the JSON library can throw.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "Scenario.h"

namespace qovscene {

// A JSON pointer token: "~" and "/" escaped.
std::string Token(const std::string& iKey);

// Reads the scenario of a document; iDefaultName names it when the file gives no name.
void ReadDocument(const nlohmann::json& iDocument, const std::string& iDefaultName,
                  Scenario& oScenario);

}  // namespace qovscene
