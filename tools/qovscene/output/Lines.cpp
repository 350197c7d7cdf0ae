// The lines that close the tables and the report.
#include "Lines.h"

#include <string>

namespace qovscene {

// The leading std::string makes the sum a string concatenation; two plain literals could not be
// added.
std::string ReferencesLine(bool iBalanced) {
  return std::string("references: ") +
         (iBalanced ? "balanced, every object of the scenario destroyed" : "NOT balanced");
}

// Zero violations get a wording of their own; any other count is put in as a number, so 3 gives
// "contract: 3 violations" and the pointer to the list.
std::string ContractLine(std::size_t iViolations) {
  return "contract: " + (iViolations == 0 ? std::string("kept, no violation recorded")
                                          : std::to_string(iViolations) +
                                                " violations (listed under the mismatches)");
}

// Formats the stored counts as one line, without a line break at its end.
std::string SummaryLine(const Summary& iSummary) {
  return "summary: " + std::to_string(iSummary.representations) + " representations enumerated, " +
         std::to_string(iSummary.sets) + " sets, " + std::to_string(iSummary.annotations) +
         " annotations, " + std::to_string(iSummary.properties) + " properties captured, " +
         std::to_string(iSummary.mismatches) + " mismatches, " +
         std::to_string(iSummary.failureReports) + " failure reports";
}

}  // namespace qovscene
