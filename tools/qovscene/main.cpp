// qovscene: loads the module as the host does, builds a scenario's product structure in the
// stand-in host, and drives the module through the dictionary as the scene framework would:
// enumerate, capture, change, capture, apply, and ask the display filter. Every result is
// compared with what the scenario makes due.
//
// Several files are each played by this program in a process of its own (series/).
//
// Exit status: 0 when nothing differs, 1 when something does (a fault asked for that never
// fired among it), 2 when the run cannot start (a bad scenario file, a module that does not
// load, a bad command line, memory exhausted), crashed or gave no answer in time; with several
// files, the worst of theirs.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "Generate.h"
#include "Module.h"
#include "Output.h"
#include "PlayResults.h"
#include "QOVSimOperations.h"
#include "Report.h"
#include "Scenario.h"
#include "Series.h"
#include "StepImport.h"
#include "Text.h"

namespace {

using qovscene::Excerpt;
using qovscene::Printable;

const char kUsage[] =
    "usage: qovscene [OPTION]... [SCENARIO.json | MODEL.stp | -]...\n"
    "Plays SCENARIO.json (- reads standard input), a STEP model (a file whose text begins\n"
    "with ISO-10303-21;) as one scene per saved view, or the built-in scenario, with the module\n"
    "(by default libQOVTPSLightUSM.so next to this program, or in ../" QOV_INSTALL_LIBDIR
    " from it),\n"
    "and compares every result with what the scenario makes due. Two files or more are\n"
    "each played in a process of their own: one line for each, then a total line.\n"
    "\n"
    "  --module=PATH    load the module from PATH\n"
    "  --trace          set QOV_KOR_DMU_SLIDE_TRACES: the module's trace lines go to stderr\n"
    "  --json           write the results as one JSON document instead of the tables\n"
    "  --quiet          write only the summary line (with several files, the total line)\n"
    "  --fault=OP[@N]   make the host operation OP fail on its N-th call from the enumeration\n"
    "                   on (every call when N is 0; default 1); may be given more than once\n"
    "  --generate=N     write a generated product of N annotations as a scenario, and stop\n"
    "  --scenes=K       with --generate: a play of K scenes (default 2)\n"
    "  --edits=E        with --generate: E edits of the product in the play (default 0)\n"
    "  --scenario-out=FILE  with a STEP model: write the imported product and its play to\n"
    "                   FILE as a scenario file, then play\n"
    "  --report=FILE.html  write a report of the run to FILE.html as well: the scenes side\n"
    "                   by side, the mismatches, the failure reports, the product tree\n"
    "  --report=DIR     with several files: a report for each file in the folder DIR, and\n"
    "                   DIR/index.html listing them\n"
    "  --jobs=N         with several files: play N at once (default: the machine's cores)\n"
    "  --timeout=S      end a file that plays longer than S seconds, with all it started\n"
    "                   (exit status 2); a single file is then played in a process of its own\n"
    "  --help           show this help, and the host operations --fault knows\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 nothing differs, 1 a mismatch (or a fault that never fired), 2 the run\n"
    "cannot start, crashed or gave no answer in time; with several files, the worst of theirs.\n";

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

bool ParseCount(const std::string& iText, unsigned long long iMax, unsigned long long& oValue) {
  if (iText.empty() || iText.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  oValue = std::strtoull(iText.c_str(), &end, 10);
  return errno == 0 && *end == 0 && oValue <= iMax;
}

bool ParseFault(const std::string& iText, qovsim::FaultRule& oRule, std::string& oError) {
  const std::size_t at = iText.rfind('@');
  oRule.op = iText.substr(0, at);
  oRule.nth = 1;
  oRule.action = qovsim::Fault::Fail;
  if (at != std::string::npos) {
    unsigned long long nth = 0;
    if (!ParseCount(iText.substr(at + 1), INT_MAX, nth)) {
      oError = "--fault takes OPERATION or OPERATION@N (N from 0), not \"" +
               Printable(Excerpt(iText)) + "\"";
      return false;
    }
    oRule.nth = static_cast<int>(nth);
  }
  if (!qovsim::IsJournaledOperation(oRule.op)) {
    oError = "--fault: the stand-in host has no operation \"" + Printable(Excerpt(oRule.op)) +
             "\" (--help lists them)";
    return false;
  }
  return true;
}

// What --generate cannot have: it writes a product and plays none, so an option of the play
// would be ignored.
bool GenerateAllowed(const Options& iOptions, std::string& oError) {
  const std::pair<bool, const char*> kPlayOptions[] = {
      {!iOptions.report.empty(), "--report"},
      {iOptions.timeout != 0, "--timeout"},
      {iOptions.json, "--json"},
      {iOptions.quiet, "--quiet"},
      {iOptions.trace, "--trace"},
      {!iOptions.faults.empty(), "--fault"},
      {!iOptions.module.empty(), "--module"},
      {!iOptions.scenarioOut.empty(), "--scenario-out"},
  };
  for (const auto& [given, option] : kPlayOptions)
    if (given) {
      oError =
          std::string("--generate writes a product and plays none, but ") + option + " was given";
      return false;
    }
  if (!iOptions.files.empty()) {
    oError = "--generate writes a product and plays none, but a scenario file was given: \"" +
             Printable(Excerpt(iOptions.files.front())) + "\"";
    return false;
  }
  return true;
}

// What several files in one command cannot have: each plays in a process of its own.
bool SeveralFilesAllowed(const Options& iOptions, std::string& oError) {
  const std::string several = std::to_string(iOptions.files.size()) + " files were given";
  if (!iOptions.scenarioOut.empty()) {
    oError = "--scenario-out writes the scenario of one STEP model, but " + several;
    return false;
  }
  for (const std::string& file : iOptions.files)
    if (file == "-") {
      oError = "- (standard input) is read by one file alone, but " + several;
      return false;
    }
  return true;
}

// The long option whose value is iVal, or null.
const char* LongName(const option* iLong, int iVal) {
  for (; iLong->name != nullptr; ++iLong)
    if (iLong->val == iVal) return iLong->name;
  return nullptr;
}

bool ParseOptions(int iArgc, char** iArgv, Options& oOptions, std::string& oError) {
  enum {
    kModule = 256,
    kTrace,
    kJson,
    kQuiet,
    kFault,
    kGenerate,
    kVersion,
    kScenes,
    kEdits,
    kScenarioOut,
    kReport,
    kJobs,
    kTimeout
  };
  static const option kLong[] = {{"help", no_argument, nullptr, 'h'},
                                 {"version", no_argument, nullptr, kVersion},
                                 {"module", required_argument, nullptr, kModule},
                                 {"trace", no_argument, nullptr, kTrace},
                                 {"json", no_argument, nullptr, kJson},
                                 {"quiet", no_argument, nullptr, kQuiet},
                                 {"fault", required_argument, nullptr, kFault},
                                 {"generate", required_argument, nullptr, kGenerate},
                                 {"scenes", required_argument, nullptr, kScenes},
                                 {"edits", required_argument, nullptr, kEdits},
                                 {"scenario-out", required_argument, nullptr, kScenarioOut},
                                 {"report", required_argument, nullptr, kReport},
                                 {"jobs", required_argument, nullptr, kJobs},
                                 {"timeout", required_argument, nullptr, kTimeout},
                                 {nullptr, 0, nullptr, 0}};
  opterr = 0;
  optind = 1;
  for (;;) {
    const int option = getopt_long(iArgc, iArgv, ":h", kLong, nullptr);
    if (option == -1) break;
    // On an error, getopt_long gives the option's value in optopt (0 for an unknown long
    // option, which is then the argument before optind): the scenario file may come first,
    // and the arguments are taken in their own order.
    const char* name = LongName(kLong, optopt);
    switch (option) {
      case 'h':
        oOptions.help = true;
        break;
      case kVersion:
        oOptions.version = true;
        break;
      case kModule:
        oOptions.module = optarg;
        if (oOptions.module.empty()) {
          oError = "--module takes the module's path, not \"\"";
          return false;
        }
        break;
      case kTrace:
        oOptions.trace = true;
        break;
      case kJson:
        oOptions.json = true;
        break;
      case kQuiet:
        oOptions.quiet = true;
        break;
      case kFault: {
        qovsim::FaultRule rule;
        if (!ParseFault(optarg, rule, oError)) return false;
        oOptions.faults.push_back(rule);
        oOptions.faultTexts.push_back(optarg);
        break;
      }
      case kGenerate: {
        unsigned long long count = 0;
        if (!ParseCount(optarg, 100000000ULL, count)) {
          oError = "--generate takes a number of annotations up to 100000000, not \"" +
                   Printable(Excerpt(optarg)) + "\"";
          return false;
        }
        oOptions.generate = true;
        oOptions.annotations = static_cast<std::size_t>(count);
        break;
      }
      case kScenes:
      case kEdits: {
        unsigned long long count = 0;
        const bool scenes = option == kScenes;
        if (!ParseCount(optarg, 1000, count) || (scenes && count == 0)) {
          oError = std::string(scenes ? "--scenes takes a number of scenes from 1"
                                      : "--edits takes a number of edits from 0") +
                   " to 1000, not \"" + Printable(Excerpt(optarg)) + "\"";
          return false;
        }
        (scenes ? oOptions.scenes : oOptions.edits) = static_cast<std::size_t>(count);
        oOptions.playShaped = true;
        break;
      }
      case kScenarioOut:
        oOptions.scenarioOut = optarg;
        if (oOptions.scenarioOut.empty()) {
          oError = "--scenario-out takes a file's path, not \"\"";
          return false;
        }
        break;
      case kReport:
        oOptions.report = optarg;
        if (oOptions.report.empty()) {
          oError = "--report takes a file's path, not \"\"";
          return false;
        }
        break;
      case kJobs:
      case kTimeout: {
        unsigned long long count = 0;
        const bool jobs = option == kJobs;
        if (!ParseCount(optarg, jobs ? 1000 : 1000000, count) || count == 0) {
          oError = std::string(jobs ? "--jobs takes a number of processes from 1 to 1000"
                                    : "--timeout takes a number of seconds from 1 to 1000000") +
                   ", not \"" + Printable(Excerpt(optarg)) + "\"";
          return false;
        }
        if (jobs)
          oOptions.jobs = static_cast<std::size_t>(count);
        else
          oOptions.timeout = static_cast<unsigned>(count);
        break;
      }
      case ':':
        oError = name != nullptr ? std::string("option --") + name + " needs a value"
                                 : std::string("an option needs a value");
        return false;
      default:
        if (name != nullptr)
          oError = std::string("option --") + name + " takes no value";
        else if (optopt != 0)
          oError = "unknown option " + Printable(std::string{'-', static_cast<char>(optopt)});
        else
          oError = "unknown option " + Printable(Excerpt(iArgv[optind - 1]));
        return false;
    }
  }
  if (oOptions.playShaped && !oOptions.generate) {
    oError = "--scenes and --edits shape the play of --generate, which is not given";
    return false;
  }
  for (int i = optind; i < iArgc; ++i) {
    oOptions.files.emplace_back(iArgv[i]);
    if (oOptions.files.back().empty()) {
      oError = "an empty scenario file name";
      return false;
    }
  }
  if (oOptions.files.size() == 1) oOptions.scenario = oOptions.files.front();
  if (oOptions.files.size() > 1 && !SeveralFilesAllowed(oOptions, oError)) return false;
  return !oOptions.generate || GenerateAllowed(oOptions, oError);
}

bool WriteText(const std::string& iPath, const std::string& iText) {
  std::ofstream out(iPath, std::ios::binary | std::ios::trunc);
  out << iText;
  out.close();
  return static_cast<bool>(out);
}

int Fatal(const std::string& iMessage) {
  std::cerr << "qovscene: " << iMessage << "\n";
  return 2;
}

// After the usual output: the report, when asked for; the run's status, or 2 when the report
// cannot be written.
int Finish(const Options& iOptions, const qovscene::ReportData& iReport) {
  if (iOptions.report.empty()) return iReport.exit;
  std::ofstream out(iOptions.report, std::ios::binary | std::ios::trunc);
  if (out) qovscene::WriteReport(iReport, out);
  out.close();
  if (!out) return Fatal(Printable(iOptions.report) + ": cannot be written");
  return iReport.exit;
}

// A STEP model's play checked against the file's own views: each difference a mismatch,
// about the annotation it names (else the step that displayed the scene).
void AddTruthMismatches(const qovscene::step::Import& iModel, qovscene::PlayResults& ioResults) {
  const std::vector<qovscene::SceneShown> scenes = qovscene::ScenesOf(ioResults);
  std::vector<qovscene::step::SceneDisplay> displays;
  for (const qovscene::SceneShown& scene : scenes) {
    qovscene::step::SceneDisplay display{scene.name, {}, {}};
    for (const std::string* uuid : scene.shown) display.shown.push_back(*uuid);
    for (const std::string* uuid : scene.hidden) display.hidden.push_back(*uuid);
    displays.push_back(std::move(display));
  }
  const qovscene::Scenario& scenario = ioResults.scenario;
  std::unordered_map<std::string, uint32_t> objects;
  for (uint32_t i = 0; i < scenario.playObjects.size(); ++i)
    objects.emplace(qovscene::UuidOf(scenario, scenario.playObjects[i]), i);
  for (qovscene::step::TruthMismatch& line :
       qovscene::step::TruthMismatchesAbout(iModel, displays)) {
    qovscene::MismatchAbout about;
    if (line.display < scenes.size()) about.step = scenes[line.display].step;
    auto found = objects.find(line.uuid);
    if (found != objects.end()) about.object = found->second;
    ioResults.mismatches.push_back(line.text);
    ioResults.mismatchAbout.push_back(about);
  }
  ioResults.summary.mismatches = ioResults.mismatches.size();
}

qovscene::ModelFacts FactsOf(const qovscene::step::Import& iModel) {
  qovscene::ModelFacts facts;
  facts.cameras = iModel.cameras;
  facts.camerasWithoutView = iModel.camerasWithoutView;
  for (const qovscene::step::ViewTruth& view : iModel.views)
    facts.views.push_back({view.name, view.entity, view.counted});
  facts.annotationsCounted = iModel.annotationsCounted;
  return facts;
}

// One loop runs the scenario's steps. A STEP model's play is also checked against the file's
// truth (iModel), each difference a mismatch.
int PlayTheSteps(const Options& iOptions, const qovscene::Scenario& iScenario,
                 qovscene::RunInfo& ioRun, const qovscene::Filters& iFilters,
                 const qovscene::step::Import* iModel, const char*& oStep) {
  oStep = "playing the scenario";
  std::vector<qovscene::StepResult> steps = qovscene::ComputeDue(iScenario);
  const qovscene::PlaySeen seen = qovscene::PlaySteps(iScenario, iFilters, iOptions.faults, steps);
  ioRun.reports = qovsim::Reports::All();

  oStep = "writing the results";
  qovscene::PlayResults results = qovscene::ComparePlay(ioRun, iScenario, steps, seen);
  qovscene::ModelFacts facts;
  if (iModel != nullptr) {
    AddTruthMismatches(*iModel, results);
    facts = FactsOf(*iModel);
    results.model = &facts;
  }
  if (iOptions.quiet)
    std::cout << qovscene::SummaryLine(results.summary) << "\n";
  else if (iOptions.json)
    qovscene::WritePlayJson(results, std::cout);
  else
    qovscene::WritePlayTables(results, std::cout);
  std::cout.flush();
  if (iOptions.report.empty()) return results.mismatches.empty() ? 0 : 1;
  oStep = "writing the report";
  return Finish(iOptions, qovscene::ReportOf(results));
}

// The options that apply to each file, as a child is given them.
std::vector<std::string> OneFileOptions(const Options& iOptions) {
  std::vector<std::string> args;
  if (!iOptions.module.empty()) args.push_back("--module=" + iOptions.module);
  if (iOptions.trace) args.emplace_back("--trace");
  for (const std::string& fault : iOptions.faultTexts) args.push_back("--fault=" + fault);
  return args;
}

// Several files, or one with a timeout: each in a process of its own.
int PlayInChildren(const Options& iOptions, const char* iRunAs) {
  const qovscene::series::Program program = qovscene::series::ThisProgram(iRunAs);
  std::vector<std::string> args = OneFileOptions(iOptions);
  if (iOptions.files.size() >= 2) {
    qovscene::series::SeriesRequest request{
        program,          args,          iOptions.files, iOptions.jobs,
        iOptions.timeout, iOptions.json, iOptions.quiet, iOptions.report};
    if (request.jobs == 0) request.jobs = qovscene::series::DefaultJobs();
    return qovscene::series::PlaySeries(request);
  }
  // One file (or the built-in scenario) with every option it was given, but the timeout.
  if (iOptions.json) args.emplace_back("--json");
  if (iOptions.quiet) args.emplace_back("--quiet");
  if (!iOptions.report.empty()) args.push_back("--report=" + iOptions.report);
  if (!iOptions.scenarioOut.empty()) args.push_back("--scenario-out=" + iOptions.scenarioOut);
  args.emplace_back("--");
  if (!iOptions.scenario.empty()) args.push_back(iOptions.scenario);
  return qovscene::series::PlayOneInChild(
      program, args, iOptions.scenario.empty() ? "built-in" : iOptions.scenario, iOptions.timeout);
}

int Run(int argc, char** argv, const char*& oStep) {
  Options options;
  std::string error;
  oStep = "reading the command line";
  if (!ParseOptions(argc, argv, options, error)) {
    std::cerr << "qovscene: " << error << "\nTry 'qovscene --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << kUsage << "\nHost operations:\n";
    for (const std::string& op : qovsim::JournaledOperations()) std::cout << "  " << op << "\n";
    return 0;
  }
  if (options.version) {
    std::cout << "qovscene " QOV_VERSION "\n";
    return 0;
  }
  if (options.generate) {
    oStep = "generating the product";
    qovscene::WriteGeneratedScenario(options.annotations, options.scenes, options.edits, std::cout);
    std::cout.flush();
    return std::cout ? 0 : Fatal("cannot write the generated product");
  }
  if (options.files.size() >= 2 || options.timeout != 0) {
    oStep = "playing the files in processes of their own";
    return PlayInChildren(options, argv[0]);
  }

  oStep = "reading the scenario";
  qovscene::Scenario scenario;
  qovscene::step::Import model;
  const bool isModel = !options.scenario.empty() && qovscene::step::BeginsAsStep(options.scenario);
  if (!isModel && !options.scenarioOut.empty())
    return Fatal("--scenario-out writes the scenario of a STEP model, which is not given");
  if (isModel) {
    oStep = "reading the STEP model";
    // The line names the file as given: a newline or an escape in its name is printed escaped.
    if (!qovscene::step::ImportStepApart(options.scenario, model, error))
      return Fatal(Printable(error));
    for (const std::string& note : model.notes)
      std::cerr << "qovscene: " << Printable(options.scenario) << ": " << note << "\n";
    if (!options.scenarioOut.empty() && !WriteText(options.scenarioOut, model.scenario))
      return Fatal(options.scenarioOut + ": cannot be written");
    oStep = "reading the scenario";
  }
  const bool loaded =
      isModel ? qovscene::LoadScenarioText(model.scenario, options.scenario, scenario, error)
      : options.scenario.empty() ? qovscene::LoadBuiltInScenario(scenario, error)
                                 : qovscene::LoadScenarioFile(options.scenario, scenario, error);
  if (!loaded) return Fatal(error);

  if (options.trace) setenv("QOV_KOR_DMU_SLIDE_TRACES", "1", 1);

  oStep = "loading the module";
  const std::string modulePath =
      options.module.empty() ? qovscene::DefaultModulePath() : options.module;
  qovscene::Filters filters;
  if (!qovscene::LoadModule(modulePath, filters, error)) return Fatal(Printable(error));

  qovscene::RunInfo run;
  run.module = modulePath;
  run.trace = options.trace;
  run.faults = options.faultTexts;
  run.dictionary = qovsim::Dictionary::Entries();

  return PlayTheSteps(options, scenario, run, filters, isModel ? &model : nullptr, oStep);
}

}  // namespace

int main(int argc, char** argv) {
  const char* step = "starting";
  try {
    return Run(argc, argv, step);
  } catch (const std::bad_alloc&) {
    std::cerr << "qovscene: out of memory while " << step << "\n";
    return 2;
  }
}
