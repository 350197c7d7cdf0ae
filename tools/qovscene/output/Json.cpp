/*
 * Turns a run's view into one JSON object, written to the stream in a single pass. Head opens the
 * root object and End closes it; what is called between them adds keys to that open object, so the
 * order of the calls is the order of the keys. The methods share one JsonOut, and apart from Head
 * and End each leaves the nesting as it found it. A step passes through Step, which first has
 * Details write what was played and then picks the methods that write what was compared. A value
 * that does not exist is mostly written as null, so that its key stays in place.
 */
#include "Json.h"

#include <string>
#include <vector>

#include "Writers.h"

namespace qovscene {

namespace {

// Holds the view by reference, so the view must outlive the walk. One instance serves one
// document: a second Write would begin another root object in the same output.
class JsonWalk {
 public:
  JsonWalk(const RunView& iView, std::ostream& oOut) : m_View(iView), m_Json(oOut) {}

  void Write() {
    Head();
    m_Json.Key("steps").BeginArray();
    for (const StepView& step : m_View.steps) Step(step);
    m_Json.EndArray();
    Scenes();
    Model();
    m_Json.Key("references").BeginObject();
    m_Json.Field("balanced", m_View.results.seen.balanced);
    m_Json.Field("table", m_View.results.seen.ledgerTable);
    m_Json.EndObject();
    End();
  }

