// Playing a scenario in the stand-in host: the product structure is built, and the runner
// acts as the scene framework and as the display code, with the module that was loaded.
// Everything seen is copied into plain values before the host objects are destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "Scenario.h"

namespace qovscene {

struct Observed {
  // The representations the enumeration gave, in order: the representation's index, or -1
  // for an object that is not one of the scenario's (then its label).
  std::vector<long> enumerated;
  std::vector<std::string> enumeratedLabels;

  struct Step {
    std::string object;
    HRESULT result = S_OK;
  };
  std::vector<Step> captureA, captureB, apply;

  // What each scene holds for a representation.
  struct Record {
    bool hasOverload = false;
    std::map<std::string, int32_t> codes;  // property name -> code
  };
  std::vector<Record> recordsA, recordsB;  // by representation

  std::vector<int> enableAfter, visuAfter;             // by object (sets only)
  std::vector<qovsim::Display::Shown> shownA, shownB;  // by object
  std::map<std::string, int> notifications;            // owner label -> count

  // Where the steps begin in the host's list of failure reports.
  struct Mark {
    std::string step;
    std::size_t firstReport = 0;
  };
  std::vector<Mark> marks;

  // The reference ledger once the scenario's objects are gone.
  bool balanced = true;
  std::string ledgerTable;
};

struct Filters {
  qovsim::Display::PropertiesFilter get = nullptr;
  qovsim::Display::PropertiesFilter set = nullptr;
};

// Builds the scenario, enumerates the root occurrence's representations, captures "A",
// makes the changes, captures "B", applies "A" and asks the display filter under both
// scenes. The fault rules, if any, hold from the enumeration on.
Observed Play(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
              const Filters& iFilters, const std::vector<qovsim::FaultRule>& iFaults);

}  // namespace qovscene
