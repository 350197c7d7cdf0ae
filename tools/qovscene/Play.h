// Playing a scenario in the stand-in host: the product structure is built, and the runner
// acts as the scene framework and as the display code, with the module that was loaded.
// Everything seen is copied into plain values before the host objects are destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Expected.h"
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

  // What each scene holds, by object: the code of the property named by its UUID, 0 when
  // there is none.
  std::vector<int8_t> codeA, codeB;
  // Properties of a representation's overload named by none of its objects.
  struct Stray {
    char scene = 'A';
    uint32_t rep = 0;
    std::string property;
    int32_t code = 0;
  };
  std::vector<Stray> strays;
  std::size_t properties = 0;  // in the overloads of both scenes

  std::vector<int8_t> enableAfter, visuAfter;  // by object (sets only; members 0)
  std::vector<Shown> shownA, shownB;           // by object
  std::map<std::string, int> notifications;    // owner label -> count

  // Where the steps begin in the host's list of failure reports.
  struct Mark {
    std::string step;
    std::size_t firstReport = 0;
  };
  std::vector<Mark> marks;

  // The fault rules, and whether each fired.
  std::vector<bool> faultFired;
  std::string firedText;

  // The reference ledger once the scenario's objects are gone.
  bool balanced = true;
  std::string ledgerTable;

  // What the host recorded as broken contract over the whole process, the module's load
  // included: one line each.
  std::vector<std::string> violations;
};

struct Filters {
  qovsim::Display::PropertiesFilter get = nullptr;
  qovsim::Display::PropertiesFilter set = nullptr;
};

// Told when the runner hands over to the host (the stand-in, and the module through it) and
// when it takes over again, so that a benchmark can tell their time and memory apart.
class Probe {
 public:
  // iStep: "build", "enumerate", "capture A", "capture B", "apply A", "display", "teardown".
  virtual void Host(const char* iStep) = 0;
  virtual void Runner() = 0;

 protected:
  ~Probe() = default;
};

// Whether each fault rule fired, from what the fault plan recorded so far.
std::vector<bool> FaultsFired(const std::vector<qovsim::FaultRule>& iFaults);

// Builds the scenario, enumerates the root occurrence's representations, captures "A",
// makes the changes, captures "B", applies "A" and asks the display filter under both
// scenes. The fault rules, if any, hold from the enumeration on.
Observed Play(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
              const std::vector<uint32_t>& iChangeTargets, const Filters& iFilters,
              const std::vector<qovsim::FaultRule>& iFaults, Probe* iProbe = nullptr);

}  // namespace qovscene
