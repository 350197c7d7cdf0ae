// The import of a STEP model: a product structure with its annotations, as a scenario document
// in the runner's file format, with a play that captures one scene per saved view and applies
// each one; beside it, what the file itself says each view presents.
//
// The model is read with Open CASCADE (in this room only: nothing else of the runner links it).
// The product structure, the annotations and the saved views are taken from the STEP entities
// that its reader loads, where the entity numbers that name them are known.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qovscene::step {

// What the file says one saved view presents: the UUIDs of its annotations, each once, in the
// order the view first lists them.
struct ViewTruth {
  std::string name;  // the scene's name
  std::vector<std::string> presented;
};

struct Import {
  std::string scenario;  // the text of a scenario file (JSON), with its "play"
  std::vector<ViewTruth> views;
  std::vector<std::string> annotations;  // every annotation's UUID, set by set, list by list
};

// What one display of a scene showed: the annotations whose show attribute was 0 (shown) or 1
// (hidden); one whose query failed is in neither.
struct SceneDisplay {
  std::string name;
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

// The differences between the displays of a play and the file's truth: under the scene of
// view V an annotation is shown exactly when V presents it. One line per difference (an
// annotation shown or hidden against the view, or in neither list), and one per view whose scene
// was never displayed; displays of other scenes are not the file's to judge.
std::vector<std::string> TruthMismatches(const Import& iImport,
                                         const std::vector<SceneDisplay>& iDisplays);

// The same differences, each with what it is about: the display it was found in (SIZE_MAX for
// a view whose scene was never displayed) and the annotation's UUID (empty when none).
struct TruthMismatch {
  std::string text;
  std::size_t display = SIZE_MAX;
  std::string uuid;
};
std::vector<TruthMismatch> TruthMismatchesAbout(const Import& iImport,
                                                const std::vector<SceneDisplay>& iDisplays);

// True when the file's text begins with "ISO-10303-21;" (whatever its name): a STEP file.
bool BeginsAsStep(const std::string& iPath);

// Where an import's time went (wall clock): the reader's own work (reading the file, then its
// transfer into the XDE document) and the mapping beside it (the walk of the entities and the
// scenario document), which is the runner's.
struct ImportTimes {
  std::chrono::steady_clock::duration read{};
  std::chrono::steady_clock::duration transfer{};
  std::chrono::steady_clock::duration mapping{};
};

// Reads the STEP model at iPath. On failure oError is one line naming the file (and the entity
// "#N" where one is at fault), and oImport is left as it was; nothing the reader says reaches
// standard output. iDuringRead, when given, is called inside the reader's guarded region, between
// the read and the transfer (a test makes it throw, as the reader might, or take its time).
// oTimes, when given, receives the times of a successful import.
//
// While the import runs longer than a second and standard error is a terminal, one line on
// standard error tells the file and the import's phase; it is erased when the import ends (the
// cursor back at the start of an empty line). When standard error is no terminal, nothing is
// written there.
bool ImportStep(const std::string& iPath, Import& oImport, std::string& oError,
                const std::function<void()>& iDuringRead = {}, ImportTimes* oTimes = nullptr);

}  // namespace qovscene::step
