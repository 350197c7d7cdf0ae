/*
 * Locates the module's file, loads it into the process and looks up its two display filters by
 * their mangled symbols. DefaultModulePath builds its candidates from ProgramFolder; LoadModule
 * takes whatever path it is given and hands both symbols to FindFilter, which turns them into
 * callable pointers. Failures come back as false with a message in oError.
 */
#include "Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace qovscene {

namespace {

// The display filter of the module, found by its symbol as another host module finds it.
const char kGetPropertiesAtt[] =
    "_ZN16QOVTPSUSMToolbox16GetPropertiesAttER18QOVBaseUnknown_varS1_"
    "R22QOVVisPropertiesValues18QOVVisPropertyTypeiji";
const char kSetPropertiesAtt[] =
    "_ZN16QOVTPSUSMToolbox16SetPropertiesAttER18QOVBaseUnknown_varS1_"
    "R22QOVVisPropertiesValues18QOVVisPropertyTypeiji";

const char kModuleFile[] = "libQOVTPSLightUSM.so";

bool FindFilter(void* iModule, const char* iSymbol, qovsim::Display::PropertiesFilter& oFilter,
                std::string& oError) {
  // Clears any older loader error, so that the text read after a failed dlsym belongs to this
  // lookup. A symbol may also be null without an error; the message then names the symbol.
  dlerror();
  void* symbol = dlsym(iModule, iSymbol);
  if (symbol == nullptr) {
    const char* error = dlerror();
    oError = "the module has no display filter: " +
             (error != nullptr ? std::string(error) : std::string(iSymbol) + " is null");
    return false;
  }
  oFilter = reinterpret_cast<qovsim::Display::PropertiesFilter>(symbol);
  return true;
}

}  // namespace

std::string ProgramFolder() {
  char path[PATH_MAX];
  // readlink writes no terminating null, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.find_last_of('/'));
}

std::string DefaultModulePath() {
  const std::string folder = ProgramFolder();
  std::string nextTo = folder + "/" + kModuleFile;
  if (access(nextTo.c_str(), F_OK) == 0) return nextTo;
  std::string installed = folder + "/../" QOV_INSTALL_LIBDIR "/" + kModuleFile;
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return nextTo;
}

// The filters are looked up in turn: if the second is missing, oFilters.get is already set
// although the result is false.
bool LoadModule(const std::string& iPath, Filters& oFilters, std::string& oError) {
  // RTLD_NOW makes unresolved functions fail here, with a message, and not at the first call
  // during a play.
  void* module = dlopen(iPath.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    oError = "cannot load the module: " + (reason != nullptr ? std::string(reason) : iPath);
    return false;
  }
  // The module stays loaded: its registrations leave the dictionary when the process ends.
  return FindFilter(module, kGetPropertiesAtt, oFilters.get, oError) &&
         FindFilter(module, kSetPropertiesAtt, oFilters.set, oError);
}

}  // namespace qovscene
