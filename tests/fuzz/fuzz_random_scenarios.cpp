// libFuzzer target over the random scenarios. The input is read as a list of choices: the
// trace, development-stage and navigation switches, the host faults to fire and the module's
// non-throwing allocation to fail, every decision of the structure's shape and flags, and the
// aliases and odd contents laid on the structure. A broken check, an unbalanced ledger or a
// contract violation aborts, so the fuzzer keeps the input.
//
// A run with neither faults nor odd contents must pass the full checks of a clean run (every
// code captured, every flag restored, every show attribute); any other run must end cleanly:
// no exception, only the results an entry point may give, a report with every E_UNEXPECTED,
// and a balanced ledger.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "QOVRandomScenario.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"

namespace {

// The real standard output and error, and /dev/null.
int gOut = -1;
int gErr = -1;
int gNull = -1;
// The host operations a play calls, as the journal names them: what a planned fault aims at.
std::vector<std::string> gOperations;
// The runs in which the planned allocation fault fired (the play reached its failing
// non-throwing new). Written at exit beside the fuzzer's own figures.
unsigned long gAllocationFaultRuns = 0;

// The module writes its trace lines, and one line from the iterator whatever the switch, to
// standard error, and the development stage copies reports to standard output: both go to
// /dev/null while an input runs, or the fuzzer's own output would drown. The sanitizers
// report on the real standard error (set at start).
class QuietStreams {
 public:
  QuietStreams() { Point(gNull, gNull); }
  ~QuietStreams() { Point(gOut, gErr); }
  QuietStreams(const QuietStreams&) = delete;
  QuietStreams& operator=(const QuietStreams&) = delete;

 private:
  static void Point(int iOut, int iErr) {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(iOut, STDOUT_FILENO);
    dup2(iErr, STDERR_FILENO);
  }
};

// The structure's choices, read from the input; an exhausted input reads as zeros.
class InputChoices : public qovtest::Choices {
 public:
  explicit InputChoices(FuzzedDataProvider& ioData) : m_Data(ioData) {}
  bool Chance(double iProbability) override {
    return m_Data.ConsumeIntegral<uint8_t>() < iProbability * 256.0;
  }
  int Between(int iLow, int iHigh) override {
    return m_Data.ConsumeIntegralInRange<int>(iLow, iHigh);
  }

