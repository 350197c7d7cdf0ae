// The results of a run, compared once: what each step was due to give beside what the module
// gave, the failure reports with the step that caused them, the faults asked for, the
// mismatches and the summary. The tables and the JSON document are both written from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Expected.h"
#include "Play.h"
#include "QOVSim.h"
#include "Scenario.h"

namespace qovscene {

// The version of the JSON document's layout, its "format" key. 4: several files give one
// document that holds each file's (series/), and a play's document has a "model" object (a
// STEP model's cameras, views and own counts; null for a scenario file). 5: a play's step may
// be a show-only step, whose entry lists the annotations it shows ("shown").
constexpr int kResultsFormat = 5;

struct RunInfo {
  std::string module;
  std::vector<qovsim::DictionaryEntry> dictionary;
  std::vector<qovsim::Report> reports;
  std::vector<std::string> faults;  // as given on the command line
  bool trace = false;
};

struct Summary {
  std::size_t representations = 0;
  std::size_t sets = 0;
  std::size_t annotations = 0;
  std::size_t properties = 0;
  std::size_t mismatches = 0;
  std::size_t failureReports = 0;
};

// What a mismatch is about, kept beside its text so that a reader can point at its place: the
// step it was found at (the index of a play's step, or of a run's numbered section less one),
// and the object it names (by index in the run's objects), if any. Neither: the run as a whole
// (references, contract, faults).
struct MismatchAbout {
  static constexpr std::size_t kRun = SIZE_MAX;
  static constexpr uint32_t kNoObject = UINT32_MAX;
  std::size_t step = kRun;
  uint32_t object = kNoObject;
};

struct Results {
  const RunInfo& run;
  const Scenario& scenario;
  const std::vector<ObjectId>& objects;
  const std::vector<uint32_t>& changeTargets;
  const Expected& expected;
  const Observed& observed;

  std::vector<const char*> reportSteps;  // by report: the step that caused it
  std::vector<std::string> mismatches;
  std::vector<MismatchAbout> mismatchAbout;  // by mismatch
  Summary summary;

  // The enumeration's position i: the representation due and the one given, or null.
  const std::string* DueAt(std::size_t iPosition) const;
  const std::string* GivenAt(std::size_t iPosition) const;
  std::size_t EnumerationRows() const;
  // "Representation / alias (UUID)"
  std::string Subject(std::size_t iObject) const;
};

Results Compare(const RunInfo& iRun, const Scenario& iScenario,
                const std::vector<ObjectId>& iObjects, const std::vector<uint32_t>& iChangeTargets,
                const Expected& iExpected, const Observed& iObserved);

// How the mismatches quote a text and a show attribute.
std::string Quote(const std::string& iText);
std::string ShownText(const Shown& iShown);

// "S_OK", "E_FAIL", "E_UNEXPECTED", ... or the code in hexadecimal.
std::string ResultName(HRESULT iResult);
const char* ChangeName(ChangeKind iKind);

}  // namespace qovscene
