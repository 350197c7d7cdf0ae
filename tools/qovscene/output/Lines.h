// The lines that close the tables and the report (or stand alone, as the summary does with
// --quiet): the references, the contract and the summary.
#pragma once

#include <cstddef>
#include <string>

#include "play/Compare.h"

namespace qovscene {

// "references: balanced, ..." or "references: NOT balanced".
std::string ReferencesLine(bool iBalanced);
// "contract: kept, ..." or "contract: <V> violations ...".
std::string ContractLine(std::size_t iViolations);

// "summary: <R> representations enumerated, <S> sets, <A> annotations, <P> properties
// captured, <M> mismatches, <F> failure reports"
std::string SummaryLine(const Summary& iSummary);

}  // namespace qovscene