 private:
  FuzzedDataProvider& m_Data;
};

template <class T>
T* Pick(FuzzedDataProvider& ioData, const std::vector<T*>& iFrom) {
  if (iFrom.empty()) return nullptr;
  return iFrom[ioData.ConsumeIntegralInRange<std::size_t>(0, iFrom.size() - 1)];
}

// Lays aliases and odd contents on the structure; tells whether anything was laid that a
// clean run does not allow for (an empty alias, a missing owner or UUID, a null or foreign
// member, two annotations with one UUID). Each change is one line of ioLog.
bool LayContents(FuzzedDataProvider& ioData, qovsim::World& ioWorld,
                 qovtest::RandomScenario& ioScenario, std::string& ioLog) {
  bool odd = false;
  const int changes = ioData.ConsumeIntegralInRange<int>(0, 8);
  for (int change = 0; change < changes; ++change) {
    switch (ioData.ConsumeIntegralInRange<int>(0, 5)) {
      case 0: {
        qovsim::Node* node = Pick(ioData, ioScenario.nodes);
        const std::string alias = ioData.ConsumeRandomLengthString(24);
        if (node == nullptr) break;
        node->SetAlias(alias);
        if (node->Alias().GetLengthInChar() == 0) odd = true;
        ioLog += "  alias of " + node->Label() + " = \"" + alias + "\"\n";
        break;
      }
      case 1: {
        qovsim::LightSet* set = Pick(ioData, ioScenario.sets);
        if (set == nullptr) break;
        set->owner = nullptr;
        odd = true;
        ioLog += "  no owner for " + set->Label() + "\n";
        break;
      }
      case 2: {
        qovsim::Annotation* note = Pick(ioData, ioScenario.annotations);
        if (note == nullptr) break;
        note->uuid.clear();
        odd = true;
        ioLog += "  no UUID for " + note->Label() + "\n";
        break;
      }
      case 3: {
        qovsim::LightSet* set = Pick(ioData, ioScenario.sets);
        const char list = static_cast<char>('A' + ioData.ConsumeIntegralInRange<int>(0, 3));
        if (set == nullptr) break;
        ioWorld.AddMember(*set, list, nullptr);
        odd = true;
        ioLog += std::string("  null member in list ") + list + " of " + set->Label() + "\n";
        break;
      }
      case 4: {
        qovsim::Annotation* note = Pick(ioData, ioScenario.annotations);
        qovsim::Annotation* other = Pick(ioData, ioScenario.annotations);
        if (note == nullptr || note == other) break;
        note->uuid = other->uuid;
        odd = true;
        ioLog += "  " + note->Label() + " takes the UUID of " + other->Label() + "\n";
        break;
      }
      default: {
        qovsim::LightSet* set = Pick(ioData, ioScenario.sets);
        qovsim::Annotation* note = Pick(ioData, ioScenario.annotations);
        if (set == nullptr || note == nullptr || note->set == set) break;
        ioWorld.AddMember(*set, 'A', note);
        odd = true;
        ioLog += "  " + note->Label() + " also a member of " + set->Label() + "\n";
        break;
      }
    }
  }
  return odd;
}

// Each fault aims at the nth call of one host operation, or at the call at a position of the
// whole play (the choice past the last operation).
std::vector<qovsim::FaultRule> PlanFaults(FuzzedDataProvider& ioData, std::string& ioLog) {
  std::vector<qovsim::FaultRule> faults;
  const int count = ioData.ConsumeIntegralInRange<int>(0, 6);
  for (int i = 0; i < count; ++i) {
    qovsim::FaultRule rule;
    const std::size_t which = ioData.ConsumeIntegralInRange<std::size_t>(0, gOperations.size());
    if (which < gOperations.size()) {
      rule.op = gOperations[which];
      rule.nth = ioData.ConsumeIntegralInRange<int>(1, 8);
    } else {
      rule.nth = ioData.ConsumeIntegralInRange<int>(1, 1500);
    }
    static const qovsim::Fault kKinds[] = {qovsim::Fault::Fail, qovsim::Fault::NullOut,
                                           qovsim::Fault::FailHandBack};
    static const char* const kKindTexts[] = {" fails\n", " gives a null out\n",
                                             " fails and hands back its answer\n"};
    const int kind = ioData.ConsumeIntegralInRange<int>(0, 2);
    rule.action = kKinds[kind];
    faults.push_back(rule);
    ioLog += "  fault: call " + std::to_string(rule.nth) + " of " +
             (rule.op.empty() ? std::string("the play") : rule.op) + kKindTexts[kind];
  }
  return faults;
}

// Plays a few seeded scenarios with the journal on, clean and with faults, and gives the
// host operations they called.
std::vector<std::string> OperationsOfSomePlays() {
  std::set<std::string> operations;
  QuietStreams quiet;
  qovsim::Journal::SetEnabled(true);
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    for (bool faulted : {false, true}) {
      qovsim::World world;
      qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(world, seed);
      qovsim::Journal::Clear();
      if (faulted)
        qovtest::PlayWithFaults(world, scenario, seed, 0.05);
      else
        qovtest::CheckCaptureRestoreAndDisplay(world, scenario);
      for (const qovsim::Call& call : qovsim::Journal::Calls()) operations.insert(call.op);
    }
  }
  qovsim::Journal::Clear();
  qovsim::Journal::SetEnabled(false);
  qovsim::Reports::Clear();
  return {operations.begin(), operations.end()};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  gOut = dup(STDOUT_FILENO);
  gErr = dup(STDERR_FILENO);
  gNull = open("/dev/null", O_WRONLY);
  if (gOut < 0 || gErr < 0 || gNull < 0) {
    std::perror("fuzz_random_scenarios: standard streams");
    std::abort();
  }
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(gErr)));
  gOperations = OperationsOfSomePlays();
  std::atexit([] {
    dprintf(gErr, "stat::runs_with_an_allocation_fault_fired: %lu\n", gAllocationFaultRuns);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize) {
  FuzzedDataProvider data(iData, iSize);
  const uint8_t switches = data.ConsumeIntegral<uint8_t>();
  const bool traces = (switches & 1) != 0;
  const bool development = (switches & 2) != 0;
  const bool facets = (switches & 4) != 0;
  std::string log = std::string("  traces ") + (traces ? "on" : "off") + ", development stage " +
                    (development ? "on" : "off") + ", navigation gives " +
                    (facets ? "entity pointers" : "roots") + "\n";

  qovsim::Reports::Clear();
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  const qovsim::Violations::Checkpoint violations = qovsim::Violations::Mark();
  std::vector<std::string> problems;
  int fired = 0;
  {
    QuietStreams quiet;
    qovsim::ScopedEnv tracesSwitch("QOV_KOR_DMU_SLIDE_TRACES", traces ? "1" : nullptr);
    qovsim::SetDevelopmentStage(development ? 1 : 0);
    // The faults are read first: a short input still makes some fire.
    const std::vector<qovsim::FaultRule> faults = PlanFaults(data, log);
    // 0: every allocation succeeds; n: the play's nth non-throwing new gives null.
    const std::size_t failingNew = data.ConsumeIntegralInRange<std::size_t>(0, 64);
    if (failingNew != 0)
      log += "  the play's non-throwing new " + std::to_string(failingNew) + " gives null\n";
    qovsim::World world;
    world.navigationGivesFacets = facets;
    InputChoices choices(data);
    qovtest::RandomScenario scenario = qovtest::BuildRandomScenario(world, choices);
    const bool odd = LayContents(data, world, scenario, log);
    problems = faults.empty() && failingNew == 0 && !odd
                   ? qovtest::CheckCaptureRestoreAndDisplay(world, scenario)
                   : qovtest::PlayWithFaults(world, scenario, faults, failingNew);
    fired = scenario.faultsFired;
    if (scenario.allocationFaultFired) ++gAllocationFaultRuns;
    qovsim::SetDevelopmentStage(0);
  }
  const bool balanced = qovsim::Ledger::BalancedSince(mark);
  const bool kept = qovsim::Violations::NoneSince(violations);
  if (problems.empty() && balanced && kept) return 0;

  std::fprintf(stderr, "the input's run:\n%s", log.c_str());
  std::fprintf(stderr, "  %d faults fired\n", fired);
  for (const std::string& problem : problems) std::fprintf(stderr, "  %s\n", problem.c_str());
  if (!balanced) std::fprintf(stderr, "%s", qovsim::Ledger::TableSince(mark).c_str());
  if (!kept) std::fprintf(stderr, "%s", qovsim::Violations::TextSince(violations).c_str());
  std::abort();
}
