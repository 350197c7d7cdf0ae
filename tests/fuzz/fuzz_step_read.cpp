// libFuzzer target over the whole STEP import of a text, in the process of the fuzzer: the
// runner's pass over the text, the library's read of its entities, the runner's walk of the
// loaded model and the scenario it maps, which the runner's reader must then load. The input is
// the file's text, as a user would hand it over.
//
// A file the import refuses (its error set) is no finding; a crash, a sanitizer report and a
// broken promise (an abort) are. The library's read is not ours to fix, so the target keeps the
// phase it is in, and a death says it on standard error:
//
//   fuzz_step_read: died in phase: library read
//
// "scan" is the runner's pass over the text; "library read" spans the import from its start to
// the end of the library's read and its check of the loaded model (the file checks, the same
// pass again, which has already passed in "scan", the library's read with the runner's keeper of
// its messages, and the import's look at the model's global check); "walk/mapping" is the
// runner's walk of the loaded model, with the library calls it makes, and the scenario it
// builds; "scenario load" is the runner's reader over that scenario; "after the input" is what
// follows, the fuzzer's leak check among it. Only a death in "library read" may be the
// library's: tools/fuzz.sh counts it so when the report's stack begins in the library's code.
//
// The death is caught where the sanitizers report (an AddressSanitizer report, its SEGV handler
// included, and an UndefinedBehaviorSanitizer report) and on SIGABRT, each passed on to the
// fuzzer's own handling unchanged. The sanitizers hold one death callback, and the fuzzer's,
// which keeps the crashing input, is left in place. With FUZZ_STEP_READ_DEATHS set to a folder, the
// death is also kept there, in a file of the process ("died-PID"): the line of the phase, then the
// input. A timeout, running out of memory and a leak report nothing of the kind: with
// FUZZ_STEP_READ_PHASES set, each phase is written as it begins ("fuzz_step_read: phase: scan"), so
// that a rerun of one input tells where it stopped.
//
// tools/fuzz.sh runs the target in the fuzzer's fork mode, a crash of a child not ending the run
// (nor its log kept), and sorts what it leaves by that phase. The seeds in step_read_corpus/ are
// the project's STEP texts (tests/step/), small cuts of real models (the header and a view, a
// product, a few semantic annotations and counts with what they name, long lists shortened),
// and the inputs of a longer run that add the most coverage for their size (named by SHA-1).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sanitizer/asan_interface.h>

#include "StepImport.h"
#include "StepText.h"
#include "scenario/ScenarioInput.h"

namespace {

constexpr char kScan[] = "scan";
constexpr char kLibraryRead[] = "library read";
constexpr char kWalk[] = "walk/mapping";
constexpr char kScenarioLoad[] = "scenario load";
constexpr char kAfter[] = "after the input";

// Read in a signal handler and in the sanitizers' report hooks: a pointer to one of the texts
// above, written before each phase begins.
const char* volatile gPhase = kAfter;
bool gTracePhases = false;
int gFile = -1;  // the in-memory file the import reads
std::string gPath;
std::string gDeathPath;  // where a death is kept, empty when it is not
const uint8_t* gInput = nullptr;
std::size_t gInputSize = 0;
struct sigaction gFuzzerAbort {};

// Only open(2) and write(2) from here to OnAbort: this runs in a signal handler and inside a
// sanitizer's report.
void WriteAll(int iFd, const void* iData, std::size_t iSize) {
  const auto* bytes = static_cast<const char*>(iData);
  while (iSize > 0) {
    const ssize_t n = write(iFd, bytes, iSize);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    iSize -= static_cast<std::size_t>(n);
  }
}

void WriteLine(int iFd, const char* iLead, const char* iText) {
  WriteAll(iFd, iLead, std::strlen(iLead));
  WriteAll(iFd, iText, std::strlen(iText));
  WriteAll(iFd, "\n", 1);
}

void SayPhase() {
  const char* phase = gPhase;
  WriteLine(STDERR_FILENO, "fuzz_step_read: died in phase: ", phase);
  if (gDeathPath.empty()) return;
  const int death = open(gDeathPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (death < 0) return;
  WriteLine(death, "", phase);
  if (gInput != nullptr) WriteAll(death, gInput, gInputSize);
  close(death);
}

void Enter(const char* iPhase) {
  gPhase = iPhase;
  if (gTracePhases) WriteLine(STDERR_FILENO, "fuzz_step_read: phase: ", iPhase);
}

void OnAsanReport(const char* /*iReport*/) { SayPhase(); }

// Says the phase, then hands the signal to the fuzzer's handler, which keeps the input.
void OnAbort(int iSignal, siginfo_t* iInfo, void* iContext) {
  SayPhase();
  if ((gFuzzerAbort.sa_flags & SA_SIGINFO) != 0 && gFuzzerAbort.sa_sigaction != nullptr) {
    gFuzzerAbort.sa_sigaction(iSignal, iInfo, iContext);
    return;
  }
  if (gFuzzerAbort.sa_handler != SIG_DFL && gFuzzerAbort.sa_handler != SIG_IGN) {
    gFuzzerAbort.sa_handler(iSignal);
    return;
  }
  signal(iSignal, SIG_DFL);
  raise(iSignal);
}

// The fuzzer sets its signal handlers after LLVMFuzzerInitialize, so this runs at the first input.
void CatchAbort() {
  struct sigaction action {};
  action.sa_sigaction = OnAbort;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGABRT, &action, &gFuzzerAbort) != 0) {
    std::perror("fuzz_step_read: sigaction");
    std::exit(1);
  }
}

