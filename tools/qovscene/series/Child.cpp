#include "Child.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace qovscene::series {

namespace {

// A pipe whose two ends are closed unless taken. Both ends are closed on exec: the child gets
// its copy through the spawn's dup2, and no other child inherits this one's, which would keep
// it open after this child ends.
class Pipe {
 public:
  Pipe() = default;
  ~Pipe() {
    Close(m_Fds[0]);
    Close(m_Fds[1]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool Open() { return pipe2(m_Fds, O_CLOEXEC) == 0; }
  int ReadEnd() const { return m_Fds[0]; }
  int WriteEnd() const { return m_Fds[1]; }
  // The read end, made non-blocking, for the caller to keep; the write end is closed (the
  // child holds its own copy, and the parent's would keep the pipe from ever ending).
  int TakeReadEnd() {
    Close(m_Fds[1]);
    const int fd = m_Fds[0];
    m_Fds[0] = -1;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
  }

  static void Close(int& ioFd) {
    if (ioFd >= 0) close(ioFd);
    ioFd = -1;
  }

 private:
  int m_Fds[2] = {-1, -1};
};

class SpawnActions {
 public:
  SpawnActions() {
    m_Error = posix_spawn_file_actions_init(&m_Actions);
    m_Initialised = m_Error == 0;
  }
  ~SpawnActions() {
    if (m_Initialised) posix_spawn_file_actions_destroy(&m_Actions);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  void Open(int iFd, const char* iPath, int iFlags) {
    if (m_Error == 0) m_Error = posix_spawn_file_actions_addopen(&m_Actions, iFd, iPath, iFlags, 0);
  }
  void Dup(int iFrom, int iTo) {
    if (m_Error == 0) m_Error = posix_spawn_file_actions_adddup2(&m_Actions, iFrom, iTo);
  }
  int Error() const { return m_Error; }
  const posix_spawn_file_actions_t* Get() const { return &m_Actions; }

 private:
  posix_spawn_file_actions_t m_Actions{};
  int m_Error = 0;
  bool m_Initialised = false;
};

class SpawnAttributes {
 public:
  // A process group of the child's own, and the signal mask the caller had before it blocked
  // the signals it waits for.
  explicit SpawnAttributes(const sigset_t& iMask) {
    m_Error = posix_spawnattr_init(&m_Attributes);
    m_Initialised = m_Error == 0;
    if (m_Error == 0)
      m_Error =
          posix_spawnattr_setflags(&m_Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    if (m_Error == 0) m_Error = posix_spawnattr_setpgroup(&m_Attributes, 0);
    if (m_Error == 0) m_Error = posix_spawnattr_setsigmask(&m_Attributes, &iMask);
  }
  ~SpawnAttributes() {
    if (m_Initialised) posix_spawnattr_destroy(&m_Attributes);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  int Error() const { return m_Error; }
  const posix_spawnattr_t* Get() const { return &m_Attributes; }

 private:
  posix_spawnattr_t m_Attributes{};
  int m_Error = 0;
  bool m_Initialised = false;
};

enum class Read { Data, Nothing, End };

// One read of a pipe's read end into iText; the pipe is closed at its end, or on an error that
// will not pass.
Read ReadOnce(int& ioFd, std::string& ioText) {
  char buffer[65536];
  const ssize_t n = read(ioFd, buffer, sizeof buffer);
  if (n > 0) {
    ioText.append(buffer, static_cast<std::size_t>(n));
    return Read::Data;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::Nothing;
  Pipe::Close(ioFd);
  return Read::End;
}

}  // namespace

Program ThisProgram(const char* iRunAs) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  Program program;
  program.name = iRunAs;
  program.path = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : program.name;
  return program;
}

Child::~Child() {
  // A child still running when the parent leaves (a signal, an exception) is killed with all it
  // started, and reaped: no process is left behind, and no zombie.
  if (Started() && !m_Ended) {
    KillGroup();
    while (waitpid(m_Pid, &m_WaitStatus, 0) < 0 && errno == EINTR) {
    }
  }
  Pipe::Close(m_Out);
  Pipe::Close(m_Err);
}

bool Child::Start(const Program& iProgram, const std::vector<std::string>& iArgs, Streams iStreams,
                  const sigset_t& iMask, std::string& oError) {
  const bool caught = iStreams == Streams::Caught;
  Pipe out;
  Pipe err;
  if (caught && (!out.Open() || !err.Open())) {
    oError = std::strerror(errno);
    return false;
  }
  SpawnActions actions;
  if (caught) {
    // Nothing to read: a child in a process group of its own that read the terminal would be
    // stopped.
    actions.Open(STDIN_FILENO, "/dev/null", O_RDONLY);
    actions.Dup(out.WriteEnd(), STDOUT_FILENO);
    actions.Dup(err.WriteEnd(), STDERR_FILENO);
  }
  const SpawnAttributes attributes(iMask);
  if (const int error = actions.Error() != 0 ? actions.Error() : attributes.Error(); error != 0) {
    oError = std::strerror(error);
    return false;
  }

  std::vector<std::string> args{iProgram.name};
  args.insert(args.end(), iArgs.begin(), iArgs.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, iProgram.path.c_str(), actions.Get(), attributes.Get(),
                                  argv.data(), environ);
  if (spawned != 0) {
    oError = std::strerror(spawned);
    return false;
  }
  m_Pid = pid;
  if (caught) {
    m_Out = out.TakeReadEnd();
    m_Err = err.TakeReadEnd();
  }
  return true;
}

void Child::ReadReady(int iFd) {
  if (iFd == m_Out)
    ReadOnce(m_Out, m_OutText);
  else if (iFd == m_Err)
    ReadOnce(m_Err, m_ErrText);
}

bool Child::Reap() {
  if (m_Ended || !Started()) return m_Ended;
  pid_t waited = 0;
  do {
    waited = waitpid(m_Pid, &m_WaitStatus, WNOHANG);
  } while (waited < 0 && errno == EINTR);
  if (waited == 0) return false;
  m_Ended = true;
  Drain();
  return true;
}

void Child::KillGroup() {
  // Only while the process is not reaped: until then its group id cannot name anything else.
  if (Started() && !m_Ended) kill(-m_Pid, SIGKILL);
}

// Everything the process wrote before it ended is in the pipes now. Reading stops there: a
// process it started outside its group may hold a pipe open, and is not waited for.
void Child::Drain() {
  while (m_Out >= 0 && ReadOnce(m_Out, m_OutText) == Read::Data) {
  }
  while (m_Err >= 0 && ReadOnce(m_Err, m_ErrText) == Read::Data) {
  }
  Pipe::Close(m_Out);
  Pipe::Close(m_Err);
}

}  // namespace qovscene::series
