// The results of a run as one JSON document: for each step what was expected and what the
// module produced, the failure reports, the mismatches and the summary. The tables and the
// --json output are both written from this document.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Expected.h"
#include "Play.h"
#include "QOVSim.h"
#include "Scenario.h"

namespace qovscene {

using Json = nlohmann::ordered_json;

struct RunInfo {
  std::string module;
  std::vector<qovsim::DictionaryEntry> dictionary;
  std::vector<qovsim::Report> reports;
  bool trace = false;
};

Json BuildResults(const RunInfo& iRun, const Scenario& iScenario,
                  const std::vector<ObjectId>& iObjects, const Expected& iExpected,
                  const Observed& iObserved);

// "S_OK", "E_FAIL", "E_UNEXPECTED", ... or the code in hexadecimal.
std::string ResultName(HRESULT iResult);

}  // namespace qovscene
