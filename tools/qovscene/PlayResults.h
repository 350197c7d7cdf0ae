// The results of a play, one entry per step: what the step was due to give, worked out from
// the scenario alone, beside what the module gave. The expected side fills the "due" fields,
// the player the "got" fields; the comparison, the tables and the JSON document read both.
//
// Values that exist for every object in every scene are kept in a byte each, so that a play of
// many scenes on a large product stays small: codes as they are, show attributes packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Expected.h"
#include "ModelTruth.h"
#include "Output.h"
#include "Play.h"
#include "Results.h"
#include "Scenario.h"

namespace qovscene {

// A show attribute the display filter gave, in a byte: its result (S_OK, E_FAIL or
// E_UNEXPECTED), whether the values hold a show attribute, and the attribute (0 or 1). Any
// other result or attribute is kOdd, with the value itself kept beside.
using PackedShown = uint8_t;
constexpr PackedShown kNotAsked = 0xFF;  // the object is not in the product at that step
constexpr PackedShown kOdd = 0xFE;
PackedShown Pack(const Shown& iShown);
Shown Unpack(PackedShown iPacked);

// A Grab or an Update, by representation: the call due and the call made, either of which
// may be missing when the enumeration gave other representations than due.
struct CallResult {
  std::string object;  // the representation's label
  HRESULT due = S_OK;
  HRESULT got = S_OK;
  bool isDue = false;
  bool made = false;
};

struct StepResult {
  StepKind kind = StepKind::Enumerate;
  std::size_t step = SIZE_MAX;  // index in the play; SIZE_MAX for the first enumeration

  // enumerate: the representations due and given: a representation's index, or -1 for an
  // object that is not one of the scenario's (then its label).
  std::vector<uint32_t> enumerationDue;
  std::vector<long> enumerationGot;
  std::vector<std::string> enumerationLabels;

  // capture, apply: the grabbers' or updaters' calls, by representation.
  std::vector<CallResult> calls;

  // capture: the code each object got in the scene, by play object (0 none); -1: not in the
  // product at that step.
  std::vector<int8_t> codeDue, codeGot;
  std::vector<Stray> strays;

  // apply: the flags of every set in the product afterwards (bit 0 enable, bit 1 visu), and
  // the notifications by owner.
  std::vector<uint32_t> sets;
  std::vector<uint8_t> flagsDue, flagsGot;
  std::map<std::string, int> notificationsDue, notificationsGot;

  // apply, display: the show attribute under the scene, by play object.
  std::vector<PackedShown> shownDue, shownGot;
  std::map<uint32_t, Shown> oddGot;  // the values kOdd stands for
  // apply, display: the records the scene keeps for objects removed since: by object, the
  // code due and the code given (0 none).
  struct Kept {
    uint32_t object = 0;
    int due = 0;
    int got = 0;
  };
  std::vector<Kept> kept;

  // Failure reports: how many were due, and where this step's begin among the host's.
  std::size_t reportsDue = 0;
  std::size_t firstReport = 0;
  std::size_t reportsGot = 0;

  Shown GotShown(uint32_t iObject) const {
    const PackedShown packed = shownGot[iObject];
    return packed == kOdd ? oddGot.at(iObject) : Unpack(packed);
  }
};

// What the player saw over the whole play, beside the steps.
struct PlaySeen {
  std::size_t properties = 0;  // in the overloads of every scene, read after each capture
  std::vector<bool> faultFired;
  bool balanced = true;
  std::string ledgerTable;
  std::vector<std::string> violations;
};

// One entry per step, the first enumeration first, with the "due" fields filled.
std::vector<StepResult> ComputeDue(const Scenario& iScenario);

// Plays the steps in the stand-in host and fills the "got" fields. The fault rules hold from
// the first enumeration on.
PlaySeen PlaySteps(const Scenario& iScenario, const Filters& iFilters,
                   const std::vector<qovsim::FaultRule>& iFaults, std::vector<StepResult>& ioSteps,
                   Probe* iProbe = nullptr);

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

// One entry per display of a scene (after an apply or a display step), in play order.
std::vector<SceneShown> ScenesOf(const PlayResults& iResults);

}  // namespace qovscene
