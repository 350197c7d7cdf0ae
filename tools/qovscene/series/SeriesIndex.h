// The report folder of a series (--report=DIR with several files): one run report per file,
// written by its child and named after the file, and index.html, which lists every file with
// the figures of its line and links each to its report.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "SeriesOutput.h"

namespace qovscene::series {

// Makes the folder and the folders above it that are missing; false with the reason in oError
// when it cannot be made, or when the path exists and is not a folder.
bool MakeFolder(const std::string& iPath, std::string& oError);

// The report's name for each file, "<base name>.html": the base name's control characters
// each become '_' (a '/' cannot be in it), a long one is cut to 200 bytes, and a name already
// taken, by an earlier file or by the index, gets " (2)", " (3)", ... before ".html".
std::vector<std::string> ReportNames(const std::vector<std::string>& iFiles);

constexpr const char* kIndexName = "index.html";

// The index page, under the run report's rules: its style inline, no script, a content
// security policy that forbids every other resource, and every text made printable and
// escaped once.
void WriteIndex(const std::vector<FileOutcome>& iOutcomes, const Total& iTotal, unsigned iTimeout,
                std::ostream& oOut);

}  // namespace qovscene::series
