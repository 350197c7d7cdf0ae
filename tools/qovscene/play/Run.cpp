#include "Run.h"

#include "Due.h"
#include "Steps.h"

#include "QOVSim.h"

namespace qovscene {

namespace {

RunInfo InfoOf(const RunRequest& iRequest) {
  RunInfo run;
  run.module = iRequest.module;
  run.trace = iRequest.trace;
  run.faults = iRequest.faultTexts;
  run.dictionary = qovsim::Dictionary::Entries();
  return run;
}

// The steps played, then held to what they were due to give: the reports the host received
// while they played are the run's.
PlayResults Compared(const RunRequest& iRequest, RunInfo& ioRun,
                     const std::vector<StepResult>& iSteps, const PlaySeen& iSeen) {
  ioRun.reports = qovsim::Reports::All();
  return ComparePlay(ioRun, *iRequest.scenario, iSteps, iSeen, iRequest.truth);
}

}  // namespace

RunOutcome::RunOutcome(const RunRequest& iRequest)
    : run(InfoOf(iRequest)),
      steps(ComputeDue(*iRequest.scenario)),
      seen(PlaySteps(*iRequest.scenario, iRequest.filters, iRequest.faults, steps, iRequest.probe)),
      results(Compared(iRequest, run, steps, seen)) {}

std::unique_ptr<RunOutcome> Run(const RunRequest& iRequest) {
  return std::make_unique<RunOutcome>(iRequest);
}

}  // namespace qovscene
