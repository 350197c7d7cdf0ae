#include "Series.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <thread>

#include "Progress.h"
#include "SeriesIndex.h"
#include "SeriesOutput.h"
#include "text/Text.h"

namespace qovscene::series {

namespace {

using Clock = std::chrono::steady_clock;

// The signals that end a program from outside. The children are in process groups of their
// own, so a terminal's interrupt reaches only this process: it ends its children first.
const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStop(int iSignal) { gStopSignal = iSignal; }
extern "C" void OnChildEnd(int /*iSignal*/) {}

// While children run, SIGCHLD and the stop signals are blocked, and let through only during
// the wait (ppoll), so that a child's end or a stop wakes the wait and none is lost between a
// check and the wait. The children start with the mask from before.
class Signals {
 public:
  Signals() {
    gStopSignal = 0;
    sigemptyset(&m_Blocked);
    sigaddset(&m_Blocked, SIGCHLD);
    for (const int signal : kStopSignals) sigaddset(&m_Blocked, signal);
    sigprocmask(SIG_BLOCK, &m_Blocked, &m_Before);
    m_Waiting = m_Before;
    sigdelset(&m_Waiting, SIGCHLD);
    Catch(SIGCHLD, OnChildEnd, m_ChildAction);
    for (std::size_t s = 0; s < std::size(kStopSignals); ++s) {
      // A stop signal ignored by whoever started this program stays ignored.
      sigaction(kStopSignals[s], nullptr, &m_StopActions[s]);
      if (m_StopActions[s].sa_handler == SIG_IGN) continue;
      Catch(kStopSignals[s], OnStop, m_StopActions[s]);
      sigdelset(&m_Waiting, kStopSignals[s]);
    }
  }
  // The actions first, then the mask: a stop signal still pending then ends the program.
  ~Signals() {
    sigaction(SIGCHLD, &m_ChildAction, nullptr);
    for (std::size_t s = 0; s < std::size(kStopSignals); ++s)
      sigaction(kStopSignals[s], &m_StopActions[s], nullptr);
    sigprocmask(SIG_SETMASK, &m_Before, nullptr);
  }
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  const sigset_t& Before() const { return m_Before; }
  const sigset_t& Waiting() const { return m_Waiting; }
  static int Stop() { return gStopSignal; }

 private:
  static void Catch(int iSignal, void (*iHandler)(int), struct sigaction& oBefore) {
    struct sigaction action {};
    action.sa_handler = iHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: the wait returns
    sigaction(iSignal, &action, &oBefore);
  }

