// The command line of qovscene. Its options stand in one table (name, value, help, action): the
// parse is made from it, and so is --help.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QOVSim.h"

namespace qovscene {

struct Options {
  std::string module;
  std::string scenario;            // the file, when one is given
  std::vector<std::string> files;  // every file given
  std::size_t jobs = 0;            // --jobs; 0: the machine's cores
  unsigned timeout = 0;            // --timeout, in seconds; 0: none
  bool trace = false;
  bool json = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
  bool generate = false;
  std::size_t annotations = 0;
  std::size_t scenes = 2;  // --generate: the play's
  std::size_t edits = 0;
  bool playShaped = false;  // --scenes or --edits given
  std::string scenarioOut;  // --scenario-out: where a STEP model's scenario is written
  std::string report;       // --report: where the run's report is written
  std::vector<qovsim::FaultRule> faults;
  std::vector<std::string> faultTexts;
};

// Reads the command line into oOptions; false with oError on a usage error (an unknown option,
// a bad value, options that cannot go together).
bool ParseOptions(int iArgc, char** iArgv, Options& oOptions, std::string& oError);

// The text of --help: the usage, every option of the table with its help, the exit status.
std::string UsageText();

// The arguments that give a child process the options that apply to each file of several: the
// module, the trace, the faults.
std::vector<std::string> OneFileArguments(const Options& iOptions);
// The arguments of one file played in a process of its own (under a timeout): every option it
// was given but the timeout, then the file (none for the built-in scenario).
std::vector<std::string> SingleFileArguments(const Options& iOptions);

}  // namespace qovscene
