// The scene runner on generated products: for each size, a child process generates the
// product, writes it to a file, and plays it as qovscene does (read, check, expected results,
// play, compare, tables), while a counting operator new tells apart the memory the runner
// holds from the memory the host (the stand-in, and the module through it) holds, and the
// runner's probe tells their time apart.
//
//   qov_scene_bench [ANNOTATIONS...]        (default: 10000 100000 1000000)
//   qov_scene_bench --scenes=K [--edits=E] [ANNOTATIONS...]   (default: 1000 10000 100000)
//
// With --scenes, the product is generated with a play of K scenes (and E edits), and the
// figures are also given per (scene, annotation) pair; the runner's memory is then the peak of
// all live heap less the stand-in's live heap after the last capture.
//
// Figures, per annotation (times are CPU times of the process): the time of the whole run; the
// runner's own time; the stand-in's (building and destroying the product); the module's steps
// (enumerate, capture A and B, apply, display: the module and the stand-in calls it makes); the
// runner's memory (peak of all live heap, minus the stand-in's live heap after the two captures);
// the stand-in's live heap after the two captures.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "output/Lines.h"
#include "output/RunView.h"
#include "output/Tables.h"
#include "play/Module.h"
#include "play/Probe.h"
#include "play/Run.h"
#include "scenario/Generate.h"
#include "scenario/ScenarioInput.h"

// ---------------------------------------------------------------------------------------------
// Counting allocator: every block carries a header with its size and whose it is.
// ---------------------------------------------------------------------------------------------
namespace {

enum Owner { kRunner = 0, kHost = 1 };
int g_Owner = kRunner;
long long g_Live[2] = {0, 0};
long long g_Peak = 0;

struct alignas(16) Header {
  std::size_t size;
  int owner;
};

void* Allocate(std::size_t iSize) {
  void* block = std::malloc(iSize + sizeof(Header));
  if (block == nullptr) return nullptr;
  Header* header = static_cast<Header*>(block);
  header->size = iSize;
  header->owner = g_Owner;
  g_Live[g_Owner] += static_cast<long long>(iSize);
  const long long live = g_Live[0] + g_Live[1];
  if (live > g_Peak) g_Peak = live;
  return header + 1;
}

void Free(void* iPointer) {
  if (iPointer == nullptr) return;
  Header* header = static_cast<Header*>(iPointer) - 1;
  g_Live[header->owner] -= static_cast<long long>(header->size);
  std::free(header);
}

}  // namespace

#define QOV_BENCH_EXPORT __attribute__((visibility("default")))

QOV_BENCH_EXPORT void* operator new(std::size_t iSize) {
  void* block = Allocate(iSize);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
QOV_BENCH_EXPORT void* operator new[](std::size_t iSize) { return operator new(iSize); }
QOV_BENCH_EXPORT void* operator new(std::size_t iSize, const std::nothrow_t&) noexcept {
  return Allocate(iSize);
}
QOV_BENCH_EXPORT void* operator new[](std::size_t iSize, const std::nothrow_t&) noexcept {
  return Allocate(iSize);
}
QOV_BENCH_EXPORT void operator delete(void* iPointer) noexcept { Free(iPointer); }
QOV_BENCH_EXPORT void operator delete[](void* iPointer) noexcept { Free(iPointer); }
QOV_BENCH_EXPORT void operator delete(void* iPointer, std::size_t) noexcept { Free(iPointer); }
QOV_BENCH_EXPORT void operator delete[](void* iPointer, std::size_t) noexcept { Free(iPointer); }
QOV_BENCH_EXPORT void operator delete(void* iPointer, const std::nothrow_t&) noexcept {
  Free(iPointer);
}
QOV_BENCH_EXPORT void operator delete[](void* iPointer, const std::nothrow_t&) noexcept {
  Free(iPointer);
}

namespace {

// The process's CPU time: on a machine shared with other work, the time waited for a CPU is
// left out.
struct Clock {
  using time_point = double;
  static double now() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + 1e-9 * static_cast<double>(time.tv_nsec);
  }
};

double Seconds(double iDuration) { return iDuration; }

// Splits the play between the runner and the host, by the runner's own probe.
class Split : public qovscene::Probe {
 public:
  void Host(const char* iStep) override {
    m_Step = iStep;
    m_Start = Clock::now();
    // A generated play captures all its scenes (the two of a product without --scenes, every
    // one of a play with them) before its first apply.
    if (std::strcmp(iStep, "apply") == 0 && !m_Applied) standInAfterCaptures = g_Live[kHost];
    if (std::strcmp(iStep, "apply") == 0) m_Applied = true;
    g_Owner = kHost;
  }
  void Runner() override {
    g_Owner = kRunner;
    const double seconds = Seconds(Clock::now() - m_Start);
    if (std::strcmp(m_Step, "build") == 0 || std::strcmp(m_Step, "teardown") == 0 ||
        std::strcmp(m_Step, "edit") == 0)
      standIn += seconds;
    else
      module += seconds;
    if (std::strcmp(m_Step, "enumerate") == 0) enumerate += seconds;
  }

  double standIn = 0;  // building and destroying the product
  double module = 0;   // the steps that run the module
  // The enumeration alone: the module's search for duplicates among the representations
  // found grows with their square.
  double enumerate = 0;
  long long standInAfterCaptures = 0;

 private:
  const char* m_Step = "";
  Clock::time_point m_Start;
  bool m_Applied = false;
};

// A stream that writes nowhere: the tables are made in full, and not kept.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int iChar) override { return iChar; }
  std::streamsize xsputn(const char*, std::streamsize iCount) override { return iCount; }
};

