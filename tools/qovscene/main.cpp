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
#include <unistd.h>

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
#include "Options.h"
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
using qovscene::Options;
using qovscene::Printable;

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
  if (!qovscene::ParseOptions(argc, argv, options, error)) {
    std::cerr << "qovscene: " << error << "\nTry 'qovscene --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << qovscene::UsageText() << "\nHost operations:\n";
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
