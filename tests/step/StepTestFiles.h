// Where the STEP import's tests find their models: the project's own STEP texts beside this
// header, and the real models in QOV_MODELS_DIR (by default ../shared/models beside the source
// tree). The build gives both folders (QOV_STEP_TEXTS_DIR, QOV_DEFAULT_MODELS_DIR).
#pragma once

#include <cstdlib>
#include <string>

#include "../support/QOVSceneRun.h"  // ReadText

namespace qovtest {

inline std::string StepTextPath(const std::string& iName) {
  return std::string(QOV_STEP_TEXTS_DIR) + "/" + iName;
}

inline std::string ModelsDir() {
  const char* dir = std::getenv("QOV_MODELS_DIR");
  return dir != nullptr && *dir != '\0' ? dir : QOV_DEFAULT_MODELS_DIR;
}

// The project's own STEP texts, and the test name each gives ("part_ap242.stp": part_ap242_stp).
inline const char* const kStepTexts[] = {
    "part_ap242.stp",  "part_ap203.stp",   "assembly_ap242.stp",    "no_annotations.stp",
    "views_ap242.stp", "labels_ap242.stp", "assembly_pmi_ap242.stp"};

inline std::string StepTextTestName(const char* iText) {
  std::string name = iText;
  for (char& c : name)
    if (c == '.') c = '_';
  return name;
}

}  // namespace qovtest
