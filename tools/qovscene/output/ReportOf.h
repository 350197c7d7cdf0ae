// The report's model, filled from the run's view: its scenes (the very lists the JSON document's
// "scenes" are written from), its objects, its mismatches with what each is about, its failure
// reports by step, the contract and the product tree.
#pragma once

#include "Report.h"
#include "RunView.h"

namespace qovscene {

ReportData ReportOf(const RunView& iView);

}  // namespace qovscene
