// Comparing a play: what each step was due to give beside what the module gave, and, for a
// model, the displays beside what the file says each view presents. The mismatches, each with
// what it is about, and the summary's figures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ModelTruth.h"
#include "QOVSim.h"
#include "Results.h"
#include "scenario/Scenario.h"

namespace qovscene {

// The run's facts: the module played, the host's dictionary and failure reports, the faults
// given and whether the module's trace lines were on.
struct RunInfo {
  std::string module;
  std::vector<qovsim::DictionaryEntry> dictionary;
  std::vector<qovsim::Report> reports;
  std::vector<std::string> faults;  // as given on the command line
  bool trace = false;
};

// The summary's figures.
struct Summary {
  std::size_t representations = 0;
  std::size_t sets = 0;
  std::size_t annotations = 0;
  std::size_t properties = 0;
  std::size_t mismatches = 0;
  std::size_t failureReports = 0;
};

// What a mismatch is about, kept beside its text so that a reader can point at its place: the
// step it was found at (the index of the play's step entry), and the object it names (by index
// in the play's objects), if any. Neither: the run as a whole
// (references, contract, faults).
struct MismatchAbout {
  static constexpr std::size_t kRun = SIZE_MAX;
  static constexpr uint32_t kNoObject = UINT32_MAX;
  std::size_t step = kRun;
  uint32_t object = kNoObject;
};

// What a STEP model's file says beside its product, for the JSON document's "model": its
// camera models, those that save no view, and its own counts of annotations (-1 where it gives
// none).
struct ModelFacts {
  std::size_t cameras = 0;
  std::vector<int> camerasWithoutView;
  struct View {
    std::string scene;
    int draughtingModel = 0;
    long counted = -1;
  };
  std::vector<View> views;
  long annotationsCounted = -1;
};

// A play's results compared: its steps, what the player saw, the mismatches and the summary.
struct PlayResults {
  const RunInfo& run;
  const Scenario& scenario;
  const std::vector<StepResult>& steps;
  const PlaySeen& seen;
  // Tracing off (the module's trace lines ask aliases), and a scenario whose reports are due.
  bool reportsCompared = true;
  std::vector<std::size_t> reportSteps;  // by report: the step entry that caused it
  std::vector<std::string> mismatches;
  std::vector<MismatchAbout> mismatchAbout;  // by mismatch
  Summary summary;
  std::optional<ModelFacts> model;  // a STEP model's; none for a scenario file

  // "step 3 (capture \"A\")", or "enumeration" for the first.
  std::string StepTitle(std::size_t iEntry) const;
  std::string Subject(uint32_t iObject) const;
};

// Compares what each step gave with what it was due to give. A model's play (iTruth, the file's
// own views and counts) is held to the file's truth as well: each difference is a mismatch, about
// the annotation it names, else the step that displayed the scene.
PlayResults ComparePlay(const RunInfo& iRun, const Scenario& iScenario,
                        const std::vector<StepResult>& iSteps, const PlaySeen& iSeen,
                        const ModelTruth* iTruth = nullptr);

// One display of a scene, for the "scenes" list: the annotations shown (show attribute 0 once
// the filter returned) and hidden (1); a failed call puts an annotation in neither.
struct SceneShown {
  std::string name;
  std::size_t step = 0;  // the step entry that displayed it
  std::vector<const std::string*> shown;
  std::vector<const std::string*> hidden;
  void Add(const Shown& iShown, const std::string* iUuid) {
    if (iShown.result < 0 || !iShown.hasShow) return;
    if (iShown.show == 0) shown.push_back(iUuid);
    if (iShown.show == 1) hidden.push_back(iUuid);
  }
};

// One entry per display of a scene (after an apply or a display step), in play order.
std::vector<SceneShown> ScenesOf(const PlayResults& iResults);

}  // namespace qovscene
