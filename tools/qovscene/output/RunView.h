// The output of a play, worked out once from its compared results (PlayResults): what each step
// shows, row by row, with the values due and given; the failure reports by step; the scenes
// shown and hidden; the lines of the end. The tables, the JSON document and the report's data
// are each a walk of this view: whatever two of them say alike is worked out here.
//
// The view keeps the steps' values where they are (a byte an object in the results) and holds
// only which objects each step lists, so that a play of a large product stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "play/Compare.h"

namespace qovscene {

// An object of the play, as the outputs name it: its representation, its set (the set itself
// for a set) and itself.
struct ObjectView {
  const ObjectId& id;
  const std::string& representation;
  const Set& set;
  const Named& named;
  bool IsSet() const { return id.IsSet(); }
};

// The show attribute an object got under a scene, beside the one due: each as packed
// (kNotAsked when the object was not in the product) and unpacked.
struct ShowPair {
  PackedShown duePacked = kNotAsked;
  PackedShown gotPacked = kNotAsked;
  Shown due;
  Shown got;
  bool DueAsked() const { return duePacked != kNotAsked; }
  bool GotAsked() const { return gotPacked != kNotAsked; }
  bool Differs() const { return gotPacked == kOdd || duePacked != gotPacked; }
};

// The enable and visu flags of a set after an apply, due and given.
struct SetFlags {
  uint32_t object = 0;
  int enableDue = 0;
  int enableGot = 0;
  int visuDue = 0;
  int visuGot = 0;
};

// The notifications an owner of sets was due and was sent.
struct OwnerCount {
  std::string owner;
  int due = 0;
  int got = 0;
};

// One step of the play, with the rows its outputs show.
struct StepView {
  std::size_t entry = 0;
  const StepResult* result = nullptr;
  const PlayStep* play = nullptr;     // null for the first enumeration
  const std::string* path = nullptr;  // the step's place in the file; null when it has none
  std::string title;                  // "step 3 (capture \"A\")"
  StepKind kind = StepKind::Enumerate;

  // enumerate: the rows, as many as the longer side (RunView::EnumeratedDue and EnumeratedGot).
  std::size_t enumerationRows = 0;
  // capture: the objects whose codes it lists; apply, display: those asked under the scene.
  std::vector<uint32_t> objects;
  // apply: the owners named by either side of the notifications, in order.
  std::vector<OwnerCount> owners;

  // The failure reports it caused (result->reportsDue, reportsGot): the due ones are compared
  // unless tracing or a file of changes leaves them unknown.
  bool reportsCompared = true;
  bool ReportsDiffer() const;
};

class RunView {
 public:
  explicit RunView(const PlayResults& iResults);

  const PlayResults& results;
  const Scenario& scenario;
  std::vector<StepView> steps;
  std::vector<std::size_t> stepsWithReports;  // the steps that were due or gave any
  std::vector<SceneShown> scenes;             // one per display of a scene, in play order
  std::vector<std::string> reportSteps;       // by failure report: its step's title, or "load"

  std::string summaryLine;
  std::string referencesLine;
  std::string contractLine;

  ObjectView Object(uint32_t iObject) const;
  const std::string& RepresentationName(std::size_t iRep) const {
    return scenario.representations[iRep].name;
  }

  // An enumeration row's representation on each side; null where that side has no row.
  const std::string* EnumeratedDue(const StepView& iStep, std::size_t iRow) const;
  const std::string* EnumeratedGot(const StepView& iStep, std::size_t iRow) const;
  SetFlags Flags(const StepView& iStep, std::size_t iSet) const;
  ShowPair Show(const StepView& iStep, uint32_t iObject) const;
  // What an instance step places or removes: a product or a representation.
  const std::string& InstanceOf(const PlayStep& iStep) const;
  const std::string& OccurrenceLabel(std::size_t iOccurrence) const {
    return scenario.occurrences[iOccurrence].label;
  }
};

}  // namespace qovscene
