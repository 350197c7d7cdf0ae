// The host calls that run once per process, made to fail: the registrations and class
// descriptions the module makes at load, and whatever it makes only at its first need.
//
// This program does not link the module. Each run is a child process of its own that sets the
// fault plan, loads the module with dlopen and plays a small scene twice (capture, restore,
// enumeration, the feature test). A clean child lists the calls of its load and those of its
// first play that its second play does not make again; then each of them is faulted, with each
// fault kind, in a fresh child. Every child's outcome is one line, compared with the table
// tests/faults/expected-load.txt, written anew with
//
//   QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "faults/QOVFaultKinds.h"

#ifndef QOV_FAULTS_TABLE_DIR
#error "QOV_FAULTS_TABLE_DIR names the folder of the pinned table"
#endif

namespace {

using qovsim::Fault;

using qovtest::FaultKind;
using qovtest::kFaultKinds;
using qovtest::ResultText;

// One play of the small scene: a product with one representation whose set holds a shown and
// a hidden annotation; capture, change the set, restore, enumerate, ask the feature test.
std::string PlayScene(void* iModule) {
  std::ostringstream text;
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  {
    qovsim::World world;
    qovsim::Product& root = world.AddProduct("Root");
    qovsim::RepRef& rep = world.AddRep("Rep");
    qovsim::RepInstance& repInst = world.Aggregate(root, rep, "Rep.1");
    qovsim::Occurrence& context = world.BuildOccurrences(root);
    qovsim::LightSet& set = world.AddSet("Set", "uuid-set");
    set.owner = &rep;
    world.StoreSet(set, repInst);
    world.AddAnnotation(set, 'A', "Shown", "uuid-shown");
    world.AddAnnotation(set, 'B', "Hidden", "uuid-hidden", QOVShowAttributNoShow);
    qovsim::SceneState& state = world.AddState("Scene");
    world.SetCurrentState(&state);

    text << "capture";
    for (const auto& step : qovsim::SceneFramework::Capture(state, {&rep}))
      text << " " << ResultText(step.result);
    text << " (" << state.OverloadFor(rep).PropertyCount() << " records)";
    set.enable = 0;
    text << ", restore";
    for (const auto& step : qovsim::SceneFramework::Apply(state, {&rep}))
      text << " " << ResultText(step.result);
    text << " (flags " << int(set.enable) << int(set.visu) << ")";
    std::vector<HRESULT> nexts;
    const std::vector<QOVBaseUnknown_var> objects =
        qovsim::SceneFramework::Enumerate(context, &nexts);
    text << ", enumerate " << objects.size() << " objects, nexts";
    for (HRESULT next : nexts) text << " " << ResultText(next);
    auto* condDmuSlide =
        reinterpret_cast<int (*)(QOVBaseUnknown*)>(dlsym(iModule, "QOVTPSLightCondDmuSlide"));
    text << ", feature test "
         << (condDmuSlide != nullptr ? std::to_string(condDmuSlide(context.RootObject()))
                                     : std::string("missing"));
  }
  if (!qovsim::Ledger::BalancedSince(mark))
    text << ", UNBALANCED " << qovsim::Ledger::TableSince(mark);
  // The child's whole life counts: the registrations at load as much as the play. Named by
  // operation and argument, on the outcome's one line.
  for (const qovsim::Violation& violation : qovsim::Violations::Since(0))
    text << ", VIOLATION " << violation.op << " " << violation.argument;
  return text.str();
}

struct ChildResult {
  std::string outcome;
  std::vector<std::string> sites;  // "position call", the calls made once per process
  std::size_t loadNews = 0;        // the non-throwing allocations of the load
};

// In the child: the load and two plays under the plan (a call faulted at iPosition, or the
// load's iFailingNew-th non-throwing allocation made to give null); the outcome on the first
// line, then the once-per-process calls and the load's allocations.
std::string LoadAndPlay(std::size_t iPosition, Fault iAction, std::size_t iFailingNew) {
  qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
  qovsim::Reports::Clear();
  qovsim::FaultPlan::Clear();
  qovsim::Journal::Clear();
  if (iPosition != 0) qovsim::FaultPlan::AtCall(iPosition, iAction);
  if (iFailingNew != 0) qovsim::FaultPlan::FailNothrowNew(iFailingNew);

  std::ostringstream text;
  void* module = dlopen(std::getenv("QOV_TEST_MODULE_PATH"), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return std::string("dlopen failed: ") + dlerror() + "\n";
  const std::size_t loadCalls = qovsim::Journal::Size();
  const std::size_t loadNews = qovsim::FaultPlan::NothrowNews();
  text << "dictionary";
  for (const qovsim::DictionaryEntry& entry : qovsim::Dictionary::Entries())
    text << " " << entry.kind << ":" << entry.name;
  text << " ; load calls " << loadCalls;

  std::string first;
  std::string second;
  std::size_t firstEnd = 0;
  {
    qovsim::StreamCapture quiet(2);  // the iterator's line that stands whatever the switch
    first = PlayScene(module);
    firstEnd = qovsim::Journal::Size();
    second = PlayScene(module);
  }
  text << " ; first play " << first << " ; second play " << second;
  text << " ; fired " << qovsim::FaultPlan::Fired() << " ; reports " << qovsim::Reports::Size();
  for (const qovsim::Report& report : qovsim::Reports::All()) {
    std::string file = report.file;
    const std::size_t slash = file.rfind('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    text << ", " << report.kind << "/" << report.message << " " << file << ":" << report.line;
  }
  text << "\n";

  // The calls of the load, and those of the first play that the second play does not repeat.
  const std::vector<qovsim::Call>& calls = qovsim::Journal::Calls();
  std::map<std::string, std::size_t> later;
  for (std::size_t i = firstEnd; i < calls.size(); ++i) ++later[calls[i].Text()];
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < firstEnd; ++i) {
    const std::size_t count = ++seen[calls[i].Text()];
    if (i < loadCalls || count > later[calls[i].Text()])
      text << "site " << i + 1 << " " << calls[i].Text() << "\n";
  }
  for (std::size_t i = 1; i <= loadNews; ++i) text << "new " << i << "\n";
  return text.str();
}

ChildResult RunChild(std::size_t iPosition, Fault iAction, std::size_t iFailingNew = 0) {
  ChildResult result;
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe";
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string text = LoadAndPlay(iPosition, iAction, iFailingNew);
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t now = write(channel[1], text.data() + written, text.size() - written);
      if (now <= 0) break;
      written += static_cast<std::size_t>(now);
    }
    close(channel[1]);
    _exit(0);
  }
  close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.outcome = "CRASHED (status " + std::to_string(status) + ")";
    return result;
  }
  std::istringstream lines(text);
  std::getline(lines, result.outcome);
  std::string line;
  while (std::getline(lines, line))
    if (line.compare(0, 5, "site ") == 0)
      result.sites.push_back(line.substr(5));
    else if (line.compare(0, 4, "new ") == 0)
      ++result.loadNews;
  return result;
}

