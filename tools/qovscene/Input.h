// What a single run plays, read as the command line names it: a STEP model, a scenario file,
// standard input ("-"), or the built-in scenario.
#pragma once

#include <string>

#include "Options.h"
#include "scenario/Scenario.h"
#include "step/StepImport.h"

namespace qovscene {

struct Input {
  Scenario scenario;
  step::Import model;  // a STEP model's import, with the file's truth
  bool isModel = false;
};

// Reads the input. A STEP model is imported in a process of its own; what the import left out is
// written on standard error, one line each, and its scenario to --scenario-out when asked. On
// failure oError is the line to print (the file's name escaped where it is the reader's).
// oStep follows what is being done, for a message should memory run out.
bool ReadInput(const Options& iOptions, Input& oInput, std::string& oError, const char*& oStep);

}  // namespace qovscene