// One size, in this (child) process: prints one row of figures.
// The play's shape, from --scenes and --edits; no scenes: a product of changes, whose play
// captures "A" and "B" around them, applies "A" and displays under both.
struct Shape {
  std::size_t scenes = 0;
  std::size_t edits = 0;
};

int Measure(std::size_t iAnnotations, const Shape& iShape) {
  const std::string module = qovscene::DefaultModulePath();
  qovscene::Filters filters;
  std::string error;
  if (!qovscene::LoadModule(module, filters, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  char path[] = "/tmp/qov-scene-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 2;
  close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    if (iShape.scenes == 0)
      qovscene::WriteGeneratedScenario(iAnnotations, file);
    else
      qovscene::WriteGeneratedScenario(iAnnotations, iShape.scenes, iShape.edits, file);
  }
  setenv("QOV_KOR_DMU_SLIDE", "1", 1);
  unsetenv("QOV_KOR_DMU_SLIDE_TRACES");

  g_Peak = g_Live[kRunner] + g_Live[kHost];
  const long long before = g_Peak;
  const Clock::time_point start = Clock::now();
  qovscene::Scenario scenario;
  if (!qovscene::LoadScenarioFile(path, scenario, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    unlink(path);
    return 2;
  }
  unlink(path);
  Split split;
  NullBuffer nowhere;
  std::ostream out(&nowhere);
  qovscene::RunRequest request;
  request.scenario = &scenario;
  request.filters = filters;
  request.module = module;
  request.probe = &split;
  const std::unique_ptr<qovscene::RunOutcome> outcome = qovscene::Run(request);
  const qovscene::PlayResults& results = outcome->results;
  qovscene::WriteTables(qovscene::RunView(results), out);
  const std::string summary = qovscene::SummaryLine(results.summary);
  const bool mismatches = !results.mismatches.empty();
  const double total = Seconds(Clock::now() - start);

  const double n = static_cast<double>(iAnnotations);
  const double runner = total - split.standIn - split.module;
  const long long peak = g_Peak - before;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  if (iShape.scenes > 0) {
    const double pairs = n * static_cast<double>(iShape.scenes);
    const double runnerBytes = static_cast<double>(peak - split.standInAfterCaptures);
    std::printf(
        "| %8zu | %5zu | %7.2f | %7.3f | %7.3f | %7.3f | %7.3f | %6.0f | %6.0f | %6.1f | %6.0f "
        "| %s |\n",
        iAnnotations, iShape.scenes, total, total / pairs * 1e6, runner / pairs * 1e6,
        split.standIn / pairs * 1e6, split.module / pairs * 1e6, runnerBytes / n,
        runnerBytes / pairs, (runnerBytes - 512 * n) / pairs,
        static_cast<double>(split.standInAfterCaptures) / n, summary.c_str() + 9);
    return mismatches ? 1 : 0;
  }
  std::printf(
      "| %8zu | %7.2f | %6.2f | %6.2f | %6.2f | %6.2f (%4.1f%%) | %6.3f | %6.0f | %7.0f | %6.0f | "
      "%5zu | %s |\n",
      iAnnotations, total, total / n * 1e6, runner / n * 1e6, split.standIn / n * 1e6,
      split.module / n * 1e6, 100 * split.module / total, split.enumerate,
      static_cast<double>(peak - split.standInAfterCaptures) / n,
      static_cast<double>(split.standInAfterCaptures) / n,
      static_cast<double>(usage.ru_maxrss) * 1024 / n, scenario.representations.size(),
      summary.c_str() + 9);
  return mismatches ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  Shape shape;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--scenes=", 9) == 0)
      shape.scenes = std::strtoull(argv[i] + 9, nullptr, 10);
    else if (std::strncmp(argv[i], "--edits=", 8) == 0)
      shape.edits = std::strtoull(argv[i] + 8, nullptr, 10);
    else
      sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  }
  if (sizes.empty())
    sizes = shape.scenes > 0 ? std::vector<std::size_t>{1000, 10000, 100000}
                             : std::vector<std::size_t>{10000, 100000, 1000000};
  if (shape.scenes > 0)
    std::printf(
        "| annotations | scenes | total s | µs/pair | runner µs/pair | stand-in µs/pair | module "
        "µs/pair | runner B/ann | runner B/pair | runner B/pair past 0.5 KB/ann | stand-in "
        "B/ann | summary |\n"
        "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |\n");
  else
    std::printf(
        "| annotations | total s | µs/ann | runner µs/ann | stand-in µs/ann | module µs/ann "
        "(share) | enumerate s | runner B/ann | stand-in B/ann | max RSS B/ann | representations "
        "| summary |\n"
        "| ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- |\n");
  std::fflush(stdout);
  int worst = 0;
  for (std::size_t size : sizes) {
    const pid_t child = fork();
    if (child == 0) {
      const int code = Measure(size, shape);
      std::fflush(stdout);
      _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
    if (code != 0) std::fprintf(stderr, "size %zu: exit %d\n", size, code);
    worst = std::max(worst, code);
  }
  return worst;
}
