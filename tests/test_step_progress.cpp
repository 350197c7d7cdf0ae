// The STEP import's line of progress: written to standard error while an import runs longer than
// a second and standard error is a terminal, erased when it ends; never written otherwise. Each
// case imports in a child process whose standard error is a pseudo-terminal or a pipe, the
// import held back by its hook (between the read and the transfer) when it must run long.
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "StepImport.h"
#include "step/StepTestFiles.h"

namespace {

struct Child {
  std::string error;  // what the child wrote to standard error
  int status = -1;    // its exit status: 0 when the import succeeded
};

// Imports the test model in a child whose standard error is a pseudo-terminal (iTerminal) or a
// pipe, then writes "after" there; the hook waits iDelay inside the import.
Child ImportInChild(bool iTerminal, std::chrono::milliseconds iDelay) {
  const std::string path = qovtest::StepTextPath("part_ap242.stp");
  int reader = -1;
  pid_t pid = -1;
  if (iTerminal) {
    // Wide enough for the whole line.
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 24;
    pid = forkpty(&reader, nullptr, nullptr, &size);
  } else {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      dup2(fds[1], STDERR_FILENO);
      close(fds[1]);
    } else {
      close(fds[1]);
      reader = fds[0];
    }
  }
  if (pid < 0) return {};
  if (pid == 0) {
    qovscene::step::Import import;
    std::string error;
    const bool ok = qovscene::step::ImportStep(path, import, error,
                                               [&] { std::this_thread::sleep_for(iDelay); });
    static const char kAfter[] = "after";
    const ssize_t written = write(STDERR_FILENO, kAfter, sizeof kAfter - 1);
    _exit(ok && written > 0 ? 0 : 1);
  }
  Child child;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(reader, buffer, sizeof buffer);
    if (n > 0) {
      child.error.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end of the pipe, or EIO once the terminal's last writer has gone
    }
  }
  close(reader);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) child.status = WEXITSTATUS(status);
  return child;
}

TEST(StepProgress, AnImportLongerThanASecondOnATerminalShowsOneLineAndErasesIt) {
  const Child child = ImportInChild(true, std::chrono::milliseconds(2600));
  ASSERT_EQ(child.status, 0) << child.error;
  const std::string line = "qovscene: importing part_ap242.stp: reading the file, ";
  // The line is rewritten in place as the seconds pass (the later phases may show too, as the
  // transfer and the mapping take their turn), then blanked out: what follows starts at the
  // beginning of an empty line.
  const std::string first = "\r" + line + "1 s";
  const std::string second = "\r" + line + "2 s";
  EXPECT_EQ(child.error.rfind(first, 0), 0U) << child.error;
  const std::size_t next = child.error.find(second);
  ASSERT_NE(next, std::string::npos) << child.error;
  const std::string tail = "\rafter";
  ASSERT_GT(child.error.size(), tail.size());
  ASSERT_EQ(child.error.substr(child.error.size() - tail.size()), tail) << child.error;
  const std::size_t blank = child.error.rfind('\r', child.error.size() - tail.size() - 1);
  ASSERT_NE(blank, std::string::npos);
  const std::string spaces =
      child.error.substr(blank + 1, child.error.size() - tail.size() - blank - 1);
  EXPECT_GE(spaces.size(), second.size() - 1);
  EXPECT_EQ(spaces.find_first_not_of(' '), std::string::npos) << child.error;
  EXPECT_EQ(child.error.find('\n'), std::string::npos) << child.error;
}

struct Quiet {
  const char* name;
  bool terminal;
  std::chrono::milliseconds delay;
};

class StepProgressQuiet : public testing::TestWithParam<Quiet> {};

void PrintTo(const Quiet& iCase, std::ostream* oOut) { *oOut << iCase.name; }

// An import of half a second on a terminal, and a long one whose standard error is a pipe, write
// nothing.
TEST_P(StepProgressQuiet, WritesNothingButWhatFollows) {
  const Child child = ImportInChild(GetParam().terminal, GetParam().delay);
  EXPECT_EQ(child.status, 0) << child.error;
  EXPECT_EQ(child.error, "after");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepProgressQuiet,
    testing::Values(Quiet{"HalfASecondOnATerminal", true, std::chrono::milliseconds(500)},
                    Quiet{"LongIntoAPipe", false, std::chrono::milliseconds(1500)}),
    [](const testing::TestParamInfo<Quiet>& iInfo) { return std::string(iInfo.param.name); });

}  // namespace
