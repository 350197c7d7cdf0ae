// The stand-in scenarios the benchmarks run on, the quiet host they run in, and the check that
// a bare loop makes the same host calls as the module's operation.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"

namespace qovbench {

// A UUID-shaped name for the object of rank iRank (36 characters, as the host gives them).
std::string UuidOf(int iRank);

// While it lives: the journal is off, no fault is planned, tracing and the scene switch are
// unset. Timing then measures the calls, not the stand-in's recording of them.
class QuietHost {
 public:
  QuietHost();
  ~QuietHost();
  QuietHost(const QuietHost&) = delete;
  QuietHost& operator=(const QuietHost&) = delete;

 private:
  qovsim::ScopedEnv m_Traces;
  qovsim::ScopedEnv m_Slide;
};

// One representation reference with one representation instance, at which one annotation set
// is stored (owned by the representation); the set holds the annotations, a quarter in each of
// the member lists A, B, C, D, every fifth one hidden. A scene state holds the representation's
// overload.
struct SetScene {
  explicit SetScene(int iAnnotations);

  qovsim::World world;
  qovsim::RepRef* rep = nullptr;
  qovsim::LightSet* set = nullptr;
  std::vector<qovsim::Annotation*> annotations;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// A set scene whose scene state holds the record of every annotation (codes 1, 2, 3 in turn)
// and of the set (code 2), with handles on the annotations and on the state, as the display
// code holds them when it asks for show attributes.
struct RecordedScene : SetScene {
  explicit RecordedScene(int iAnnotations);
  // Writes those records again.
  void Record();

  std::vector<QOVBaseUnknown_var> objects;  // one per annotation, in order
  QOVBaseUnknown_var stateHandle;
};

// One representation reference that cannot list its representation instances, with one
// occurrence per annotation set; each set is stored at its occurrence, owned by the
// representation, and the overload holds a code for each (1, 2, 3 in turn).
struct RestoreScene {
  explicit RestoreScene(int iSets);

  qovsim::World world;
  qovsim::RepRef* rep = nullptr;
  std::vector<qovsim::LightSet*> sets;
  qovsim::SceneState* state = nullptr;
  qovsim::Overload* overload = nullptr;
};

// A product whose root occurrence is the context, with one representation per rank, each
// carrying one set at its single representation instance.
// Reference way: the product aggregates the representation instances.
// Occurrence way: the product cannot list what it aggregates; the context has one child
// occurrence per representation.
struct EnumerationScene {
  EnumerationScene(int iReps, bool iOccurrenceWay);

  qovsim::World world;
  qovsim::Product* product = nullptr;
  qovsim::Occurrence* context = nullptr;
  std::vector<qovsim::RepRef*> reps;
};

// A chain of products, each instantiating the next on the reference way, holding no
// representation; the context is the root occurrence of the first.
struct ChainScene {
  explicit ChainScene(int iLevels);

  qovsim::World world;
  qovsim::Occurrence* context = nullptr;
};

// The host calls (as the journal writes them) that iCall makes.
std::vector<std::string> HostCallsOf(const std::function<void()>& iCall);

// Empty when both calls make the same host calls in the same order; else the first difference.
std::string CompareHostCalls(const std::function<void()>& iModule,
                             const std::function<void()>& iBaseline);

// Under callgrind started with --collect-atstart=no (bench/callgrind_per_iteration.sh), only
// what runs while a CountedLoop lives is counted: each benchmark opens one just before its
// timed loop, so set-up and checks are left out. Under valgrind the benchmark also reports the
// counter counted_iterations: every iteration counted so far, the runs that find the number
// of iterations included.
class CountedLoop {
 public:
  explicit CountedLoop(benchmark::State& ioState);
  ~CountedLoop();
  CountedLoop(const CountedLoop&) = delete;
  CountedLoop& operator=(const CountedLoop&) = delete;

 private:
  benchmark::State& m_State;
};

// The per-object counter: time per object, read directly.
inline benchmark::Counter PerObject(double iObjects) {
  return benchmark::Counter(
      iObjects, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace qovbench
