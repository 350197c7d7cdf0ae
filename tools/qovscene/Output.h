// Writing the results: readable tables, one per step, or the JSON document itself. Both end
// with the summary's figures.
#pragma once

#include <ostream>
#include <string>

#include "Results.h"

namespace qovscene {

void WriteTables(const Json& iResults, std::ostream& oOut);
void WriteJson(const Json& iResults, std::ostream& oOut);

// "summary: <R> representations enumerated, <S> sets, <A> annotations, <P> properties
// captured, <M> mismatches, <F> failure reports"
std::string SummaryLine(const Json& iResults);

}  // namespace qovscene
