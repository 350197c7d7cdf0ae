// Writing the results: readable tables, one per step, or one JSON document, both from the
// compared results; or the summary line alone.
#pragma once

#include <ostream>
#include <string>

#include "Results.h"

namespace qovscene {

void WriteTables(const Results& iResults, std::ostream& oOut);
void WriteJson(const Results& iResults, std::ostream& oOut);

// "summary: <R> representations enumerated, <S> sets, <A> annotations, <P> properties
// captured, <M> mismatches, <F> failure reports"
std::string SummaryLine(const Summary& iSummary);

}  // namespace qovscene
