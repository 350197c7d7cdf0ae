// The display property filter, one call at a time, on a scene of 1000 recorded annotations
// taken in turn: GetPropertiesAtt gives an annotation's show attribute under the scene state,
// SetPropertiesAtt records a show attribute in the annotation's existing record. The values
// carry the annotation's own show attribute, as the display code computes them first; a
// change then rewrites the record with the code it already holds, so every call of a round
// does the same host work.
#include <benchmark/benchmark.h>

#include "QOVBareHost.h"
#include "QOVBareOperations.h"
#include "QOVBenchScenes.h"
#include "QOVTPSUSMToolbox.h"
#include "QOVVisualization.h"

namespace {

using namespace qovbench;

// All four benchmarks build their scene with this size. The baselines index annotations 2 and 4
// directly, so it must stay at 5 or more.
constexpr int kAnnotations = 1000;

}  // namespace

// Declared in QOVBareOperations.h.
namespace qovbench {

// Makes the host calls of the module's GetPropertiesAtt by hand, so the two can be timed against
// each other. ioValues is an in-out argument: it keeps the show attribute it came with when the
// overload lookup fails or when the code matches no branch below.
HRESULT GetPropertiesAttBare(QOVBaseUnknown* iObject, QOVBaseUnknown* iState,
                             QOVVisPropertiesValues& ioValues) {
  // The set serves only to reach the representation reference, so it is released at once, while
  // repRef is held until the overload has been used.
  QOVBaseUnknown* set = BareSetOf(iObject);
  QOVBaseUnknown* repRef = BareRepOfSet(set);
  set->Release();
  QOVIUSMState* state = Ask<QOVIUSMState>(iState, IID_QOVIUSMState);
  QOVUSMOverload* overload = nullptr;
  // On this path no overload was obtained, so only state and repRef are released.
  if (FAILED(state->GetOverload(repRef, overload, 1))) {
    BareTraceSwitch();
    state->Release();
    repRef->Release();
    return E_FAIL;
  }
  const int32_t code = BareCodeOf(iObject, overload);
  // The query is only a type test, so its reference is dropped straight away. The same code reads
  // differently by type: code 3 gives Show on a light set but NoShow on any other object, and code
  // 1 gives Show on other objects but leaves a light set's value as it came.
  if (QOVITPSLightSet* asSet = Ask<QOVITPSLightSet>(iObject, IID_QOVITPSLightSet)) {
    asSet->Release();
    if (code == 2 || code == 3) ioValues.SetShowAttr(QOVShowAttributShow);
  } else if (code == 1 || code == 2) {
    ioValues.SetShowAttr(QOVShowAttributShow);
  } else if (code == 3) {
    ioValues.SetShowAttr(QOVShowAttributNoShow);
  }
  BareTraceSwitch();
  overload->Release();
  state->Release();
  repRef->Release();
  return 0;
}

}  // namespace qovbench

