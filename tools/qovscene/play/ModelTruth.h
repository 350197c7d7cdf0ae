// What a model file says of itself, beside the product and play imported from it: what each of
// its saved views presents, and its own counts. A play of the model holds it due: under the scene
// of a view an annotation is shown exactly when the view presents it. Plain data, so that the
// comparison needs nothing of the reader that gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qovscene {

// What the file says one saved view presents: the UUIDs of its annotations, each once, in the
// order the view first lists them.
struct ViewTruth {
  std::string name;  // the scene's name
  std::vector<std::string> presented;
  int entity = 0;     // its draughting model
  long counted = -1;  // the file's own count of its annotations ("pmi validation property")
};

struct ModelTruth {
  std::vector<ViewTruth> views;
  std::vector<std::string> annotations;  // every annotation's UUID, set by set, list by list
  std::size_t cameras = 0;               // the file's camera models
  std::vector<int> camerasWithoutView;   // those that no view holds
  long annotationsCounted = -1;          // the file's count of its annotations, -1 when none
};

// What one display of a scene showed: the annotations whose show attribute was 0 (shown) or 1
// (hidden); one whose query failed is in neither.
struct SceneDisplay {
  std::string name;
  std::vector<std::string> shown;
  std::vector<std::string> hidden;
};

// The differences between the displays of a play and the file's truth: under the scene of
// view V an annotation is shown exactly when V presents it, and as many as the file counts for V
// where it counts them. One line per difference (an annotation shown or hidden against the
// view, or in neither list; another number shown than counted), one per view whose scene was
// never displayed, one when the file counts another number of annotations than it holds, and one
// when it holds camera models but saves no view; displays of other scenes are not the file's to
// judge. Each line names what it is about: "the file's views: ..." or "the file's counts: ...".
// Each comes with the display it was found in (SIZE_MAX for a view whose scene was never
// displayed, and for the file's own counts) and the annotation's UUID (empty when none).
struct TruthMismatch {
  std::string text;
  std::size_t display = SIZE_MAX;
  std::string uuid;
};
std::vector<TruthMismatch> TruthMismatchesAbout(const ModelTruth& iTruth,
                                                const std::vector<SceneDisplay>& iDisplays);
// Their texts alone.
std::vector<std::string> TruthMismatches(const ModelTruth& iTruth,
                                         const std::vector<SceneDisplay>& iDisplays);

}  // namespace qovscene
