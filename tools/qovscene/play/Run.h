// One way to run: a scenario (read from a file, generated, or imported from a model beforehand),
// played with the module in the stand-in host and compared with what it makes due, and, for a
// model, with what the file says of itself. The program, the benches and the tests all run
// through it; it reads no file and needs no model reader.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Compare.h"
#include "ModelTruth.h"
#include "Module.h"
#include "Probe.h"
#include "QOVSim.h"
#include "scenario/Scenario.h"

namespace qovscene {

struct RunRequest {
  const Scenario* scenario = nullptr;
  const ModelTruth* truth = nullptr;  // a model's views and counts, held due as well; or none
  Filters filters;                    // the module, loaded
  std::string module;                 // its path, as the results name it
  std::vector<qovsim::FaultRule> faults;
  std::vector<std::string> faultTexts;  // the faults as given, as the results name them
  bool trace = false;                   // the module's trace lines are on
  Probe* probe = nullptr;               // told of each step as it plays (a bench's timing)
};

// What a run gives: what each step was due to give and gave, what the player saw, and the
// comparison (its mismatches and summary). It refers to the request's scenario, which must
// outlive it.
struct RunOutcome {
  explicit RunOutcome(const RunRequest& iRequest);
  RunOutcome(const RunOutcome&) = delete;
  RunOutcome& operator=(const RunOutcome&) = delete;

  // 0 when nothing differs, 1 when something does.
  int Status() const { return results.mismatches.empty() ? 0 : 1; }

  RunInfo run;
  std::vector<StepResult> steps;
  PlaySeen seen;
  PlayResults results;
};

// Plays the request's scenario. The fault rules hold from the first enumeration on; the host's
// failure reports are taken from the start of the play.
std::unique_ptr<RunOutcome> Run(const RunRequest& iRequest);

}  // namespace qovscene
