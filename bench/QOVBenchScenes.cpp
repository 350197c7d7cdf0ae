/*
 * Builds small simulated host worlds for the benchmarks and compares the host calls two callables
 * make. Scene constructors fill a world and keep raw pointers to the objects it created, with
 * identifiers derived from a rank so that records can be matched to objects. A quiet host silences
 * the journal for timing, while the comparison switches it on around one call at a time and leaves
 * it off and empty. The loop guard toggles callgrind collection around the timed part.
 */
#include "QOVBenchScenes.h"

#include <algorithm>
#include <cstdio>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define QOV_TOGGLE_COUNTING() CALLGRIND_TOGGLE_COLLECT
#define QOV_COUNTING() (RUNNING_ON_VALGRIND != 0)
#else
#define QOV_TOGGLE_COUNTING() (void)0
#define QOV_COUNTING() false
#endif

namespace qovbench {

std::string UuidOf(int iRank) {
  char text[40];
  // The product wraps modulo 2^32, and the last group keeps ranks distinct: rank 1 gives
  // 9e3779b1-51b7-4e0a-9c21-000000000001. The 36 characters and terminator fit in the buffer.
  std::snprintf(text, sizeof text, "%08x-51b7-4e0a-9c21-%012x",
                static_cast<unsigned>(iRank) * 2654435761u, static_cast<unsigned>(iRank));
  return text;
}

CountedLoop::CountedLoop(benchmark::State& ioState) : m_State(ioState) { QOV_TOGGLE_COUNTING(); }

CountedLoop::~CountedLoop() {
  // The macro flips collection, so this undoes the constructor's flip; nested loops would invert
  // it. Toggling first keeps the bookkeeping below out of the counts.
  QOV_TOGGLE_COUNTING();
  if (!QOV_COUNTING()) return;
  // Static, so the total runs across all benchmarks in the process, and each report overwrites the
  // counter with the sum so far.
  static double counted = 0;
  counted += static_cast<double>(m_State.iterations());
  m_State.counters["counted_iterations"] = counted;
}

QuietHost::QuietHost()
    : m_Traces("QOV_KOR_DMU_SLIDE_TRACES", nullptr), m_Slide("QOV_KOR_DMU_SLIDE", nullptr) {
  qovsim::FaultPlan::Clear();
  qovsim::Journal::Clear();
  qovsim::Journal::SetEnabled(false);
}

QuietHost::~QuietHost() {
  qovsim::Journal::SetEnabled(true);
  qovsim::Journal::Clear();
}

SetScene::SetScene(int iAnnotations) {
  rep = &world.AddRep("Rep");
  qovsim::RepInstance& site = world.AddRepInstance(*rep, "Rep.1");
  set = &world.AddSet("Set", UuidOf(0));
  set->owner = rep;
  world.StoreSet(*set, site);
  annotations.reserve(static_cast<std::size_t>(iAnnotations));
  // List by list, as a set is loaded: A holds the first quarter, D the last.
  const char lists[] = "ABCD";
  for (int i = 0; i < iAnnotations; ++i) {
    const int show = i % 5 == 4 ? QOVShowAttributNoShow : QOVShowAttributShow;
    // Widened before multiplying so large counts cannot overflow. With 10 annotations, indices 0-2
    // go to A, 3-4 to B, 5-7 to C and 8-9 to D.
    const char list = lists[static_cast<long long>(i) * 4 / iAnnotations];
    annotations.push_back(
        &world.AddAnnotation(*set, list, "Note." + std::to_string(i), UuidOf(i + 1), show));
  }
  state = &world.AddState("Scene");
  overload = &state->OverloadFor(*rep);
}

RecordedScene::RecordedScene(int iAnnotations) : SetScene(iAnnotations) {
  Record();
  objects.reserve(annotations.size());
  for (qovsim::Annotation* annotation : annotations) objects.emplace_back(annotation->RootObject());
  stateHandle = state->RootObject();
}

void RecordedScene::Record() {
  // Ranks must match those SetScene gave out: 0 for the set, i + 1 for annotation i.
  overload->Put(UuidOf(0), 2);
  for (std::size_t i = 0; i < annotations.size(); ++i)
    overload->Put(UuidOf(static_cast<int>(i) + 1), static_cast<int32_t>(i % 3) + 1);
}

RestoreScene::RestoreScene(int iSets) {
  rep = &world.AddRep("Rep");
  // Forces the sets to be found through the occurrences created below.
  rep->listsInstances = false;
  state = &world.AddState("Scene");
  overload = &state->OverloadFor(*rep);
  for (int i = 0; i < iSets; ++i) {
    qovsim::Occurrence& site = world.AddOccurrence(nullptr, *rep, "Root/Rep." + std::to_string(i));
    qovsim::LightSet& set = world.AddSet("Set." + std::to_string(i), UuidOf(i));
    set.owner = rep;
    world.StoreSet(set, site);
    overload->Put(UuidOf(i), i % 3 + 1);
    sets.push_back(&set);
  }
}

EnumerationScene::EnumerationScene(int iReps, bool iOccurrenceWay) {
  product = &world.AddProduct("Root");
  product->occurrenceWay = iOccurrenceWay;
  context = &world.AddOccurrence(nullptr, *product, "Root");
  reps.reserve(static_cast<std::size_t>(iReps));
  for (int i = 0; i < iReps; ++i) {
    const std::string label = "Rep." + std::to_string(i);
    qovsim::RepRef& rep = world.AddRep(label);
    // The occurrence way leaves the instance outside the product, so only the child occurrence
    // links the representation to the context.
    qovsim::RepInstance& site = iOccurrenceWay ? world.AddRepInstance(rep, label + ".1")
                                               : world.Aggregate(*product, rep, label + ".1");
    if (iOccurrenceWay) world.AddOccurrence(context, rep, "Root/" + label);
    qovsim::LightSet& set = world.AddSet("Set." + std::to_string(i), UuidOf(i));
    set.owner = &rep;
    world.StoreSet(set, site);
    reps.push_back(&rep);
  }
}

ChainScene::ChainScene(int iLevels) {
  qovsim::Product* parent = nullptr;
  for (int level = 1; level <= iLevels; ++level) {
    qovsim::Product& product = world.AddProduct("P" + std::to_string(level));
    // Three levels give P1, then I2 to P2, then I3 to P3; only P1 gets an occurrence. With zero
    // levels the context stays null.
    if (parent != nullptr)
      world.Instantiate(*parent, product, "I" + std::to_string(level));
    else
      context = &world.AddOccurrence(nullptr, product, "P1");
    parent = &product;
  }
}

std::vector<std::string> HostCallsOf(const std::function<void()>& iCall) {
  qovsim::Journal::Clear();
  qovsim::Journal::SetEnabled(true);
  iCall();
  qovsim::Journal::SetEnabled(false);
  // Taken before the journal is cleared again.
  std::vector<std::string> calls = qovsim::Journal::Lines();
  qovsim::Journal::Clear();
  return calls;
}

std::string CompareHostCalls(const std::function<void()>& iModule,
                             const std::function<void()>& iBaseline) {
  // The module runs first, so the baseline sees any state it changed.
  const std::vector<std::string> module = HostCallsOf(iModule);
  const std::vector<std::string> baseline = HostCallsOf(iBaseline);
  const std::size_t common = std::min(module.size(), baseline.size());
  for (std::size_t i = 0; i < common; ++i)
    if (module[i] != baseline[i])
      return "host call " + std::to_string(i + 1) + ": module made '" + module[i] +
             "', baseline '" + baseline[i] + "'";
  // Reached only when the shorter list is a prefix of the longer.
  if (module.size() != baseline.size())
    return "module made " + std::to_string(module.size()) + " host calls, baseline " +
           std::to_string(baseline.size());
  return std::string();
}

}  // namespace qovbench
