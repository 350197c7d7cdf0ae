// The STEP import in a process of its own, so that the library's faults end that process and
// not the caller's.
#pragma once

#include <string>

#include "StepImport.h"

namespace qovscene::step {

// ImportStep in a process of its own, so that a fault of the library on a file it cannot read
// (a crash inside its read) ends that process and not the caller's: the import comes back whole
// through a pipe, or oError says why not, one line naming the file as ImportStep's do; a process
// ended by a signal gives "FILE: the STEP reader crashed (SIGSEGV)". The caller must have no
// other thread running (the process is forked).
bool ImportStepApart(const std::string& iPath, Import& oImport, std::string& oError);

}  // namespace qovscene::step
