// Capture, restore and display on a product rather than on one set: many representations,
// each with a few sets kept at its occurrences, tens of annotations per set. The operations run
// over every representation (or every annotation, for the display), beside the baselines that
// make the same host calls, as on one set. The records do not change between iterations, so
// every iteration does the same host work.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "QOVBareOperations.h"
#include "QOVBenchScenes.h"
#include "QOVTPSUSMToolbox.h"
#include "QOVVisualization.h"

namespace {

using namespace qovbench;

constexpr int kSetsPerRep = 4;
constexpr int kAnnotationsPerSet = 25;

// iReps representations that cannot list their instances; each keeps kSetsPerRep sets at as
// many occurrences (owned by the representation), each set holding kAnnotationsPerSet
// annotations spread over the four lists, every fifth hidden. The scene state holds a record
// for every set (code 1, 2, 3 in turn) and annotation (likewise), as a capture leaves it.
struct ProductScene {
  explicit ProductScene(int iReps) {
    state = &world.AddState("Scene");
    int rank = 0;
    for (int r = 0; r < iReps; ++r) {
      qovsim::RepRef& rep = world.AddRep("Part." + std::to_string(r));
      rep.listsInstances = false;
      qovsim::Overload& overload = state->OverloadFor(rep);
      overloads.push_back(&overload);
      for (int s = 0; s < kSetsPerRep; ++s) {
        const std::string label = "Root/part." + std::to_string(r) + "." + std::to_string(s);
        qovsim::Occurrence& site = world.AddOccurrence(nullptr, rep, label);
        qovsim::LightSet& set = world.AddSet("Set." + std::to_string(rank), UuidOf(rank));
        set.owner = &rep;
        world.StoreSet(set, site);
        overload.Put(UuidOf(rank), rank % 3 + 1);
        ++rank;
        for (int a = 0; a < kAnnotationsPerSet; ++a, ++rank) {
          const int show = a % 5 == 4 ? QOVShowAttributNoShow : QOVShowAttributShow;
          qovsim::Annotation& annotation =
              world.AddAnnotation(set, "ABCD"[a * 4 / kAnnotationsPerSet],
                                  "Note." + std::to_string(rank), UuidOf(rank), show);
          overload.Put(UuidOf(rank), rank % 3 + 1);
          annotations.push_back(&annotation);
          objects.emplace_back(annotation.RootObject());
        }
      }
    }
    stateHandle = state->RootObject();
  }

  // Every overload's codes, representation by representation.
  std::vector<std::map<std::string, int32_t>> Codes() const {
    std::vector<std::map<std::string, int32_t>> codes;
    for (const qovsim::Overload* overload : overloads) codes.push_back(overload->Codes());
    return codes;
  }

  qovsim::World world;
  qovsim::SceneState* state = nullptr;
  std::vector<qovsim::Overload*> overloads;
  std::vector<qovsim::Annotation*> annotations;
  std::vector<QOVBaseUnknown_var> objects;
  QOVBaseUnknown_var stateHandle;
};

double Objects(const ProductScene& iScene) {
  return static_cast<double>(iScene.overloads.size() * kSetsPerRep * (kAnnotationsPerSet + 1));
}

void Count(benchmark::State& ioState, double iObjects, const char* iCounter) {
  ioState.counters[iCounter] = PerObject(iObjects);
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(iObjects));
}

// The baselines are checked on products of 10 representations at most: the journal of a larger
// one would not be small, and the smaller checks stand for it.
constexpr int kCheckedReps = 10;

// --- Capture ---------------------------------------------------------------------------------
void CaptureProductModule(ProductScene& ioScene) {
  for (qovsim::Overload* overload : ioScene.overloads) QOVTPSUSMToolbox::GrabRepRef(overload);
}
void CaptureProductBare(ProductScene& ioScene) {
  for (qovsim::Overload* overload : ioScene.overloads) GrabRepRefBare(overload);
}

void GrabProduct(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  const CountedLoop counted(ioState);
  for (auto _ : ioState) CaptureProductModule(scene);
  Count(ioState, Objects(scene), "per_object");
}

void GrabProductBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  if (ioState.range(0) <= kCheckedReps) {
    const auto recorded = scene.Codes();
    CaptureProductModule(scene);
    const auto byModule = scene.Codes();
    if (byModule == recorded) return ioState.SkipWithError("the capture should rewrite records");
    CaptureProductBare(scene);
    if (scene.Codes() != byModule)
      return ioState.SkipWithError("the baseline wrote other codes than the module");
    const std::string apart =
        CompareHostCalls([&] { CaptureProductModule(scene); }, [&] { CaptureProductBare(scene); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) CaptureProductBare(scene);
  Count(ioState, Objects(scene), "per_object");
}

// --- Restore ---------------------------------------------------------------------------------
void RestoreProductModule(ProductScene& ioScene) {
  for (qovsim::Overload* overload : ioScene.overloads)
    QOVTPSUSMToolbox::UpdateRepInstOfRepRef(overload);
}
void RestoreProductBare(ProductScene& ioScene) {
  for (qovsim::Overload* overload : ioScene.overloads) UpdateRepInstOfRepRefBare(overload);
}

// The world records every notification; forget them now and then, outside the timing.
void ForgetNotifications(benchmark::State& ioState, qovsim::World& ioWorld) {
  if (ioWorld.Notifications().size() < (1u << 16)) return;
  ioState.PauseTiming();
  ioWorld.ClearNotifications();
  ioState.ResumeTiming();
}

double Sets(const ProductScene& iScene) {
  return static_cast<double>(iScene.overloads.size() * kSetsPerRep);
}

void UpdateProduct(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    RestoreProductModule(scene);
    ForgetNotifications(ioState, scene.world);
  }
  Count(ioState, Sets(scene), "per_set");
}

void UpdateProductBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  if (ioState.range(0) <= kCheckedReps) {
    const std::string apart =
        CompareHostCalls([&] { RestoreProductModule(scene); }, [&] { RestoreProductBare(scene); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    // Both restored every set and notified its owner once per call.
    if (scene.world.Notifications().size() != 2 * static_cast<std::size_t>(Sets(scene)))
      return ioState.SkipWithError("the baseline did not notify every set's owner");
    scene.world.ClearNotifications();
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    RestoreProductBare(scene);
    ForgetNotifications(ioState, scene.world);
  }
  Count(ioState, Sets(scene), "per_set");
}

// --- Display ---------------------------------------------------------------------------------
// The show attribute of every annotation under the scene, from the values the display code
// computed first (the annotation's own attribute); the shows given, in order.
template <class Call>
std::vector<int> DisplayProduct(ProductScene& ioScene, Call iCall) {
  std::vector<int> shows;
  shows.reserve(ioScene.objects.size());
  for (std::size_t i = 0; i < ioScene.objects.size(); ++i) {
    QOVVisPropertiesValues values;
    values.FillShow(static_cast<QOVShowAttribut>(ioScene.annotations[i]->show));
    iCall(ioScene.objects[i], values);
    shows.push_back(values.PeekShow());
  }
  return shows;
}

auto ModuleFilter(ProductScene& ioScene) {
  return [&ioScene](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& ioValues) {
    return QOVTPSUSMToolbox::GetPropertiesAtt(iObject, ioScene.stateHandle, ioValues,
                                              QOVVisPropertyShow, 0, 0, 0);
  };
}
auto BareFilter(ProductScene& ioScene) {
  return [&ioScene](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& ioValues) {
    return GetPropertiesAttBare(iObject, ioScene.stateHandle, ioValues);
  };
}

void DisplayQueryProduct(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  const CountedLoop counted(ioState);
  for (auto _ : ioState) benchmark::DoNotOptimize(DisplayProduct(scene, ModuleFilter(scene)));
  Count(ioState, static_cast<double>(scene.objects.size()), "per_call");
}

void DisplayQueryProductBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  ProductScene scene(static_cast<int>(ioState.range(0)));
  if (ioState.range(0) <= kCheckedReps) {
    const std::string apart = CompareHostCalls([&] { DisplayProduct(scene, ModuleFilter(scene)); },
                                               [&] { DisplayProduct(scene, BareFilter(scene)); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    if (DisplayProduct(scene, ModuleFilter(scene)) != DisplayProduct(scene, BareFilter(scene)))
      return ioState.SkipWithError("the baseline gave other show attributes than the module");
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) benchmark::DoNotOptimize(DisplayProduct(scene, BareFilter(scene)));
  Count(ioState, static_cast<double>(scene.objects.size()), "per_call");
}

}  // namespace

// Products of 10 and 100 representations (4 sets of 25 annotations each): 1040 and 10400
// objects. Each size runs the module, then its baseline.
BENCHMARK(GrabProduct)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabProductBaseline)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(GrabProduct)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(GrabProductBaseline)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(UpdateProduct)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateProductBaseline)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateProduct)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdateProductBaseline)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(DisplayQueryProduct)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(DisplayQueryProductBaseline)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK(DisplayQueryProduct)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(DisplayQueryProductBaseline)->Arg(100)->Unit(benchmark::kMillisecond);
