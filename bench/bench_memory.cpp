// Memory: the display code asks for show attributes at every redraw, so a query must leave
// nothing behind. 10^6 GetPropertiesAtt calls over a scene of 1000 recorded annotations, with
// the live heap (glibc's allocated bytes) and the reference ledger (live host objects) read
// before and after, reported as counters.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "QOVBenchScenes.h"
#include "QOVTPSUSMToolbox.h"
#include "QOVVisualization.h"

namespace {

using namespace qovbench;

constexpr int kCalls = 1000000;

void QueryRound(RecordedScene& ioScene, int iCalls) {
  std::size_t next = 0;
  for (int call = 0; call < iCalls; ++call) {
    QOVVisPropertiesValues values;
    values.FillShow(static_cast<QOVShowAttribut>(ioScene.annotations[next]->show));
    benchmark::DoNotOptimize(QOVTPSUSMToolbox::GetPropertiesAtt(
        ioScene.objects[next], ioScene.stateHandle, values, QOVVisPropertyShow, 0, 0, 0));
    if (++next == ioScene.objects.size()) next = 0;
  }
}

void GetPropertiesAttMemory(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(1000);
  // One round first, so that what the host builds once on first need is there before.
  QueryRound(scene, static_cast<int>(scene.objects.size()));
  for (auto _ : ioState) {
    const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
    const std::size_t liveBefore = qovsim::Ledger::LiveSince(0);
    const std::size_t heapBefore = mallinfo2().uordblks;
    QueryRound(scene, kCalls);
    const std::size_t heapAfter = mallinfo2().uordblks;
    const std::size_t liveAfter = qovsim::Ledger::LiveSince(0);
    ioState.counters["heap_before"] = static_cast<double>(heapBefore);
    ioState.counters["heap_after"] = static_cast<double>(heapAfter);
    ioState.counters["heap_growth"] =
        static_cast<double>(heapAfter) - static_cast<double>(heapBefore);
    ioState.counters["objects_before"] = static_cast<double>(liveBefore);
    ioState.counters["objects_after"] = static_cast<double>(liveAfter);
    ioState.counters["objects_made_and_kept"] =
        static_cast<double>(qovsim::Ledger::LiveSince(mark));
  }
  ioState.counters["per_call"] = PerObject(kCalls);
}

}  // namespace

BENCHMARK(GetPropertiesAttMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
