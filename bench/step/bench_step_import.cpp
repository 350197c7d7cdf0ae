// The STEP import and the play of its scenes, model by model: the library's own read of the
// file's entities (its reader's ReadFile on the file as it is: the yardstick), then the import's
// parts (the runner's pass over the text, the reader's read of the text it is handed, the
// mapping: the walk of the entities and the scenario document), the whole import against the
// yardstick, the mapping's share of the import, and the play's time (the scenario read from the
// import's text, the due results, the play through the module and the stand-in, the comparison
// and the check against the file's views).
//
//   qov_step_bench [--repeat=N] [MODEL...]
//
// Without models: the project's own STEP texts (tests/step/) and every *.stp, *.step file in
// QOV_MODELS_DIR (by default ../shared/models beside the source tree). Each figure is the fastest
// of N runs (default 5), wall clock; one row per model.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>

#include "play/Module.h"
#include "play/Run.h"
#include "scenario/ScenarioInput.h"
#include "step/StepImport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration iTime) {
  return std::chrono::duration<double, std::milli>(iTime).count();
}

std::vector<std::string> StepFilesIn(const std::string& iDir) {
  std::vector<std::string> files;
  DIR* dir = opendir(iDir.c_str());
  if (dir == nullptr) return files;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (ext == ".stp" || ext == ".step") files.push_back(iDir + "/" + name);
  }
  closedir(dir);
  std::sort(files.begin(), files.end());
  return files;
}

struct Figures {
  Clock::duration library = Clock::duration::max();
  Clock::duration scan = Clock::duration::max();
  Clock::duration read = Clock::duration::max();
  Clock::duration mapping = Clock::duration::max();
  Clock::duration import = Clock::duration::max();
  Clock::duration play = Clock::duration::max();
  std::size_t views = 0;
  std::size_t annotations = 0;
  std::size_t mismatches = 0;
};

// One play of the import's scenario, as qovscene plays it (without writing the results).
bool Play(const qovscene::step::Import& iImport, const std::string& iPath,
          const qovscene::Filters& iFilters, const std::string& iModule, Figures& ioFigures) {
  qovsim::Reports::Clear();
  const Clock::time_point start = Clock::now();
  qovscene::Scenario scenario;
  std::string error;
  if (!qovscene::LoadScenarioText(iImport.scenario, iPath, scenario, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  qovscene::RunRequest request;
  request.scenario = &scenario;
  request.truth = &iImport;
  request.filters = iFilters;
  request.module = iModule;
  const std::size_t mismatches = qovscene::Run(request)->results.mismatches.size();
  ioFigures.play = std::min(ioFigures.play, Clock::now() - start);
  ioFigures.mismatches = std::max(ioFigures.mismatches, mismatches);
  return true;
}

// The library's own read of the file's entities, as it stands, with nothing of the runner's.
Clock::duration LibraryRead(const std::string& iPath) {
  const Clock::time_point start = Clock::now();
  STEPControl_Reader reader;
  const bool read = reader.ReadFile(iPath.c_str()) == IFSelect_RetDone;
  const Clock::duration took = Clock::now() - start;
  if (!read) std::fprintf(stderr, "%s: the library does not read it\n", iPath.c_str());
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int repeat = 5;
  std::vector<std::string> models;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--repeat=", 9) == 0) {
      repeat = std::max(1, std::atoi(argv[i] + 9));
    } else {
      models.emplace_back(argv[i]);
    }
  }
  if (models.empty()) {
    models = StepFilesIn(QOV_STEP_TEXTS_DIR);
    const char* dir = std::getenv("QOV_MODELS_DIR");
    const std::string modelsDir = dir != nullptr && *dir != '\0' ? dir : QOV_DEFAULT_MODELS_DIR;
    const std::vector<std::string> real = StepFilesIn(modelsDir);
    if (real.empty()) std::fprintf(stderr, "no model in %s\n", modelsDir.c_str());
    models.insert(models.end(), real.begin(), real.end());
  }

  // The library's messages stay out of the table.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  const std::string module = qovscene::DefaultModulePath();
  qovscene::Filters filters;
  std::string error;
  if (!qovscene::LoadModule(module, filters, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  // The rows are printed once every model has played: whatever the module prints while it
  // plays (on a model without sets, say) stays above the table.
  std::vector<std::string> rows;
  int status = 0;
  for (const std::string& path : models) {
    Figures figures;
    bool ok = true;
    for (int r = 0; r < repeat && ok; ++r) {
      figures.library = std::min(figures.library, LibraryRead(path));
      qovscene::step::Import import;
      qovscene::step::ImportTimes times;
      const Clock::time_point start = Clock::now();
      if (!qovscene::step::ImportStep(path, import, error, {}, &times)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        ok = false;
        break;
      }
      figures.import = std::min(figures.import, Clock::now() - start);
      figures.scan = std::min(figures.scan, times.scan);
      figures.read = std::min(figures.read, times.read);
      figures.mapping = std::min(figures.mapping, times.mapping);
      figures.views = import.views.size();
      figures.annotations = import.annotations.size();
      ok = Play(import, path, filters, module, figures);
    }
    if (!ok) {
      status = 2;
      continue;
    }
    const double import = Milliseconds(figures.import);
    const std::size_t slash = path.find_last_of('/');
    char row[1024];
    std::snprintf(
        row, sizeof row,
        "| %s | %zu | %zu | %.2f | %.2f | %.2f | %.3f | %.2f | %.3f | %.2f | %.2f | %zu |\n",
        (slash == std::string::npos ? path : path.substr(slash + 1)).c_str(), figures.views,
        figures.annotations, Milliseconds(figures.library), Milliseconds(figures.scan),
        Milliseconds(figures.read), Milliseconds(figures.mapping), import,
        import / Milliseconds(figures.library), 100.0 * Milliseconds(figures.mapping) / import,
        Milliseconds(figures.play), figures.mismatches);
    rows.emplace_back(row);
    if (figures.mismatches != 0) status = 1;
  }
  std::fflush(stdout);
  std::cout.flush();
  std::printf(
      "| model | views | annotations | library's read ms | scan ms | read ms | mapping ms | "
      "import ms | import / library's read | mapping %% of import | play ms | mismatches |\n");
  std::printf(
      "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |\n");
  for (const std::string& row : rows) std::fputs(row.c_str(), stdout);
  return status;
}
