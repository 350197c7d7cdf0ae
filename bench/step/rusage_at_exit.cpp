// Preloaded into a whole run of qovscene by the scale bench (scale.py): when the runner exits,
// one line with its own peak memory and CPU time and those of the children it waited for (the
// STEP import's child), appended to the file QOV_RUSAGE_OUT names. The peak of the runner and
// the peak of its import are told apart this way; the wait of the bench itself only sees the
// larger of the two.
//
// The line: "<pid> <VmHWM KiB> <self maxrss KiB> <children maxrss KiB> <self user s>
// <self sys s> <children user s> <children sys s>". The runner's own peak is VmHWM, the high
// water mark of its memory since it was started: its ru_maxrss is carried over the exec from the
// process that started it, and is never below that process's size then. A child the runner
// forks starts a peak of its own, so its ru_maxrss is its own. Only the process that loaded the
// library writes the line: the import's child ends with _exit and runs no handler at exit, and
// a child that did would not write either.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

pid_t gLoadedIn = 0;

double Seconds(const timeval& iTime) {
  return static_cast<double>(iTime.tv_sec) + static_cast<double>(iTime.tv_usec) / 1e6;
}

// VmHWM from /proc/self/status, in KiB; -1 when it cannot be read.
long HighWaterKib() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char text[8192];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return -1;
  text[n] = '\0';
  const char* line = std::strstr(text, "\nVmHWM:");
  return line == nullptr ? -1 : std::strtol(line + 7, nullptr, 10);
}

__attribute__((constructor)) void RememberTheProcess() { gLoadedIn = ::getpid(); }

__attribute__((destructor)) void WriteTheUse() {
  const char* path = std::getenv("QOV_RUSAGE_OUT");
  if (path == nullptr || *path == '\0' || ::getpid() != gLoadedIn) return;
  rusage self{};
  rusage children{};
  if (::getrusage(RUSAGE_SELF, &self) != 0 || ::getrusage(RUSAGE_CHILDREN, &children) != 0) return;
  char line[256];
  const int length = std::snprintf(
      line, sizeof line, "%d %ld %ld %ld %.6f %.6f %.6f %.6f\n", static_cast<int>(gLoadedIn),
      HighWaterKib(), self.ru_maxrss, children.ru_maxrss, Seconds(self.ru_utime),
      Seconds(self.ru_stime), Seconds(children.ru_utime), Seconds(children.ru_stime));
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof line) return;
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // One write of a short line to a file opened for appending lands whole; a line that could
  // not be written is missing, which the bench reports as such.
  [[maybe_unused]] const ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
  ::close(fd);
}

}  // namespace
