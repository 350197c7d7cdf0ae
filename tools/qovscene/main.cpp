// qovscene: loads the module as the host does, builds a scenario's product structure in the
// stand-in host, and drives the module through the dictionary as the scene framework would:
// enumerate, capture, change, capture, apply, and ask the display filter. Every result is
// compared with what the scenario makes due.
//
// Exit status: 0 when nothing differs, 1 when something does, 2 when the run cannot start (a
// bad scenario file, a module that does not load, a bad command line).
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Expected.h"
#include "Output.h"
#include "Play.h"
#include "Results.h"
#include "Scenario.h"

namespace {

// The display filter of the module, found by its symbol as another host module finds it.
const char kGetPropertiesAtt[] =
    "_ZN16QOVTPSUSMToolbox16GetPropertiesAttER18QOVBaseUnknown_varS1_"
    "R22QOVVisPropertiesValues18QOVVisPropertyTypeiji";
const char kSetPropertiesAtt[] =
    "_ZN16QOVTPSUSMToolbox16SetPropertiesAttER18QOVBaseUnknown_varS1_"
    "R22QOVVisPropertiesValues18QOVVisPropertyTypeiji";

const char kUsage[] =
    "usage: qovscene [--module PATH] [--trace] [--json] [--fault OPERATION[@N]] [SCENARIO.json]\n"
    "  Plays SCENARIO.json, or the built-in scenario, with the module (by default\n"
    "  libQOVTPSLightUSM.so next to this program).\n"
    "  --module PATH   load the module from PATH\n"
    "  --trace         set QOV_KOR_DMU_SLIDE_TRACES: the module's trace lines go to stderr\n"
    "  --json          write the results as one JSON document instead of the tables\n"
    "  --fault OP[@N]  make the host operation OP (e.g. QOVUSMProperty::SetValue) fail on its\n"
    "                  N-th call from the enumeration on (every call when N is 0; default 1)\n";

struct Options {
  std::string module;
  std::string scenario;
  bool trace = false;
  bool json = false;
  bool help = false;
  std::vector<qovsim::FaultRule> faults;
};

bool ParseFault(const std::string& iText, qovsim::FaultRule& oRule) {
  const std::size_t at = iText.rfind('@');
  oRule.op = iText.substr(0, at);
  oRule.nth = 1;
  if (at != std::string::npos) {
    const std::string count = iText.substr(at + 1);
    char* end = nullptr;
    errno = 0;
    const long nth = std::strtol(count.c_str(), &end, 10);
    if (count.empty() || *end != 0 || errno != 0 || nth < 0 || nth > INT_MAX) return false;
    oRule.nth = static_cast<int>(nth);
  }
  oRule.action = qovsim::Fault::Fail;
  return !oRule.op.empty();
}

bool ParseOptions(int iArgc, char** iArgv, Options& oOptions, std::string& oError) {
  for (int i = 1; i < iArgc; ++i) {
    const std::string arg = iArgv[i];
    if (arg == "--help" || arg == "-h") {
      oOptions.help = true;
    } else if (arg == "--trace") {
      oOptions.trace = true;
    } else if (arg == "--json") {
      oOptions.json = true;
    } else if (arg == "--module" || arg == "--fault") {
      if (i + 1 == iArgc) {
        oError = arg + " needs a value";
        return false;
      }
      const std::string value = iArgv[++i];
      if (arg == "--module") {
        oOptions.module = value;
      } else {
        qovsim::FaultRule rule;
        if (!ParseFault(value, rule)) {
          oError = "--fault takes OPERATION or OPERATION@N, not \"" + value + "\"";
          return false;
        }
        oOptions.faults.push_back(rule);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      oError = "unknown option " + arg;
      return false;
    } else if (!oOptions.scenario.empty()) {
      oError = "one scenario file at most, got \"" + oOptions.scenario + "\" and \"" + arg + "\"";
      return false;
    } else {
      oOptions.scenario = arg;
    }
  }
  return true;
}

// libQOVTPSLightUSM.so in the folder of this program.
std::string ModuleNextToProgram() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "libQOVTPSLightUSM.so";
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.find_last_of('/')) + "/libQOVTPSLightUSM.so";
}

bool FindFilter(void* iModule, const char* iSymbol, qovsim::Display::PropertiesFilter& oFilter,
                std::string& oError) {
  dlerror();
  void* symbol = dlsym(iModule, iSymbol);
  if (symbol == nullptr) {
    const char* error = dlerror();
    oError = error != nullptr ? error : std::string(iSymbol) + " is null";
    return false;
  }
  oFilter = reinterpret_cast<qovsim::Display::PropertiesFilter>(symbol);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "qovscene: " << error << "\n" << kUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }

  qovscene::Scenario scenario;
  const bool loaded = options.scenario.empty()
                          ? qovscene::LoadBuiltInScenario(scenario, error)
                          : qovscene::LoadScenarioFile(options.scenario, scenario, error);
  if (!loaded) {
    std::cerr << "qovscene: " << error << "\n";
    return 2;
  }

  if (options.trace) setenv("QOV_KOR_DMU_SLIDE_TRACES", "1", 1);

  const std::string modulePath = options.module.empty() ? ModuleNextToProgram() : options.module;
  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (module == nullptr) {
    const char* reason = dlerror();
    std::cerr << "qovscene: cannot load the module: " << (reason != nullptr ? reason : modulePath)
              << "\n";
    return 2;
  }
  qovscene::Filters filters;
  if (!FindFilter(module, kGetPropertiesAtt, filters.get, error) ||
      !FindFilter(module, kSetPropertiesAtt, filters.set, error)) {
    std::cerr << "qovscene: the module has no display filter: " << error << "\n";
    return 2;
  }

  qovscene::RunInfo run;
  run.module = modulePath;
  run.trace = options.trace;
  run.dictionary = qovsim::Dictionary::Entries();

  const std::vector<qovscene::ObjectId> objects = qovscene::AllObjects(scenario);
  const qovscene::Expected expected = qovscene::ComputeExpected(scenario, objects);
  const qovscene::Observed observed = qovscene::Play(scenario, objects, filters, options.faults);
  run.reports = qovsim::Reports::All();

  const qovscene::Json results = qovscene::BuildResults(run, scenario, objects, expected, observed);
  if (options.json)
    qovscene::WriteJson(results, std::cout);
  else
    qovscene::WriteTables(results, std::cout);
  std::cout.flush();
  // The module stays loaded: its registrations leave the dictionary when the process ends.
  return results["mismatches"].empty() ? 0 : 1;
}
