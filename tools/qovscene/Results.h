// What every run's results hold beside its steps' (PlayResults.h): the run's facts, the
// summary's figures, what a mismatch is about, and how the results name what they compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Expected.h"
#include "QOVSim.h"

namespace qovscene {

// The version of the JSON document's layout, its "format" key. 4: several files give one
// document that holds each file's (series/), and a play's document has a "model" object (a
// STEP model's cameras, views and own counts; null for a scenario file). 5: a play's step may
// be a show-only step, whose entry lists the annotations it shows ("shown"). 6: a file without
// a play gives the document of the play its changes stand for (its "steps"), and an apply may
// be followed by a display asked with it, object by object.
constexpr int kResultsFormat = 6;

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
// step it was found at (the index of the play's step entry), and the object it names (by index
// in the play's objects), if any. Neither: the run as a whole
// (references, contract, faults).
struct MismatchAbout {
  static constexpr std::size_t kRun = SIZE_MAX;
  static constexpr uint32_t kNoObject = UINT32_MAX;
  std::size_t step = kRun;
  uint32_t object = kNoObject;
};

// How the mismatches quote a text and a show attribute.
std::string Quote(const std::string& iText);
std::string ShownText(const Shown& iShown);

// "S_OK", "E_FAIL", "E_UNEXPECTED", ... or the code in hexadecimal.
std::string ResultName(HRESULT iResult);

}  // namespace qovscene