namespace {

// Finds the record by the object's uuid in the overload of its representation, then writes a code
// made from the enable flag and the show attribute. It expects the overload and the record to
// exist already, as they do in the recorded scene.
HRESULT SetPropertiesAttBare(QOVBaseUnknown* iObject, QOVBaseUnknown* iState,
                             QOVVisPropertiesValues& iValues) {
  QOVUnicodeString uuid;
  BareUuidOf(iObject, uuid);
  QOVBaseUnknown* set = BareSetOf(iObject);
  // The representation reference is found from the object again, through its set.
  QOVBaseUnknown* setOfRep = BareSetOf(iObject);
  QOVBaseUnknown* repRef = BareRepOfSet(setOfRep);
  setOfRep->Release();
  QOVIUSMState* state = Ask<QOVIUSMState>(iState, IID_QOVIUSMState);
  QOVUSMOverload* overload = nullptr;
  state->GetOverload(repRef, overload, 1);
  QOVBaseUnknown* property = nullptr;
  overload->GetProperty(uuid.ConvertToChar(), property, 1);
  const unsigned char enable = BareEnableOf(iObject, set);
  QOVShowAttribut attribute = QOVShowAttributShow;
  iValues.GetShowAttr(attribute);
  const bool shown = attribute == QOVShowAttributShow;
  // The enable flag goes first: with enable 0 the code is 1 whatever the attribute. Otherwise Show
  // gives 2 and any other attribute gives 3. GetPropertiesAttBare reads these back on an
  // annotation as Show for 1 and 2, and NoShow for 3.
  BareWriteRecord(static_cast<QOVUSMProperty*>(property), uuid, enable == 0 ? 1 : shown ? 2 : 3);
  BareTraceSwitch();
  property->Release();
  overload->Release();
  state->Release();
  repRef->Release();
  set->Release();
  return 0;
}

// The values the display code computed for an annotation: its own show attribute.
QOVVisPropertiesValues ValuesOf(const qovsim::Annotation& iAnnotation) {
  QOVVisPropertiesValues values;
  values.FillShow(static_cast<QOVShowAttribut>(iAnnotation.show));
  return values;
}

// The shows that one round of calls gives, annotation by annotation.
template <class Call>
std::vector<int> ShowsOfRound(RecordedScene& ioScene, Call iCall) {
  // Objects and annotations are parallel lists: entry i of one belongs to entry i of the other.
  // The setter's checks call this only for its effect on the records and drop the result.
  std::vector<int> shows;
  for (std::size_t i = 0; i < ioScene.objects.size(); ++i) {
    QOVVisPropertiesValues values = ValuesOf(*ioScene.annotations[i]);
    iCall(ioScene.objects[i], values);
    shows.push_back(values.PeekShow());
  }
  return shows;
}

// Times one call per iteration, the annotations of the scene taken in turn.
template <class Call>
void TimeEachCall(benchmark::State& ioState, RecordedScene& ioScene, Call iCall) {
  const CountedLoop counted(ioState);
  std::size_t next = 0;
  for (auto _ : ioState) {
    // Built afresh each time because a getter writes into the values, and an earlier answer must
    // not become the next input. The cost falls inside the timing, equally for module and
    // baseline.
    QOVVisPropertiesValues values = ValuesOf(*ioScene.annotations[next]);
    benchmark::DoNotOptimize(iCall(ioScene.objects[next], values));
    // Wraps by comparison: with 1000 objects, next goes from 999 to 1000 and back to 0.
    if (++next == ioScene.objects.size()) next = 0;
  }
  ioState.counters["per_call"] = PerObject(1);
  ioState.SetItemsProcessed(ioState.iterations());
}

void GetPropertiesAtt(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(kAnnotations);
  TimeEachCall(ioState, scene, [&](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& values) {
    return QOVTPSUSMToolbox::GetPropertiesAtt(iObject, scene.stateHandle, values,
                                              QOVVisPropertyShow, 0, 0, 0);
  });
}

void GetPropertiesAttBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(kAnnotations);
  {
    // An empty text means the two made matching host calls; otherwise the text becomes the
    // benchmark's error. Each lambda builds its own values, so the second call starts from the
    // same input as the first.
    const std::string apart = CompareHostCalls(
        [&] {
          QOVVisPropertiesValues values = ValuesOf(*scene.annotations[2]);
          QOVTPSUSMToolbox::GetPropertiesAtt(scene.objects[2], scene.stateHandle, values,
                                             QOVVisPropertyShow, 0, 0, 0);
        },
        [&] {
          QOVVisPropertiesValues values = ValuesOf(*scene.annotations[2]);
          GetPropertiesAttBare(scene.objects[2], scene.stateHandle, values);
        });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    // Matching calls on one annotation do not prove matching answers, so a full round through each
    // side is compared, annotation by annotation, before anything is timed.
    const auto byModule = ShowsOfRound(scene, [&](QOVBaseUnknown_var& iObject, auto& ioValues) {
      QOVTPSUSMToolbox::GetPropertiesAtt(iObject, scene.stateHandle, ioValues, QOVVisPropertyShow,
                                         0, 0, 0);
    });
    const auto byBaseline = ShowsOfRound(scene, [&](QOVBaseUnknown_var& iObject, auto& ioValues) {
      GetPropertiesAttBare(iObject, scene.stateHandle, ioValues);
    });
    if (byModule != byBaseline)
      return ioState.SkipWithError("the baseline gave other show attributes than the module");
  }
  TimeEachCall(ioState, scene, [&](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& values) {
    return GetPropertiesAttBare(iObject, scene.stateHandle, values);
  });
}

void SetPropertiesAtt(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(kAnnotations);
  TimeEachCall(ioState, scene, [&](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& values) {
    return QOVTPSUSMToolbox::SetPropertiesAtt(iObject, scene.stateHandle, values,
                                              QOVVisPropertyShow, 0, 0, 0);
  });
}

void SetPropertiesAttBaseline(benchmark::State& ioState) {
  const QuietHost quiet;
  RecordedScene scene(kAnnotations);
  {
    const std::string apart = CompareHostCalls(
        [&] {
          QOVVisPropertiesValues values = ValuesOf(*scene.annotations[4]);
          QOVTPSUSMToolbox::SetPropertiesAtt(scene.objects[4], scene.stateHandle, values,
                                             QOVVisPropertyShow, 0, 0, 0);
        },
        [&] {
          QOVVisPropertiesValues values = ValuesOf(*scene.annotations[4]);
          SetPropertiesAttBare(scene.objects[4], scene.stateHandle, values);
        });
    if (!apart.empty()) return ioState.SkipWithError(apart.c_str());
    ShowsOfRound(scene, [&](QOVBaseUnknown_var& iObject, auto& iValues) {
      QOVTPSUSMToolbox::SetPropertiesAtt(iObject, scene.stateHandle, iValues, QOVVisPropertyShow, 0,
                                         0, 0);
    });
    // A copy of the codes the module left, taken before Record() changes them.
    const auto byModule = scene.overload->Codes();
    scene.Record();
    // Recording again must bring back codes that differ from the module's. Otherwise a baseline
    // that wrote nothing would still pass the comparison below.
    if (scene.overload->Codes() == byModule)
      return ioState.SkipWithError("a round of changes should have rewritten some records");
    ShowsOfRound(scene, [&](QOVBaseUnknown_var& iObject, auto& iValues) {
      SetPropertiesAttBare(iObject, scene.stateHandle, iValues);
    });
    if (scene.overload->Codes() != byModule)
      return ioState.SkipWithError("the baseline recorded other codes than the module");
  }
  // The checks have already run a full round of the baseline, so the timed calls write codes the
  // records already hold.
  TimeEachCall(ioState, scene, [&](QOVBaseUnknown_var& iObject, QOVVisPropertiesValues& values) {
    return SetPropertiesAttBare(iObject, scene.stateHandle, values);
  });
}

}  // namespace

// Each call is registered next to its baseline, so the report shows the two figures to compare on
// neighbouring rows.
BENCHMARK(GetPropertiesAtt)->Unit(benchmark::kNanosecond);
BENCHMARK(GetPropertiesAttBaseline)->Unit(benchmark::kNanosecond);
BENCHMARK(SetPropertiesAtt)->Unit(benchmark::kNanosecond);
BENCHMARK(SetPropertiesAttBaseline)->Unit(benchmark::kNanosecond);
