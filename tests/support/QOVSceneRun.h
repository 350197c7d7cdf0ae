// Running the built scene runner from a test: through the shell, its output streams caught in
// files of a temporary folder of the run's own. The program is the one the build names in
// QOV_TEST_QOVSCENE_PATH.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qovtest {

inline std::string ReadText(const std::string& iPath) {
  std::ifstream in(iPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder of the test's own, removed with what it holds at the end of the scope.
class Folder {
 public:
  Folder() {
    char path[] = "/tmp/qov_scene_XXXXXX";
    if (mkdtemp(path) == nullptr) ADD_FAILURE() << "no temporary folder";
    m_Path = path;
  }
  ~Folder() { std::system(("rm -rf " + m_Path).c_str()); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  std::string File(const std::string& iName) const { return m_Path + "/" + iName; }

 private:
  std::string m_Path;
};

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs the scene runner with the arguments, standard input empty; the arguments are the test's
// own paths and options, which need no quoting. Given iSeconds, a run still going after that
// long is killed (status 137).
inline Outcome RunScene(const std::string& iArgs, int iSeconds = 0) {
  const char* program = std::getenv("QOV_TEST_QOVSCENE_PATH");
  EXPECT_NE(program, nullptr);
  const Folder folder;
  const std::string out = folder.File("out");
  const std::string err = folder.File("err");
  const std::string command =
      (iSeconds > 0 ? "timeout -s KILL " + std::to_string(iSeconds) + " " : std::string()) +
      std::string(program != nullptr ? program : "false") + " " + iArgs + " </dev/null >" + out +
      " 2>" + err;
  const int status = std::system(command.c_str());
  Outcome outcome;
  if (status != -1 && WIFEXITED(status)) outcome.status = WEXITSTATUS(status);
  outcome.out = ReadText(out);
  outcome.err = ReadText(err);
  return outcome;
}

}  // namespace qovtest
