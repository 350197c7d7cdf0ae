// qovscene: loads the module as the host does, builds a scenario's product structure in the
// stand-in host, and plays the scenario's steps through the module as the scene framework would
// (Run.h); every result is compared with what the scenario makes due. This file reads the
// command line (Options.h) and the input (Input.h), and writes the outcome.
//
// Several files are each played by this program in a process of its own (series/).
//
// Exit status: 0 when nothing differs, 1 when something does (a fault asked for that never
// fired among it), 2 when the run cannot start (a bad scenario file, a module that does not
// load, a bad command line, memory exhausted), crashed or gave no answer in time; with several
// files, the worst of theirs.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "Input.h"
#include "Options.h"
#include "QOVSimOperations.h"
#include "output/Json.h"
#include "output/Lines.h"
#include "output/ReportOf.h"
#include "output/RunView.h"
#include "output/Tables.h"
#include "play/Module.h"
#include "play/Run.h"
#include "scenario/Generate.h"
#include "series/Series.h"
#include "text/Text.h"

namespace {

using qovscene::Options;
using qovscene::Printable;

// Returns the status for a run that cannot start, so a caller can report and leave in one
// statement.
int Fatal(const std::string& iMessage) {
  std::cerr << "qovscene: " << iMessage << "\n";
  return 2;
}

// After the usual output: the report, when asked for; the run's status, or 2 when the report
// cannot be written.
int Finish(const Options& iOptions, const qovscene::ReportData& iReport) {
  if (iOptions.report.empty()) return iReport.exit;
  // The file is opened and emptied first; the report is written only if that worked.
  std::ofstream out(iOptions.report, std::ios::binary | std::ios::trunc);
  if (out) qovscene::WriteReport(iReport, out);
  // Closing before the test below lets an error in the last flush count as well.
  out.close();
  // Replaces the run's own status: even a run without mismatches ends with 2 when its report is
  // lost.
  if (!out) return Fatal(Printable(iOptions.report) + ": cannot be written");
  return iReport.exit;
}

// Writes a run's outcome as the options ask, and its report when asked for; the view of the
// run that the tables, the document and the report are drawn from is made once.
int Render(const Options& iOptions, const qovscene::RunOutcome& iOutcome, const char*& oStep) {
  oStep = "writing the results";
  std::optional<qovscene::RunView> view;
  auto viewed = [&]() -> const qovscene::RunView& {
    if (!view) view.emplace(iOutcome.results);
    return *view;
  };
  if (iOptions.quiet)
    std::cout << qovscene::SummaryLine(iOutcome.results.summary) << "\n";
  else if (iOptions.json)
    qovscene::WriteJson(viewed(), std::cout);
  else
    qovscene::WriteTables(viewed(), std::cout);
  std::cout.flush();
  if (iOptions.report.empty()) return iOutcome.Status();
  oStep = "writing the report";
  return Finish(iOptions, qovscene::ReportOf(viewed()));
}

// Several files, or one with a timeout: each in a process of its own.
int PlayInChildren(const Options& iOptions, const char* iRunAs) {
  const qovscene::series::Program program = qovscene::series::ThisProgram(iRunAs);
  if (iOptions.files.size() < 2)
    return qovscene::series::PlayOneInChild(
        program, qovscene::SingleFileArguments(iOptions),
        iOptions.scenario.empty() ? "built-in" : iOptions.scenario, iOptions.timeout);
  qovscene::series::SeriesRequest request{program,          qovscene::OneFileArguments(iOptions),
                                          iOptions.files,   iOptions.jobs,
                                          iOptions.timeout, iOptions.json,
                                          iOptions.quiet,   iOptions.report};
  if (request.jobs == 0) request.jobs = qovscene::series::DefaultJobs();
  return qovscene::series::PlaySeries(request);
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

  qovscene::Input input;
  if (!qovscene::ReadInput(options, input, error, oStep)) return Fatal(error);

  if (options.trace) setenv("QOV_KOR_DMU_SLIDE_TRACES", "1", 1);

  oStep = "loading the module";
  const std::string modulePath =
      options.module.empty() ? qovscene::DefaultModulePath() : options.module;
  qovscene::RunRequest request;
  if (!qovscene::LoadModule(modulePath, request.filters, error)) return Fatal(Printable(error));
  request.scenario = &input.scenario;
  request.truth = input.isModel ? &input.model : nullptr;
  request.module = modulePath;
  request.faults = options.faults;
  request.faultTexts = options.faultTexts;
  request.trace = options.trace;

  oStep = "playing the scenario";
  const std::unique_ptr<qovscene::RunOutcome> outcome = qovscene::Run(request);
  return Render(options, *outcome, oStep);
}

}  // namespace

int main(int argc, char** argv) {
  // Run changes this through a reference, so it still names the last stage begun when an exception
  // arrives. It points to string literals, so reading it then takes no memory.
  const char* step = "starting";
  try {
    return Run(argc, argv, step);
  } catch (const std::bad_alloc&) {
    // Written piece by piece rather than through Fatal, whose std::string argument could need
    // memory again.
    std::cerr << "qovscene: out of memory while " << step << "\n";
    return 2;
  }
}
