// The import of a STEP model: a product structure with its annotations, as a scenario document
// in the runner's file format, with a play that captures one scene per saved view and applies
// each one; beside it, what the file itself says each view presents, and its own counts.
//
// The model is read with Open CASCADE (in this room only: nothing else of the runner links it).
// The product structure, the annotations and the saved views are taken from the STEP entities
// that its reader loads, where the entity numbers that name them are known; nothing is
// transferred into a document of the library's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "play/ModelTruth.h"

namespace qovscene::step {

// The model's truth (its views and counts), with the scenario imported from it.
struct Import : ModelTruth {
  std::string scenario;  // the text of a scenario file (JSON), with its "play"
  // What the import left out, one line each (without the file's name), for standard error:
  // the cameras that save no view, the entities the reader could not give.
  std::vector<std::string> notes;
};

// True when the file's text begins with "ISO-10303-21;" (whatever its name): a STEP file.
bool BeginsAsStep(const std::string& iPath);

// Where an import's time went (wall clock): reading the file (the runner's pass over its text,
// then the reader's own read of its entities) and the mapping (the walk of the entities and
// the scenario document), which is the runner's.
struct ImportTimes {
  std::chrono::steady_clock::duration scan{};
  std::chrono::steady_clock::duration read{};
  std::chrono::steady_clock::duration mapping{};
};

// Reads the STEP model at iPath. On failure oError is one line naming the file (and the entity
// "#N" where one is at fault), and oImport is left as it was; nothing the reader says reaches
// standard output. iDuringRead, when given, is called inside the reader's guarded region, between
// the read and the mapping (a test makes it throw, as the reader might, or take its time).
// oTimes, when given, receives the times of a successful import.
//
// While the import runs longer than a second and standard error is a terminal, one line on
// standard error tells the file and the import's phase; it is erased when the import ends (the
// cursor back at the start of an empty line). When standard error is no terminal, nothing is
// written there.
bool ImportStep(const std::string& iPath, Import& oImport, std::string& oError,
                const std::function<void()>& iDuringRead = {}, ImportTimes* oTimes = nullptr);

}  // namespace qovscene::step
