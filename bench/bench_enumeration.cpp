// Enumeration: GetSetRepRefListFromCtx resolves the context to its product, walks the
// structure below it collecting every representation reference, then keeps those under which a
// set is found. Each iteration fills a new list. Both the walk and the final list search the
// list from its start before each append, so the work grows with the square of the number of
// representations; the baseline makes the same searches.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "QOVBareHost.h"
#include "QOVBenchScenes.h"
#include "QOVProductNavigation.h"
#include "QOVTPSUSMToolbox.h"

namespace {

using namespace qovbench;

// The representation references collected by the walk, in a list of handles as the walk's
// caller gives it.
struct RepRefs {
  QOVListValQOVBaseUnknown_var items;
  // Keeps a representation reference that a host call gave referenced, unless an equal one is
  // already kept (the list's own search, as the walk must).
  void Keep(QOVBaseUnknown* iRepRef, bool iTraced) {
    const QOVBaseUnknown_var handle(iRepRef);
    iRepRef->Release();
    if (items.Locate(handle, 1) != 0) return;
    items.Append(handle);
    if (iTraced) BareTraceSwitch();
  }
};

template <class Entry>
Entry* EntryAt(QOVRawCollPV& iList, int iPosition) {
  return static_cast<Entry*>(iList[iPosition]);
}

// The representations of one reference: those it aggregates, or else those its context's
// child occurrences stand for.
void RepRefsOfPLMRefBare(QOVBaseUnknown* iCtx, QOVBaseUnknown* iPLMRef, RepRefs& ioRepRefs) {
  QOVIPLMNavReference* reference = Ask<QOVIPLMNavReference>(iPLMRef, IID_QOVIPLMNavReference);
  QOVListPtrQOVIPLMNavEntity entities(0);
  const bool aggregates = SUCCEEDED(reference->ListChildEntities(entities, 1, 3));
  reference->Release();
  if (aggregates) {
    for (int i = 1; i <= entities.Size(); ++i) {
      QOVIPLMNavEntity* entity = EntryAt<QOVIPLMNavEntity>(entities, i);
      QOVIPLMNavRepInstance* repInst =
          Ask<QOVIPLMNavRepInstance>(entity, IID_QOVIPLMNavRepInstance);
      QOVBaseUnknown* repRef = nullptr;
      repInst->GetRepReference(repRef);
      ioRepRefs.Keep(repRef, false);
      repInst->Release();
      entity->Release();
    }
    return;
  }

  void* created = nullptr;
  QOVKORInstantiateComponentBase(QOVKORRepRefFilterComponent, &created);
  QOVIKORRepRefFilter* filter = static_cast<QOVIKORRepRefFilter*>(created);
  QOVIPLMNavOccurrence* context = Ask<QOVIPLMNavOccurrence>(iCtx, IID_QOVIPLMNavOccurrence);
  QOVListPtrQOVIPLMNavOccurrence children(0);
  context->ListChildOccurrences(children);
  for (int i = 1; i <= children.Size(); ++i) {
    QOVIPLMNavOccurrence* child = EntryAt<QOVIPLMNavOccurrence>(children, i);
    const QOVBaseUnknown_var entry(child);  // the step wraps the entry in a handle
    QOVBaseUnknown* standsFor = nullptr;
    child->GetReference(standsFor);
    QOVIPLMNavRepReference* repRef =
        Ask<QOVIPLMNavRepReference>(standsFor, IID_QOVIPLMNavRepReference);
    // The filter is asked about a handle.
    const QOVBaseUnknown_var handle(repRef);
    if (filter->IsRepRefExcluded(handle) == 0)
      ioRepRefs.Keep(repRef, true);
    else
      repRef->Release();
    standsFor->Release();
    child->Release();
  }
  context->Release();
  filter->Release();
}

// Depth first: a reference's own representations, then those below each of its children.
void AllLevelsBare(QOVBaseUnknown* iCtx, QOVBaseUnknown* iPLMRef, RepRefs& ioRepRefs) {
  RepRefsOfPLMRefBare(iCtx, iPLMRef, ioRepRefs);
  QOVIPLMNavReference* reference = Ask<QOVIPLMNavReference>(iPLMRef, IID_QOVIPLMNavReference);
  QOVListPtrQOVIPLMNavEntity instances(0);
  const bool aggregates = SUCCEEDED(reference->ListChildEntities(instances, 1, 1));
  reference->Release();
  if (aggregates) {
    for (int i = 1; i <= instances.Size(); ++i) {
      QOVIPLMNavEntity* entity = EntryAt<QOVIPLMNavEntity>(instances, i);
      QOVIPLMNavInstance* instance = Ask<QOVIPLMNavInstance>(entity, IID_QOVIPLMNavInstance);
      QOVBaseUnknown* child = nullptr;
      instance->GetReference(child);
      const QOVBaseUnknown_var childReference(child);  // the step wraps it in a handle
      AllLevelsBare(iCtx, childReference, ioRepRefs);
      child->Release();
      instance->Release();
      entity->Release();
    }
    return;
  }
  QOVIPLMNavOccurrence* context = Ask<QOVIPLMNavOccurrence>(iCtx, IID_QOVIPLMNavOccurrence);
  QOVListPtrQOVIPLMNavOccurrence children(0);
  context->ListChildOccurrences(children);
  for (int i = 1; i <= children.Size(); ++i) {
    QOVIPLMNavOccurrence* child = EntryAt<QOVIPLMNavOccurrence>(children, i);
    // The steps wrap the entry (the child context) and the reference it stands for in handles.
    const QOVBaseUnknown_var childContext(child);
    QOVBaseUnknown* childRef = nullptr;
    child->GetReference(childRef);
    const QOVBaseUnknown_var childReference(childRef);
    AllLevelsBare(childContext, childReference, ioRepRefs);
    childRef->Release();
    child->Release();
  }
  context->Release();
}

HRESULT GetSetRepRefListFromCtxBare(QOVBaseUnknown* iCtx,
                                    QOVListValQOVBaseUnknown_var& ioSetRepRefList) {
  RepRefs repRefs;
  {
    QOVIPLMNavOccurrence* occurrence = Ask<QOVIPLMNavOccurrence>(iCtx, IID_QOVIPLMNavOccurrence);
    QOVBaseUnknown* plmRef = nullptr;
    occurrence->GetReference(plmRef);
    AllLevelsBare(iCtx, plmRef, repRefs);
    plmRef->Release();
    occurrence->Release();
  }
  for (int i = 1; i <= repRefs.items.Size(); ++i) {
    const QOVBaseUnknown_var& repRef = repRefs.items[i];
    QOVListValQOVBaseUnknown_var sets;
    BareSetsOf(repRef, sets);
    if (sets.Size() == 0) continue;
    if (ioSetRepRefList.Locate(repRef, 1) == 0) ioSetRepRefList.Append(repRef);
  }
  return 0;
}

bool ListsTheScene(const QOVListValQOVBaseUnknown_var& iList, const EnumerationScene& iScene) {
  if (iList.Size() != static_cast<int>(iScene.reps.size())) return false;
  for (int i = 1; i <= iList.Size(); ++i)
    if (qovsim::NodeOf(static_cast<QOVBaseUnknown*>(iList[i])) != iScene.reps[i - 1]) return false;
  return true;
}

void GetSetRepRefListFromCtx(benchmark::State& ioState) {
  const QuietHost quiet;
  EnumerationScene scene(static_cast<int>(ioState.range(0)), ioState.range(1) != 0);
  const QOVBaseUnknown_var context(scene.context->RootObject());
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    QOVListValQOVBaseUnknown_var repRefs;
    benchmark::DoNotOptimize(QOVTPSUSMToolbox::GetSetRepRefListFromCtx(context, repRefs));
  }
  ioState.counters["per_rep"] = PerObject(static_cast<double>(scene.reps.size()));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(scene.reps.size()));
}

void GetSetRepRefListFromCtxBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  EnumerationScene scene(static_cast<int>(ioState.range(0)), ioState.range(1) != 0);
  const QOVBaseUnknown_var context(scene.context->RootObject());
  if (scene.reps.size() <= 1000) {
    QOVListValQOVBaseUnknown_var byModule;
    QOVListValQOVBaseUnknown_var byBaseline;
    const std::string apart =
        CompareHostCalls([&] { QOVTPSUSMToolbox::GetSetRepRefListFromCtx(context, byModule); },
                         [&] { GetSetRepRefListFromCtxBare(context, byBaseline); });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    if (!ListsTheScene(byModule, scene) || !ListsTheScene(byBaseline, scene))
      return ioState.SkipWithError("a list does not hold every representation, in order");
  }
  const CountedLoop counted(ioState);
  for (auto _ : ioState) {
    QOVListValQOVBaseUnknown_var repRefs;
    benchmark::DoNotOptimize(GetSetRepRefListFromCtxBare(context, repRefs));
  }
  ioState.counters["per_rep"] = PerObject(static_cast<double>(scene.reps.size()));
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(scene.reps.size()));
}

// The walk alone, down a chain of products without representations: each level costs its
// host calls and the cycle guard's look at the path above it. The walk goes down 1,000 levels
// at most; below that, each walk writes one failure report, given back after the loop.
void WalkDownAChain(benchmark::State& ioState) {
  const QuietHost quiet;
  ChainScene scene(static_cast<int>(ioState.range(0)));
  const QOVBaseUnknown_var context(scene.context->RootObject());
  const double walked = static_cast<double>(std::min<int64_t>(ioState.range(0), 1000));
  {
    const CountedLoop counted(ioState);
    for (auto _ : ioState) {
      QOVListValQOVBaseUnknown_var repRefs;
      benchmark::DoNotOptimize(QOVTPSUSMToolbox::GetSetRepRefListFromCtx(context, repRefs));
    }
  }
  qovsim::Reports::Clear();
  ioState.counters["per_level"] = PerObject(walked);
}

void Sizes(benchmark::internal::Benchmark* ioBenchmark, int64_t iReps, int64_t iOccurrenceWay) {
  ioBenchmark->Args({iReps, iOccurrenceWay})
      ->ArgNames({"reps", "occurrenceWay"})
      ->Unit(benchmark::kMicrosecond);
}

}  // namespace

// Each size and way runs the module, then its baseline, so that both meet the machine in the
// same state.
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10, 0);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10, 0);
});
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 1000, 0);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 1000, 0);
});
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10000, 0);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10000, 0);
});
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10, 1);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10, 1);
});
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 1000, 1);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 1000, 1);
});
BENCHMARK(GetSetRepRefListFromCtx)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10000, 1);
});
BENCHMARK(GetSetRepRefListFromCtxBaseline)->Apply([](benchmark::internal::Benchmark* b) {
  Sizes(b, 10000, 1);
});

BENCHMARK(WalkDownAChain)
    ->ArgName("levels")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);