const char kTableHeader[] =
    "# The pinned outcome of every run that faults a call made once per process; written by\n"
    "#   QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults\n"
    "# One line per child process: the fault (#K: the position of the call in the journal\n"
    "# from the load on, the call, fail or null; new K: the load's K-th non-throwing\n"
    "# allocation giving null), then the dictionary after the load, the\n"
    "# host calls of the load, two plays of a small scene, the faults fired, and the reports.\n";

// A faulted run that crashed, left references unbalanced, broke the contract or never fired its
// fault. A load that cannot have a description still keeps to the contract: no entry the host
// would trip over later.
bool BreaksARule(const std::string& iOutcome) {
  return iOutcome.find("CRASHED") != std::string::npos ||
         iOutcome.find("UNBALANCED") != std::string::npos ||
         iOutcome.find("VIOLATION") != std::string::npos ||
         iOutcome.find(" ; fired 1 ;") == std::string::npos;
}

TEST(FaultsAtLoad, EveryOncePerProcessCallFailingGivesThePinnedOutcome) {
  ASSERT_NE(std::getenv("QOV_TEST_MODULE_PATH"), nullptr);
  const ChildResult clean = RunChild(0, Fault::None);
  ASSERT_FALSE(clean.sites.empty()) << clean.outcome;
  EXPECT_EQ(clean.outcome.find("VIOLATION"), std::string::npos) << clean.outcome;

  std::vector<std::string> lines = {"clean => " + clean.outcome};
  std::vector<std::string> broken;
  for (const std::string& site : clean.sites) {
    const std::size_t position = std::stoul(site);
    for (const FaultKind& kind : kFaultKinds) {
      const ChildResult run = RunChild(position, kind.action);
      const std::string line = "fault #" + site + " " + kind.name + " => " + run.outcome;
      if (BreaksARule(run.outcome)) broken.push_back(line);
      lines.push_back(line);
    }
  }
  // The interface descriptions the module allocates at load, each made to fail in turn.
  for (std::size_t failing = 1; failing <= clean.loadNews; ++failing) {
    const ChildResult run = RunChild(0, Fault::None, failing);
    const std::string line = "new " + std::to_string(failing) + " null => " + run.outcome;
    if (BreaksARule(run.outcome)) broken.push_back(line);
    lines.push_back(line);
  }
  std::cout << "[ sweep    ] at load: " << clean.sites.size() << " calls made once per process, "
            << clean.loadNews << " allocations, " << lines.size() << " runs\n";
  for (const std::string& line : broken) ADD_FAILURE() << "run broke a rule: " << line;

  const std::string path = std::string(QOV_FAULTS_TABLE_DIR) + "/expected-load.txt";
  if (std::getenv("QOV_FAULTS_REGENERATE") != nullptr) {
    std::ofstream file(path);
    file << kTableHeader;
    for (const std::string& line : lines) file << line << "\n";
    ASSERT_TRUE(static_cast<bool>(file)) << "cannot write " << path;
    return;
  }
  std::ifstream file(path);
  ASSERT_TRUE(static_cast<bool>(file))
      << "no table at " << path
      << "; write it with QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults";
  std::vector<std::string> table;
  std::string line;
  while (std::getline(file, line))
    if (!line.empty() && line[0] != '#') table.push_back(line);
  std::ostringstream differences;
  const std::size_t count = std::max(table.size(), lines.size());
  int differing = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string expected = i < table.size() ? table[i] : "(no line)";
    const std::string now = i < lines.size() ? lines[i] : "(no run)";
    if (expected == now) continue;
    ++differing;
    differences << "  table: " << expected << "\n  now:   " << now << "\n";
  }
  EXPECT_EQ(differing, 0) << "runs differ from " << path << "\n"
                          << differences.str()
                          << "(if the change is meant, regenerate and review the diff)";
}

}  // namespace
