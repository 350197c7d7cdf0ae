// A module for the series tests, loaded with --module: it is the real module (linked to it, so
// the runner finds the display filter among its dependencies), but it misbehaves in a process
// that plays a file whose base name begins with one of these words:
//   crash  the process ends by SIGSEGV as the module loads;
//   hang   the process never answers: it starts a process of its own, whose id it writes to
//          the file named by QOV_TEST_HANG_PID_FILE, then both sleep for a minute;
//   slow   the process plays a second late.
// Nothing of the runner's own code knows of it.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The base name of the last argument of this process: the file it plays.
std::string PlayedFile() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string last;
  for (std::size_t from = 0; from < line.size();) {
    const std::size_t end = line.find('\0', from);
    last = line.substr(from, end - from);
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return last.substr(last.find_last_of('/') + 1);
}

bool Begins(const std::string& iText, const char* iWord) { return iText.rfind(iWord, 0) == 0; }

void SleepFor(unsigned iSeconds) {
  for (unsigned left = iSeconds; left > 0;) left = sleep(left);
}

void Crash() {
  // No core file; past a sanitizer's own handler, the signal's default action.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  std::signal(SIGSEGV, SIG_DFL);
  std::raise(SIGSEGV);
}

void Hang() {
  const pid_t helper = fork();
  if (helper == 0) {
    SleepFor(60);
    _exit(0);
  }
  if (const char* path = std::getenv("QOV_TEST_HANG_PID_FILE"); path != nullptr && helper > 0)
    std::ofstream(path) << helper << "\n";
  SleepFor(60);
}

struct Misbehave {
  Misbehave() {
    const std::string file = PlayedFile();
    if (Begins(file, "crash")) Crash();
    if (Begins(file, "hang")) Hang();
    if (Begins(file, "slow")) SleepFor(1);
  }
} gMisbehave;

}  // namespace
