// The host operations the stand-in journals, by the names its journal and fault plan give them:
// each one can be told to fail. A host program that lets its user fault an operation offers
// these names.
#pragma once

#include <string>
#include <vector>

#include "QOVObjectModel.h"

namespace qovsim {

// Every operation the stand-in enters in its journal, sorted by name, each once.
QOVHostExport const std::vector<std::string>& JournaledOperations();
// True when iOp is one of them.
QOVHostExport bool IsJournaledOperation(const std::string& iOp);

}  // namespace qovsim
