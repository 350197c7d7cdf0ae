// What every output of a play shares beside its steps: the scenes it displayed, and the lines
// that close the tables and the report (or stand alone, as the summary does with --quiet).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Results.h"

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

// "references: balanced, ..." or "references: NOT balanced".
std::string ReferencesLine(bool iBalanced);
// "contract: kept, ..." or "contract: <V> violations ...".
std::string ContractLine(std::size_t iViolations);

// "summary: <R> representations enumerated, <S> sets, <A> annotations, <P> properties
// captured, <M> mismatches, <F> failure reports"
std::string SummaryLine(const Summary& iSummary);

}  // namespace qovscene