 private:
  void Head() {
    const RunInfo& run = m_View.results.run;
    const Scenario& scenario = m_View.scenario;
    m_Json.BeginObject();
    m_Json.Field("format", kResultsFormat);
    m_Json.Key("scenario").BeginObject();
    m_Json.Field("name", scenario.name);
    m_Json.Field("source", scenario.source);
    // The context is the label of the first occurrence, so the scenario must have at least one;
    // front() on an empty container is undefined.
    m_Json.Field("context", scenario.occurrences.front().label);
    m_Json.EndObject();
    m_Json.Field("module", run.module);
    m_Json.Field("trace", run.trace);

    m_Json.Key("dictionary").BeginArray();
    for (const qovsim::DictionaryEntry& entry : run.dictionary) {
      m_Json.BeginObject();
      m_Json.Field("kind", entry.kind);
      m_Json.Field("name", entry.name);
      m_Json.Field("lateType", entry.lateType);
      m_Json.Field("interface", entry.interfaceName);
      m_Json.Field("framework", entry.framework);
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void Scenes() {
    m_Json.Key("scenes").BeginArray();
    for (const SceneShown& scene : m_View.scenes) {
      m_Json.BeginObject();
      m_Json.Field("name", scene.name);
      m_Json.Key("shown").BeginArray();
      // The lists hold pointers to uuids and are read without a null test, so each entry must
      // point to a string that is still alive.
      for (const std::string* uuid : scene.shown) m_Json.Value(*uuid);
      m_Json.EndArray();
      m_Json.Key("hidden").BeginArray();
      for (const std::string* uuid : scene.hidden) m_Json.Value(*uuid);
      m_Json.EndArray();
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  // A negative count stands for no count and becomes null, which keeps it apart from a real zero:
  // -1 gives null, 0 gives 0 and 12 gives 12. The cast gives Field the same type whatever the
  // width of long on the platform.
  void Count(const char* iKey, long iCount) {
    if (iCount < 0)
      m_Json.NullField(iKey);
    else
      m_Json.Field(iKey, static_cast<long long>(iCount));
  }
  void Model() {
    // Points into the optional model of the results without copying it. A run that has none still
    // gets the "model" key, with null, and the rest of the method may then use the pointer freely.
    const ModelFacts* model = m_View.results.model ? &*m_View.results.model : nullptr;
    if (model == nullptr) {
      m_Json.NullField("model");
      return;
    }
    m_Json.Key("model").BeginObject();
    m_Json.Field("cameras", model->cameras);
    m_Json.Key("camerasWithoutView").BeginArray();
    for (const int camera : model->camerasWithoutView) m_Json.Value(camera);
    m_Json.EndArray();
    m_Json.Key("views").BeginArray();
    for (const ModelFacts::View& view : model->views) {
      m_Json.BeginObject();
      m_Json.Field("scene", view.scene);
      m_Json.Field("draughtingModel", view.draughtingModel);
      Count("counted", view.counted);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    Count("annotationsCounted", model->annotationsCounted);
    m_Json.EndObject();
  }

  // Writes the keys that identify an object into the JSON object the caller has already opened,
  // and leaves it open. Callers rely on this to add their own keys beside them, such as "code" in
  // Codes or "enable" and "visu" in Flags. The argument is the object's index in the view, not its
  // position in a step's list.
  void ObjectFields(uint32_t iObject) {
    const ObjectView object = m_View.Object(iObject);
    m_Json.Field("representation", object.representation);
    AliasField(m_Json, "set", object.set);
    AliasField(m_Json, "alias", object.named);
    m_Json.Field("uuid", object.named.uuid);
    m_Json.Field("kind", object.IsSet() ? "set" : "annotation");
    // A set is on no member list and gets null. For an annotation the list's single character is
    // made a string of length one, so that it is written as text.
    if (object.IsSet())
      m_Json.NullField("list");
    else
      m_Json.Field("list", std::string(1, ListName(object.id.list)));
  }
  // Takes object indices and writes their uuids in the order given; an empty vector gives an empty
  // array, not null.
  void Uuids(const char* iKey, const std::vector<uint32_t>& iObjects) {
    m_Json.Key(iKey).BeginArray();
    for (uint32_t i : iObjects) m_Json.Value(m_View.Object(i).named.uuid);
    m_Json.EndArray();
  }
  void Occurrences(const PlayStep& iStep) {
    m_Json.Key("occurrences").BeginArray();
    for (const auto& occurrence : iStep.occurrences)
      m_Json.Value(m_View.OccurrenceLabel(occurrence.first));
    m_Json.EndArray();
  }

  // Writes one entry of "steps". The result is read without a null test, so every step needs one,
  // while the path and the play may be null. The kind decides which arrays follow: an apply has
  // its calls, set flags, notifications and shown objects, a display only the shown objects and
  // kept codes, and a kind that falls to the default goes straight to its reports.
  void Step(const StepView& iStep) {
    m_Json.BeginObject();
    m_Json.Field("step", StepKey(iStep.kind));
    if (iStep.path == nullptr)
      m_Json.NullField("path");
    else
      m_Json.Field("path", *iStep.path);
    // A step without a play behind it has no such details, and their keys are left out rather than
    // set to null.
    if (iStep.play != nullptr) Details(*iStep.play);
    switch (iStep.kind) {
      case StepKind::Enumerate:
        Enumeration(iStep);
        break;
      case StepKind::Capture:
        Calls(iStep);
        Codes(iStep);
        break;
      case StepKind::Apply:
        Calls(iStep);
        Flags(iStep);
        Shows(iStep);
        break;
      case StepKind::Display:
        Shows(iStep);
        break;
      default:
        break;
    }
    m_Json.Key("reports").BeginObject();
    // Null says that the reports were not compared, which a 0 would not: 0 means that none was
    // due.
    if (iStep.reportsCompared)
      m_Json.Field("expected", iStep.result->reportsDue);
    else
      m_Json.NullField("expected");
    m_Json.Field("got", iStep.result->reportsGot);
    m_Json.EndObject();
    m_Json.EndObject();
  }

  // Writes what the step was asked to do, as keys of the step's own object. There is no default
  // case, so a kind that is not listed here adds nothing.
  void Details(const PlayStep& iStep) {
    switch (iStep.kind) {
      case StepKind::Enumerate:
        return;
      case StepKind::Capture:
      case StepKind::Apply:
      case StepKind::Display:
        m_Json.Field("scene", iStep.name);
        return;
      case StepKind::Hide:
      case StepKind::Show:
      case StepKind::Enable:
      case StepKind::Disable:
        m_Json.Field("uuid", iStep.uuid);
        AliasField(m_Json, "alias", m_View.Object(iStep.object).named);
        return;
      case StepKind::AddAnnotation:
      case StepKind::AddSet: {
        m_Json.Key("added").BeginArray();
        // The added objects have consecutive indices from iStep.object on: with object 5 and added
        // 3, entries 5, 6 and 7 are written. With added 0 the array is empty.
        for (uint32_t i = iStep.object; i < iStep.object + iStep.added; ++i) {
          m_Json.BeginObject();
          ObjectFields(i);
          m_Json.EndObject();
        }
        m_Json.EndArray();
        return;
      }
      case StepKind::AddInstance:
      case StepKind::RemoveInstance:
        m_Json.Field("product", iStep.product);
        m_Json.Field("name", iStep.name);
        m_Json.Field("of", m_View.InstanceOf(iStep));
        Occurrences(iStep);
        // The two instance steps share their keys, but only a removal takes objects away, so only
        // it has "removed".
        if (iStep.kind == StepKind::RemoveInstance) Uuids("removed", iStep.removed);
        return;
      case StepKind::Remove:
        Uuids("removed", iStep.removed);
        return;
      case StepKind::ShowOnly:
        Uuids("shown", iStep.listed);
        return;
    }
  }

  void NameOrNull(const char* iKey, const std::string* iName) {
    if (iName != nullptr)
      m_Json.Field(iKey, *iName);
    else
      m_Json.NullField(iKey);
  }

  // Pairs the expected and the given names row by row. When one side has no name for a row, its
  // null pointer becomes null in the document, so the other side's name still shows.
  void Enumeration(const StepView& iStep) {
    m_Json.Key("enumeration").BeginArray();
    for (std::size_t i = 0; i < iStep.enumerationRows; ++i) {
      m_Json.BeginObject();
      NameOrNull("expected", m_View.EnumeratedDue(iStep, i));
      NameOrNull("got", m_View.EnumeratedGot(iStep, i));
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  // Each side of a call has its own flag, and its value is read only when that flag is set. A call
  // that was due but not made thus has a name under "expected" and null under "got", and a call
  // made without being due has the reverse.
  void Calls(const StepView& iStep) {
    m_Json.Key("calls").BeginArray();
    for (const CallResult& call : iStep.result->calls) {
      m_Json.BeginObject();
      m_Json.Field("representation", call.object);
      m_Json.Key("result").BeginObject();
      if (call.isDue)
        m_Json.Field("expected", ResultName(call.due));
      else
        m_Json.NullField("expected");
      if (call.made)
        m_Json.Field("got", ResultName(call.got));
      else
        m_Json.NullField("got");
      m_Json.EndObject();
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void Codes(const StepView& iStep) {
    const StepResult& result = *iStep.result;
    m_Json.Key("objects").BeginArray();
    for (const uint32_t i : iStep.objects) {
      m_Json.BeginObject();
      ObjectFields(i);
      // The code vectors are indexed by object, not by position in the step's list: for objects 2
      // and 5 the entries read are 2 and 5. Both vectors must therefore reach past the highest
      // index listed.
      PairOfInt(m_Json, "code", result.codeDue[i], result.codeGot[i]);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("unexpectedProperties").BeginArray();
    // A stray is told by its representation and property, as it has no object index that
    // ObjectFields could use.
    for (const Stray& stray : result.strays) {
      m_Json.BeginObject();
      m_Json.Field("representation", m_View.RepresentationName(stray.rep));
      m_Json.Field("property", stray.property);
      m_Json.Field("code", static_cast<int>(stray.code));
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void Flags(const StepView& iStep) {
    m_Json.Key("sets").BeginArray();
    for (std::size_t s = 0; s < iStep.result->sets.size(); ++s) {
      // Here the index is the position in the result's sets; the view turns it into flags that
      // carry the object's own index, which ObjectFields needs.
      const SetFlags flags = m_View.Flags(iStep, s);
      m_Json.BeginObject();
      ObjectFields(flags.object);
      PairOfInt(m_Json, "enable", flags.enableDue, flags.enableGot);
      PairOfInt(m_Json, "visu", flags.visuDue, flags.visuGot);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("notifications").BeginArray();
    for (const OwnerCount& owner : iStep.owners) {
      m_Json.BeginObject();
      m_Json.Field("owner", owner.owner);
      PairOfInt(m_Json, "count", owner.due, owner.got);
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  // The value is written only if it was asked for; otherwise the key gets null and iShown is left
  // unread.
  void ShownOrNull(const char* iKey, bool iAsked, const Shown& iShown) {
    if (iAsked)
      ShownValue(m_Json, iKey, iShown);
    else
      m_Json.NullField(iKey);
  }

  // Serves both apply and display steps, so the two give the same "objects" and "kept" arrays. The
  // kept entries compare codes and not shown values, hence the different pair of keys.
  void Shows(const StepView& iStep) {
    m_Json.Key("objects").BeginArray();
    for (const uint32_t i : iStep.objects) {
      const ShowPair show = m_View.Show(iStep, i);
      m_Json.BeginObject();
      ObjectFields(i);
      m_Json.Key("shown").BeginObject();
      ShownOrNull("expected", show.DueAsked(), show.due);
      ShownOrNull("got", show.GotAsked(), show.got);
      m_Json.EndObject();
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("kept").BeginArray();
    for (const StepResult::Kept& kept : iStep.result->kept) {
      m_Json.BeginObject();
      ObjectFields(kept.object);
      PairOfInt(m_Json, "code", kept.due, kept.got);
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void End() {
    const RunInfo& run = m_View.results.run;
    const PlaySeen& seen = m_View.results.seen;
    m_Json.Key("violations").BeginArray();
    for (const std::string& violation : seen.violations) m_Json.Value(violation);
    m_Json.EndArray();

    m_Json.Key("faults").BeginArray();
    for (std::size_t f = 0; f < run.faults.size(); ++f) {
      m_Json.BeginObject();
      m_Json.Field("fault", run.faults[f]);
      // The fired flags may be fewer than the faults, and a fault without a flag counts as not
      // fired: with three faults and one flag, the last two give false. The size test must come
      // first, as it guards the index.
      m_Json.Field("fired", f < seen.faultFired.size() && seen.faultFired[f]);
      m_Json.EndObject();
    }
    m_Json.EndArray();

    m_Json.Key("reports").BeginArray();
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
      const qovsim::Report& report = run.reports[i];
      m_Json.BeginObject();
      // The step of a report is kept in a list parallel to the reports, so reportSteps needs an
      // entry for each of them.
      m_Json.Field("step", m_View.reportSteps[i]);
      m_Json.Field("sink", report.abend ? "abend" : "error");
      m_Json.Field("kind", report.kind);
      m_Json.Field("message", report.message);
      m_Json.Field("file", report.file);
      m_Json.Field("line", report.line);
      m_Json.Field("text", report.raw);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("mismatches").BeginArray();
    for (const std::string& mismatch : m_View.results.mismatches) m_Json.Value(mismatch);
    m_Json.EndArray();

    // The summary's numbers are written as stored; they are not counted again from the arrays
    // above.
    const Summary& summary = m_View.results.summary;
    m_Json.Key("summary").BeginObject();
    m_Json.Field("representations", summary.representations);
    m_Json.Field("sets", summary.sets);
    m_Json.Field("annotations", summary.annotations);
    m_Json.Field("properties", summary.properties);
    m_Json.Field("mismatches", summary.mismatches);
    m_Json.Field("failureReports", summary.failureReports);
    m_Json.EndObject();
    // Closes the root object that Head opened; no key can be added after this.
    m_Json.EndObject();
  }

  const RunView& m_View;
  JsonOut m_Json;
};

}  // namespace

void WriteJson(const RunView& iView, std::ostream& oOut) {
  // The walk is a temporary that is gone at the end of this statement, so the line break below
  // comes after the closed document.
  JsonWalk(iView, oOut).Write();
  oOut << "\n";
}

}  // namespace qovscene