void Broken(const char* iPromise, const std::string& iDetail) {
  std::fprintf(stderr, "broken: %s: %s\n", iPromise, iDetail.c_str());
  std::abort();
}

// The input becomes the whole content of the in-memory file.
void WriteInput(const uint8_t* iData, std::size_t iSize) {
  if (ftruncate(gFile, 0) != 0) Broken("the input file can be emptied", std::strerror(errno));
  std::size_t written = 0;
  while (written < iSize) {
    const ssize_t n = pwrite(gFile, iData + written, iSize - written, static_cast<off_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Broken("the input file can be written", std::strerror(errno));
    written += static_cast<std::size_t>(n);
  }
}

// The import of one input, from the pass over its text to the scenario's load.
void Import(const uint8_t* iData, std::size_t iSize) {
  Enter(kScan);
  if (!qovscene::step::ScanText(std::string(reinterpret_cast<const char*>(iData), iSize))
           .refusal.empty())
    return;

  WriteInput(iData, iSize);
  Enter(kLibraryRead);
  qovscene::step::Import import;
  std::string error;
  if (!qovscene::step::ImportStep(gPath, import, error, [] { Enter(kWalk); })) return;

  Enter(kScenarioLoad);
  qovscene::Scenario scenario;
  // A model beyond what a play holds is refused by the import itself.
  if (!qovscene::LoadScenarioText(import.scenario, "fuzz.stp", scenario, error))
    Broken("the runner reads what the import gives", error);
}

}  // namespace

// The sanitizer runtime calls this, when the program defines it, on every report of undefined
// behaviour, before it prints the report.
extern "C" void __ubsan_on_report() { SayPhase(); }

extern "C" int LLVMFuzzerInitialize(int* /*ioArgc*/, char*** /*ioArgv*/) {
  const char* trace = std::getenv("FUZZ_STEP_READ_PHASES");
  gTracePhases = trace != nullptr && *trace != '\0';
  const char* deaths = std::getenv("FUZZ_STEP_READ_DEATHS");
  if (deaths != nullptr && *deaths != '\0')
    gDeathPath = std::string(deaths) + "/died-" + std::to_string(getpid());
  __asan_set_error_report_callback(OnAsanReport);
  // An in-memory file of this process: nothing is left behind when a crash ends it.
  gFile = memfd_create("fuzz_step_read.stp", MFD_CLOEXEC);
  if (gFile < 0) {
    std::perror("fuzz_step_read: memfd_create");
    std::exit(1);
  }
  gPath = "/proc/self/fd/" + std::to_string(gFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, std::size_t iSize) {
  static const bool caught = (CatchAbort(), true);
  (void)caught;
  gInput = iData;
  gInputSize = iSize;
  Import(iData, iSize);
  Enter(kAfter);
  gInput = nullptr;  // the fuzzer's buffer is no longer the input's
  return 0;
}
