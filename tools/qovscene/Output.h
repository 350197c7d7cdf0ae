// Writing the results: readable tables, one per step, or one JSON document, both from the
// compared results (PlayResults.h); or the summary line alone. These are the parts around the
// steps.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Results.h"
#include "Writers.h"

namespace qovscene {

// One display of a scene, for the "scenes" list: the annotations shown (show attribute 0 once
// the filter returned) and hidden (1); a failed call puts an annotation in neither.
struct SceneShown {
  std::string name;
  std::size_t step = 0;  // the step entry that displayed it
  std::vector<const std::string*> shown;
  std::vector<const std::string*> hidden;
  void Add(const Shown& iShown, const std::string* iUuid) {
    if (iShown.result < 0 || !iShown.hasShow) return;
    if (iShown.show == 0) shown.push_back(iUuid);
    if (iShown.show == 1) hidden.push_back(iUuid);
  }
};

// What the tables and the document write after the steps: the faults, the failure reports with the
// step that caused each, the mismatches, the references, the contract and the summary.
struct RunEnd {
  const RunInfo& run;
  const std::vector<bool>& faultFired;
  std::function<std::string(std::size_t)> reportStep;
  const std::vector<std::string>& mismatches;
  bool balanced;
  const std::string& ledgerTable;
  const std::vector<std::string>& violations;
  const Summary& summary;
};

void WriteTablesHead(const RunInfo& iRun, const Scenario& iScenario, std::ostream& oOut);
void WriteTablesEnd(const RunEnd& iEnd, std::ostream& oOut);
void WriteJsonHead(const RunInfo& iRun, const Scenario& iScenario, JsonOut& oJson);
void WriteScenes(const std::vector<SceneShown>& iScenes, JsonOut& oJson);
// Closes the document.
void WriteJsonEnd(const RunEnd& iEnd, JsonOut& oJson);

// "references: balanced, ..." or "references: NOT balanced".
std::string ReferencesLine(bool iBalanced);
// "contract: kept, ..." or "contract: <V> violations ...".
std::string ContractLine(std::size_t iViolations);

// "summary: <R> representations enumerated, <S> sets, <A> annotations, <P> properties
// captured, <M> mismatches, <F> failure reports"
std::string SummaryLine(const Summary& iSummary);

}  // namespace qovscene
