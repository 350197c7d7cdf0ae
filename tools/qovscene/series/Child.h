// One file played by a process of its own: the runner started again with an argument vector
// (no shell, so no file name changes what the command does), in a process group of its own so
// that a kill takes everything it started, its standard output and error caught on pipes or
// left as the parent's. Whatever way the parent leaves, the process is reaped and the pipes are
// closed.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>
#include <vector>

namespace qovscene::series {

// The program the children run, and the name they are run as (their argv[0]).
struct Program {
  std::string path;
  std::string name;
};

// This program: /proc/self/exe as it resolves now, else the path it was run as.
Program ThisProgram(const char* iRunAs);

class Child {
 public:
  enum class Streams {
    Caught,     // standard output and error on pipes, standard input empty
    Inherited,  // the parent's three streams
  };

  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts the program with iArgs after its name, with the signal mask iMask; false with the
  // reason in oError when no process could be started.
  bool Start(const Program& iProgram, const std::vector<std::string>& iArgs, Streams iStreams,
             const sigset_t& iMask, std::string& oError);

  bool Started() const { return m_Pid > 0; }
  bool Ended() const { return m_Ended; }

  // The pipes still open (-1 once closed), to wait on.
  int OutFd() const { return m_Out; }
  int ErrFd() const { return m_Err; }
  // Reads once what is ready on one of the two pipes; the pipe is closed at its end.
  void ReadReady(int iFd);

  // True once the process has ended and been reaped; what it left in the pipes is read then.
  bool Reap();
  // Kills the process group (the process and all it started) with SIGKILL.
  void KillGroup();

  // How it ended (a wait status), once Ended().
  int WaitStatus() const { return m_WaitStatus; }
  std::string& Out() { return m_OutText; }
  std::string& Err() { return m_ErrText; }

 private:
  void Drain();

  pid_t m_Pid = -1;
  bool m_Ended = false;
  int m_WaitStatus = 0;
  int m_Out = -1;
  int m_Err = -1;
  std::string m_OutText;
  std::string m_ErrText;
};

}  // namespace qovscene::series
