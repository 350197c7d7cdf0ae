// Capture: GrabRepRef writes the record of the set and of every annotation of the
// representation into its overload. The overload holds a record for every object before
// timing, so each timed capture finds every property (mode 0 gives the existing one) and
// rewrites it: the same host work at every iteration, for the module and for the baseline.
#include <benchmark/benchmark.h>

#include "QOVBareHost.h"
#include "QOVBareOperations.h"
#include "QOVBenchScenes.h"
#include "QOVTPSUSMToolbox.h"

namespace {

using namespace qovbench;

void GrabObjectBare(QOVBaseUnknown* iObject, QOVBaseUnknown* iSet, QOVUSMOverload* iOverload) {
  QOVUnicodeString uuid;
  BareUuidOf(iObject, uuid);
  const unsigned char enable = BareEnableOf(iObject, iSet);
  const unsigned char show = BareShowOf(iObject);
  const int32_t code = enable == 0 ? 1 : show != 0 ? 2 : 3;
  BareTraceSwitch();
  QOVBaseUnknown* property = nullptr;
  iOverload->GetProperty(uuid.ConvertToChar(), property, 0);
  BareWriteRecord(static_cast<QOVUSMProperty*>(property), uuid, code);
  property->Release();
}

// The object behind an interface pointer, as its root, referenced; the interface released.
QOVBaseUnknown* RootOfLightObj(IUnknown* iObject) {
  QOVITPSLightObj* lightObj = Ask<QOVITPSLightObj>(iObject, IID_QOVITPSLightObj);
  QOVBaseUnknown* root = Ask<QOVBaseUnknown>(lightObj, CLSID_QOVBaseUnknown);
  lightObj->Release();
  return root;
}

void GrabSetBare(QOVBaseUnknown* iSet, QOVUSMOverload* iOverload) {
  QOVBaseUnknown* self = RootOfLightObj(iSet);
  GrabObjectBare(self, iSet, iOverload);
  self->Release();

  QOVITPSSetMembers* members = Ask<QOVITPSSetMembers>(iSet, IID_QOVITPSSetMembers);
  typedef HRESULT (QOVITPSSetMembers::*ListGetter)(QOVITPSMemberList**);
  for (ListGetter getter :
       {&QOVITPSSetMembers::GetMemberListA, &QOVITPSSetMembers::GetMemberListB,
        &QOVITPSSetMembers::GetMemberListC, &QOVITPSSetMembers::GetMemberListD}) {
    QOVITPSMemberList* list = nullptr;
    (members->*getter)(&list);
    unsigned int count = 0;
    list->GetCount(&count);
    for (unsigned int index = 0; index < count; ++index) {
      IUnknown* item = nullptr;
      list->GetItem(index, &item);
      QOVBaseUnknown* object = RootOfLightObj(item);
      GrabObjectBare(object, iSet, iOverload);
      object->Release();
      item->Release();
    }
    list->Release();
  }
  members->Release();
}

}  // namespace

// Declared in QOVBareOperations.h.
namespace qovbench {

HRESULT GrabRepRefBare(QOVUSMOverload* iOverload) {
  const QOVBaseUnknown_var repRef = iOverload->GetPhysicalObject();
  QOVListValQOVBaseUnknown_var sets;
  BareSetsOf(repRef, sets);
  for (int i = 1; i <= sets.Size(); ++i) GrabSetBare(sets[i], iOverload);
  return 0;
}

}  // namespace qovbench

namespace {

// The set and its annotations: the objects each capture writes.
double CapturedObjects(const SetScene& iScene) {
  return static_cast<double>(iScene.annotations.size() + 1);
}

void GrabRepRef(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(static_cast<int>(ioState.range(0)));
  const CountedLoop counted(ioState);
  for (auto _ : ioState) benchmark::DoNotOptimize(QOVTPSUSMToolbox::GrabRepRef(scene.overload));
  ioState.counters["per_object"] = PerObject(CapturedObjects(scene));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(CapturedObjects(scene)));
}

void GrabRepRefBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(static_cast<int>(ioState.range(0)));
  if (scene.annotations.size() <= 1000) {
    // The same record written, from the codes recorded before, and the same host calls made.
    const auto recorded = scene.overload->Codes();
    QOVTPSUSMToolbox::GrabRepRef(scene.overload);
    const auto byModule = scene.overload->Codes();
    if (byModule == recorded) return ioState.SkipWithError("the capture should rewrite records");
    scene.Record();
    GrabRepRefBare(scene.overload);
    if (scene.overload->Codes() != byModule)
      return ioState.SkipWithError("the baseline wrote other codes than the module");
    const std::string apart =
        CompareHostCalls([&] { QOVTPSUSMToolbox::GrabRepRef(scene.overload); },
                         [&] { GrabRepRefBare(scene.overload); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) benchmark::DoNotOptimize(GrabRepRefBare(scene.overload));
  ioState.counters["per_object"] = PerObject(CapturedObjects(scene));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(CapturedObjects(scene)));
}

}  // namespace

// Each size runs the module, then its baseline, so that both meet the machine in the same state.
BENCHMARK(GrabRepRef)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabRepRefBaseline)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabRepRef)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabRepRefBaseline)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabRepRef)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(GrabRepRefBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);
