// Restore: UpdateRepInstOfRepRef finds the sets of the representation (the occurrence way of
// discovery: one set per occurrence), reads each set's code, writes its two enable flags from
// it and notifies the set's owner. The codes do not change between iterations, so every
// iteration does the same host work.
#include <benchmark/benchmark.h>

#include "QOVBareHost.h"
#include "QOVBareOperations.h"
#include "QOVBenchScenes.h"
#include "QOVTPSUSMToolbox.h"
#include "QOVVisualization.h"

namespace {

using namespace qovbench;

void NotifyOwnerBare(QOVBaseUnknown* iSet) {
  QOVITPSLightSet* set = Ask<QOVITPSLightSet>(iSet, IID_QOVITPSLightSet);
  QOVBaseUnknown* owner = nullptr;
  set->GetOwner(owner);
  QOVBaseUnknown* root = Ask<QOVBaseUnknown>(owner, CLSID_QOVBaseUnknown);
  QOVIModelEvents* events = Ask<QOVIModelEvents>(root, IID_QOVIModelEvents);
  QOVModify notification(root->GetImpl(0), QOVBaseUnknown::ClassId(), 1);
  events->Dispatch(notification);
  events->Release();
  root->Release();
  owner->Release();
  set->Release();
}

}  // namespace

// Declared in QOVBareOperations.h.
namespace qovbench {

HRESULT UpdateRepInstOfRepRefBare(QOVUSMOverload* iOverload) {
  const QOVBaseUnknown_var repRef = iOverload->GetPhysicalObject();
  // The physical object is a representation reference.
  Ask<QOVIPLMNavRepReference>(repRef, IID_QOVIPLMNavRepReference)->Release();
  BareTraceSwitch();
  QOVListValQOVBaseUnknown_var sets;
  BareSetsOf(repRef, sets);
  // Discovery finds every set here: nothing is loaded.
  for (int i = 1; i <= sets.Size(); ++i) {
    QOVBaseUnknown* const set = sets[i];
    const int32_t code = BareCodeOf(set, iOverload);
    BareWriteEnable(set, code == 2 || code == 3 ? 1 : 0);
    BareTraceSwitch();
    NotifyOwnerBare(set);
  }
  return 0;
}

}  // namespace qovbench

namespace {

// The world records every notification; forget them now and then, outside the timing.
void ForgetNotifications(benchmark::State& ioState, qovsim::World& ioWorld) {
  if (ioWorld.Notifications().size() < (1u << 16)) return;
  ioState.PauseTiming();
  ioWorld.ClearNotifications();
  ioState.ResumeTiming();
}

void UpdateRepInstOfRepRef(benchmark::State& ioState) {
  const QuietHost quiet;
  RestoreScene scene(static_cast<int>(ioState.range(0)));
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    benchmark::DoNotOptimize(QOVTPSUSMToolbox::UpdateRepInstOfRepRef(scene.overload));
    ForgetNotifications(ioState, scene.world);
  }
  ioState.counters["per_set"] = PerObject(static_cast<double>(scene.sets.size()));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(scene.sets.size()));
}

void UpdateRepInstOfRepRefBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  RestoreScene scene(static_cast<int>(ioState.range(0)));
  {
    const std::string apart =
        CompareHostCalls([&] { QOVTPSUSMToolbox::UpdateRepInstOfRepRef(scene.overload); },
                         [&] { UpdateRepInstOfRepRefBare(scene.overload); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    // Both restored every set from its code and notified its owner.
    const std::size_t notified = 2 * scene.sets.size();
    if (scene.world.Notifications().size() != notified)
      return ioState.SkipWithError("the baseline did not notify every set's owner");
    for (std::size_t i = 0; i < scene.sets.size(); ++i)
      if (scene.sets[i]->enable != (i % 3 == 0 ? 0 : 1))
        return ioState.SkipWithError("the baseline wrote other enable flags");
    scene.world.ClearNotifications();
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    benchmark::DoNotOptimize(UpdateRepInstOfRepRefBare(scene.overload));
    ForgetNotifications(ioState, scene.world);
  }
  ioState.counters["per_set"] = PerObject(static_cast<double>(scene.sets.size()));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(scene.sets.size()));
}

}  // namespace

// Each size runs the module, then its baseline, so that both meet the machine in the same state.
BENCHMARK(UpdateRepInstOfRepRef)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateRepInstOfRepRefBaseline)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateRepInstOfRepRef)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateRepInstOfRepRefBaseline)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateRepInstOfRepRef)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateRepInstOfRepRefBaseline)->Arg(100)->Unit(benchmark::kMicrosecond);
