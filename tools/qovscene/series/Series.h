// Several files in one command, each played by this program in a process of its own, so that
// one file's crash or hang never takes the others: at most a number of children at once, each
// killed with all it started past the timeout, their figures read back from their JSON
// documents and their standard error kept together, file by file. And one file played in a
// child of its own when a timeout is asked for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Child.h"

namespace qovscene::series {

struct SeriesRequest {
  Program program;
  std::vector<std::string> fileOptions;  // the options given to every child: --module, --fault...
  std::vector<std::string> files;
  std::size_t jobs = 1;      // children at once
  unsigned timeout = 0;      // seconds a child may run; 0: no limit
  bool json = false;         // one JSON document holding each file's, in place of the lines
  bool quiet = false;        // only the total line
  std::string reportFolder;  // one report per file and an index there; empty: none
};

// Plays every file and writes, in the order the files were given, each child's standard error
// (as each child and those before it have ended), then the lines and the total line (or only
// the total line, or the JSON document), then the index when asked. Gives the worst status.
int PlaySeries(const SeriesRequest& iRequest);

// Plays one file in a child that keeps the parent's three streams. Past the timeout, the child
// is killed with all it started: one line on standard error, "qovscene: NAME: gave no answer in
// S s", and status 2; a child ended by a signal gives "qovscene: NAME: crashed (SIGSEGV)" and 2.
// Otherwise the child's own exit status.
int PlayOneInChild(const Program& iProgram, const std::vector<std::string>& iArgs,
                   const std::string& iName, unsigned iTimeout);

// The machine's cores, at least 1.
std::size_t DefaultJobs();

}  // namespace qovscene::series
