// Finding and loading the module as a host program does: by its file next to the program, or
// in the library folder of an installed tree, and its display filter by its symbol.
#pragma once

#include <string>

#include "QOVSimFramework.h"

namespace qovscene {

// The module's display filters.
struct Filters {
  qovsim::Display::PropertiesFilter get = nullptr;
  qovsim::Display::PropertiesFilter set = nullptr;
};

// The folder of the running program.
std::string ProgramFolder();

// libQOVTPSLightUSM.so next to this program (a build tree), else in the library folder beside
// the program's folder (an installed tree, as the install RPATH has it); the first when
// neither exists, so that the loader's message names it.
std::string DefaultModulePath();

// Loads the module and finds its display filter. On failure, oError is one line: the
// loader's message, or the missing filter.
bool LoadModule(const std::string& iPath, Filters& oFilters, std::string& oError);

}  // namespace qovscene