  sigset_t m_Blocked{};
  sigset_t m_Before{};
  sigset_t m_Waiting{};
  struct sigaction m_ChildAction {};
  struct sigaction m_StopActions[std::size(kStopSignals)]{};
};

// Ends this program with the stop signal it received, now that its children are gone.
int EndBySignal(int iSignal) {
  std::signal(iSignal, SIG_DFL);
  std::raise(iSignal);
  return 128 + iSignal;
}

double SecondsSince(Clock::time_point iStart) {
  return std::chrono::duration<double>(Clock::now() - iStart).count();
}

// The time left until iDeadline, for ppoll (zero once passed).
timespec Until(Clock::time_point iDeadline) {
  const auto left = std::max(iDeadline - Clock::now(), Clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

bool IsRegularFile(const std::string& iPath) {
  struct stat status {};
  return stat(iPath.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int Fatal(const std::string& iMessage) {
  WriteAll(STDERR_FILENO, "qovscene: " + iMessage + "\n");
  return 2;
}

// One series: the children started in file order, as many at once as the jobs allow.
class Series {
 public:
  explicit Series(const SeriesRequest& iRequest)
      : m_Request(iRequest),
        m_Jobs(std::max<std::size_t>(1, std::min(iRequest.jobs, iRequest.files.size()))),
        m_Progress(iRequest.files.size()),
        m_Outcomes(iRequest.files.size()),
        m_Runs(iRequest.files.size()) {
    for (std::size_t f = 0; f < m_Outcomes.size(); ++f) m_Outcomes[f].file = iRequest.files[f];
    if (iRequest.reportFolder.empty()) return;
    const std::vector<std::string> names = ReportNames(iRequest.files);
    for (std::size_t f = 0; f < m_Outcomes.size(); ++f) m_Outcomes[f].report = names[f];
  }

  // Plays every file; false when a stop signal came first (every child is ended then).
  bool Play() {
    const Clock::time_point start = Clock::now();
    m_Progress.Show(0, 0);
    while (m_Ended < m_Runs.size()) {
      StartWhatFits();
      // Nothing to wait for when every file started has ended (or could not start).
      if (!m_Running.empty() && !Wait()) return false;
      EndWhatEnded();
      KillLate();
      WriteErrorsInOrder();
      m_Progress.Show(m_Ended, m_Failing);
    }
    m_Progress.Hide();
    m_Seconds = SecondsSince(start);
    return true;
  }

  // The lines (or the total line, or the JSON document), then the index; the worst status.
  int WriteResults() {
    const Total total = TotalOf(m_Outcomes, m_Seconds);
    if (m_Request.json)
      WriteSeriesJson(m_Outcomes, total, std::cout);
    else if (m_Request.quiet)
      std::cout << TotalLine(total) << "\n";
    else
      WriteLines(m_Outcomes, total, m_Request.timeout, std::cout);
    std::cout.flush();
    if (m_Request.reportFolder.empty()) return total.status;
    const std::string index = m_Request.reportFolder + "/" + kIndexName;
    std::ofstream out(index, std::ios::binary | std::ios::trunc);
    if (out) WriteIndex(m_Outcomes, total, m_Request.timeout, out);
    out.close();
    if (!out) return Fatal(Printable(index) + ": cannot be written");
    return total.status;
  }

 private:
  struct Run {
    std::unique_ptr<Child> child;
    Clock::time_point start;
    bool killed = false;  // past the timeout
    bool ended = false;
    std::string errors;  // its standard error, until written
  };

  void StartWhatFits() {
    while (m_Next < m_Runs.size() && m_Running.size() < m_Jobs) Start(m_Next++);
  }

  std::string ReportPath(std::size_t iFile) const {
    return m_Request.reportFolder + "/" + m_Outcomes[iFile].report;
  }

  // The child's arguments: the options for every file, then what the parent reads back, and
  // the file after "--" so that no file's name is taken for an option.
  void Start(std::size_t iFile) {
    std::vector<std::string> args = m_Request.fileOptions;
    args.emplace_back("--json");
    if (!m_Request.reportFolder.empty()) args.push_back("--report=" + ReportPath(iFile));
    args.emplace_back("--");
    args.push_back(m_Request.files[iFile]);

    Run& run = m_Runs[iFile];
    run.child = std::make_unique<Child>();
    run.start = Clock::now();
    std::string error;
    if (!run.child->Start(m_Request.program, args, Child::Streams::Caught, m_Signals.Before(),
                          error)) {
      run.child->Err() = "qovscene: " + Printable(m_Request.files[iFile]) +
                         ": cannot start a process: " + error + "\n";
      End(iFile);
      return;
    }
    m_Running.push_back(iFile);
  }

  // Waits for output, a child's end, the next timeout or a stop signal, and reads the output
  // that is ready; false on a stop signal.
  bool Wait() {
    std::vector<pollfd> fds;
    std::vector<Child*> owners;
    bool timed = false;
    Clock::time_point deadline = Clock::time_point::max();
    for (const std::size_t file : m_Running) {
      Run& run = m_Runs[file];
      for (const int fd : {run.child->OutFd(), run.child->ErrFd()}) {
        if (fd < 0) continue;
        fds.push_back(pollfd{fd, POLLIN, 0});
        owners.push_back(run.child.get());
      }
      if (m_Request.timeout != 0 && !run.killed) {
        timed = true;
        deadline = std::min(deadline, run.start + std::chrono::seconds(m_Request.timeout));
      }
    }
    const timespec left = Until(deadline);
    const int ready = ppoll(fds.data(), fds.size(), timed ? &left : nullptr, &m_Signals.Waiting());
    if (Signals::Stop() != 0) return false;
    if (ready <= 0) return true;
    for (std::size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents != 0) owners[i]->ReadReady(fds[i].fd);
    return true;
  }

  void EndWhatEnded() {
    std::vector<std::size_t> running;
    for (const std::size_t file : m_Running) {
      if (m_Runs[file].child->Reap())
        End(file);
      else
        running.push_back(file);
    }
    m_Running.swap(running);
  }

  // A child past the timeout is killed with all it started; its end is met as any other.
  void KillLate() {
    if (m_Request.timeout == 0) return;
    for (const std::size_t file : m_Running) {
      Run& run = m_Runs[file];
      if (run.killed || Clock::now() - run.start < std::chrono::seconds(m_Request.timeout))
        continue;
      run.child->KillGroup();
      run.killed = true;
    }
  }

  // What an ended child gave: its status, its figures from its document, its report.
  void End(std::size_t iFile) {
    Run& run = m_Runs[iFile];
    FileOutcome& outcome = m_Outcomes[iFile];
    outcome.seconds = SecondsSince(run.start);
    if (run.child->Ended()) {
      const int status = run.child->WaitStatus();
      if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
      else if (run.killed)
        outcome.timedOut = true;
      else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    }
    if (outcome.exitCode >= 0 && outcome.exitCode <= 2)
      outcome.hasDocument = ReadFigures(run.child->Out(), outcome.figures);
    if (outcome.hasDocument && m_Request.json) outcome.document.swap(run.child->Out());
    outcome.status = StatusOf(outcome);
    outcome.reportWritten = !outcome.report.empty() && outcome.exitCode >= 0 &&
                            outcome.exitCode <= 1 && IsRegularFile(ReportPath(iFile));
    run.errors.swap(run.child->Err());
    run.child.reset();  // reaped, its pipes closed
    run.ended = true;
    ++m_Ended;
    if (outcome.status != 0) ++m_Failing;
  }

  // Each child's standard error whole, in file order: a file's lines are written once it and
  // every file before it have ended, so the lines of two files never mix.
  void WriteErrorsInOrder() {
    for (; m_ErrorsWritten < m_Runs.size() && m_Runs[m_ErrorsWritten].ended; ++m_ErrorsWritten) {
      std::string& errors = m_Runs[m_ErrorsWritten].errors;
      if (errors.empty()) continue;
      m_Progress.Hide();
      WriteAll(STDERR_FILENO, errors);
      std::string().swap(errors);
    }
  }

  const SeriesRequest& m_Request;
  const std::size_t m_Jobs;
  // Before the runs: the signals are let go only once every child is reaped.
  Signals m_Signals;
  ProgressLine m_Progress;
  std::vector<FileOutcome> m_Outcomes;
  std::vector<Run> m_Runs;             // by file
  std::vector<std::size_t> m_Running;  // the files whose child runs, in the order started
  std::size_t m_Next = 0;              // the next file to start
  std::size_t m_Ended = 0;
  std::size_t m_Failing = 0;
  std::size_t m_ErrorsWritten = 0;  // files whose standard error has been written
  double m_Seconds = 0;
};

// One child, killed past the timeout; its exit status as PlayOneInChild gives it, or -1 when a
// stop signal came (oStop).
int PlayOne(const Program& iProgram, const std::vector<std::string>& iArgs,
            const std::string& iName, unsigned iTimeout, int& oStop) {
  const Signals signals;
  Child child;
  std::string error;
  if (!child.Start(iProgram, iArgs, Child::Streams::Inherited, signals.Before(), error))
    return Fatal(Printable(iName) + ": cannot start a process: " + error);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(iTimeout);
  bool killed = false;
  while (!child.Reap()) {
    if (!killed && Clock::now() >= deadline) {
      child.KillGroup();
      killed = true;
      continue;
    }
    const timespec left = Until(deadline);
    ppoll(nullptr, 0, killed ? nullptr : &left, &signals.Waiting());
    oStop = Signals::Stop();
    if (oStop != 0) return -1;
  }
  const int status = child.WaitStatus();
  if (WIFEXITED(status)) return std::min(WEXITSTATUS(status), 2);
  if (killed)
    return Fatal(Printable(iName) + ": gave no answer in " + std::to_string(iTimeout) + " s");
  return Fatal(Printable(iName) + ": crashed (" + SignalName(WTERMSIG(status)) + ")");
}

}  // namespace

int PlaySeries(const SeriesRequest& iRequest) {
  std::string error;
  if (!iRequest.reportFolder.empty() && !MakeFolder(iRequest.reportFolder, error))
    return Fatal(Printable(iRequest.reportFolder) + ": " + error);
  int stop = 0;
  {
    Series series(iRequest);
    if (series.Play()) return series.WriteResults();
    stop = Signals::Stop();
  }
  return EndBySignal(stop);
}

int PlayOneInChild(const Program& iProgram, const std::vector<std::string>& iArgs,
                   const std::string& iName, unsigned iTimeout) {
  int stop = 0;
  const int status = PlayOne(iProgram, iArgs, iName, iTimeout, stop);
  return stop != 0 ? EndBySignal(stop) : status;
}

std::size_t DefaultJobs() {
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores != 0) return cores;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace qovscene::series
