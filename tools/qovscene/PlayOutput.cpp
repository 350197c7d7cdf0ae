// The tables and the JSON document of a play: one table (or a few, under one heading) and one
// "steps" entry per step, both streamed from the steps' results.
#include <set>

#include "Output.h"
#include "PlayResults.h"
#include "Writers.h"

namespace qovscene {

namespace {

// Turns the results of a finished play into its two layouts. PlayTables and PlayJson walk the same
// steps in order, and each sets what was due beside what was got. Entry 0 is the first enumeration
// and has no play step of its own; later entries reach theirs through step.step. Objects are
// passed around as indexes into the scenario's playObjects, from which their names and UUIDs are
// looked up. Both classes hold the results by reference, so these must outlive the writing.
std::string Number(int iValue) { return std::to_string(iValue); }

// The renderer for values that are text already, where Cell asks for a function.
std::string Same(const std::string& iText) { return iText; }

// Code 0 reads as "none" and any other code as its number, so 3 gives "3". Used only for the
// records kept for removed objects.
std::string KeptCode(int iCode) { return iCode == 0 ? "none" : std::to_string(iCode); }

// The owners named by either side of a step's notifications, in order.
std::vector<std::string> Owners(const StepResult& iStep) {
  // The set merges both sides, sorted and without duplicates. With a due and both a and b
  // notified, the result is a, b: an owner found on one side only still gets its row.
  std::set<std::string> owners;
  for (const auto& entry : iStep.notificationsDue) owners.insert(entry.first);
  for (const auto& entry : iStep.notificationsGot) owners.insert(entry.first);
  return {owners.begin(), owners.end()};
}

// An owner missing from one side counts as 0, which is what lets the names from Owners be compared
// on both sides. It uses find because operator[] would insert and cannot be called on a const map.
int CountIn(const std::map<std::string, int>& iCounts, const std::string& iOwner) {
  auto found = iCounts.find(iOwner);
  return found != iCounts.end() ? found->second : 0;
}

// The rows of the objects a step lists (the objects in the product at that step).
std::vector<uint32_t> Rows(std::size_t iCount, const std::function<bool(uint32_t)>& iListed) {
  // The rows are gathered before the table is written because WriteTable takes their number up
  // front and then asks by row number. The result maps a row to an object: if only objects 1 and 3
  // are listed, it is {1, 3} and row 1 is object 3.
  std::vector<uint32_t> rows;
  for (uint32_t i = 0; i < iCount; ++i)
    if (iListed(i)) rows.push_back(i);
  return rows;
}

// Writes the tables layout. The row callbacks capture locals of the method that makes them by
// reference, so WriteTable has to finish with them before it returns.
class PlayTables {
 public:
  PlayTables(const PlayResults& iResults, std::ostream& oOut)
      : m_Results(iResults), m_Scenario(iResults.scenario), m_Out(oOut) {}

  // The counts of reports come after the steps because they go over all of them again in one
  // table.
  void Write() {
    WriteTablesHead(m_Results.run, m_Scenario, m_Out);
    for (std::size_t e = 0; e < m_Results.steps.size(); ++e) Step(e);
    ReportCounts();
    WriteTablesEnd(PlayEnd(m_Results), m_Out);
  }

  // The end of both layouts of a play.
  static RunEnd PlayEnd(const PlayResults& iResults) {
    // The values are matched to RunEnd's members by position, so this order must follow the order
    // of their declaration. The callback captures iResults by reference, and the RunEnd must not
    // outlive it. It turns a report's index into a step entry through reportSteps, then into that
    // step's title.
    return {iResults.run,
            iResults.seen.faultFired,
            [&iResults](std::size_t iReport) {
              return iResults.StepTitle(iResults.reportSteps[iReport]);
            },
            iResults.mismatches,
            iResults.seen.balanced,
            iResults.seen.ledgerTable,
            iResults.seen.violations,
            iResults.summary};
  }

 private:
  const Named& NamedAt(uint32_t iObject) const {
    return NamedOf(m_Scenario, m_Scenario.playObjects[iObject]);
  }
  // The cells that name an object: representation, set, alias, list, UUID.
  void ObjectCells(uint32_t iObject, std::vector<std::string>& oCells) const {
    // Appends five cells and does not clear oCells, so a caller can push its further columns
    // afterwards. The order must match the first five headings of each table that uses it.
    const ObjectId& id = m_Scenario.playObjects[iObject];
    oCells.push_back(Printable(m_Scenario.representations[id.rep].name));
    oCells.push_back(AliasCell(SetOf(m_Scenario, id)));
    oCells.push_back(AliasCell(NamedAt(iObject)));
    oCells.push_back(ListCell(id));
    oCells.push_back(Printable(NamedAt(iObject).uuid));
  }
  void ObjectsTable(const std::vector<uint32_t>& iObjects) const {
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid"}, iObjects.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
                 ObjectCells(iObjects[iRow], oCells);
               });
  }

  void Step(std::size_t iEntry) {
    const StepResult& step = m_Results.steps[iEntry];
    // Headings count from 1 while entries count from 0, so entry 0 is headed "1. ".
    const std::string number = std::to_string(iEntry + 1) + ". ";
    // The steps a file without a play stands for have no place in the file.
    const std::string where = iEntry == 0 || m_Scenario.play[step.step].where.empty()
                                  ? std::string()
                                  : " (" + m_Scenario.play[step.step].where + ")";
    // Entry 0 must be finished before the play step is looked up below, since it stands for no
    // step of the play.
    if (iEntry == 0) {
      Heading(m_Out, number + "Enumeration of the context (QOV_KOR_DMU_SLIDE on)");
      Enumeration(step);
      return;
    }
    const PlayStep& play = m_Scenario.play[step.step];
    const std::string scene = "\"" + Printable(play.name) + "\"";
    // There is no default: a kind added to StepKind prints nothing, not even a heading, until it
    // has a case here.
    switch (play.kind) {
      case StepKind::Enumerate:
        Heading(m_Out, number + "Enumeration of the context again" + where);
        Enumeration(step);
        return;
      case StepKind::Capture:
        Heading(m_Out, number + "Capture of scene " + scene +
                           " through each representation's grabber" + where);
        Calls(step, "Grab");
        Heading(m_Out,
                "   Codes recorded in " + scene + " (1 disabled, 2 shown, 3 hidden, - none)");
        Codes(step);
        return;
      // The four tables follow the apply through: what each updater returned, the flags it left on
      // the sets, the owners told, and what the display filter then answers. A Display step prints
      // only the last of these, as nothing was applied.
      case StepKind::Apply:
        Heading(m_Out, number + "Apply of scene " + scene +
                           " through each representation's updater" + where);
        Calls(step, "Update");
        Heading(m_Out, "   Set flags after the apply");
        Flags(step);
        Heading(m_Out, "   Notifications sent to the sets' owners");
        Notifications(step);
        Heading(m_Out, "   Show attribute the display filter gives under " + scene +
                           " (0 shows, 1 hides)");
        Shows(step);
        return;
      case StepKind::Display:
        Heading(m_Out, number + "Show attribute the display filter gives under " + scene +
                           ", not applied (0 shows, 1 hides)" + where);
        Shows(step);
        return;
      case StepKind::Hide:
      case StepKind::Show:
      case StepKind::Enable:
      case StepKind::Disable:
        // The four single changes differ only in the word StepKey gives. The row states what was
        // asked for, so there is nothing to compare and the mismatch flag is not used.
        Heading(m_Out, number + "Change" + where);
        WriteTable(
            m_Out, {"change", "uuid", "alias"}, 1,
            [&](std::size_t, std::vector<std::string>& oCells, bool&) {
              oCells = {StepKey(play.kind), Printable(play.uuid), AliasCell(NamedAt(play.object))};
            });
        return;
      case StepKind::ShowOnly:
        Heading(m_Out, number + "Shown: these annotations; every other one hidden" + where);
        // Only the annotations named by the step are listed; the hidden ones are covered by the
        // heading.
        ObjectsTable(play.listed);
        return;
      case StepKind::AddAnnotation:
      case StepKind::AddSet: {
        Heading(m_Out, number +
                           (play.kind == StepKind::AddSet ? "Set added, with its members"
                                                          : "Annotation added") +
                           where);
        // The objects a step adds have consecutive indexes starting at play.object: with object 12
        // and added 3 they are 12, 13 and 14.
        std::vector<uint32_t> added;
        for (uint32_t i = play.object; i < play.object + play.added; ++i) added.push_back(i);
        WriteTable(
            m_Out, {"representation", "set", "alias", "list", "uuid", "kept at", "shown"},
            added.size(), [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
              const uint32_t i = added[iRow];
              const ObjectId& id = m_Scenario.playObjects[i];
              const Set& set = SetOf(m_Scenario, id);
              ObjectCells(i, oCells);
              // Where the set is kept depends on the representation's way: for Instance it is the
              // representation's instance name, otherwise the set's own place.
              oCells.push_back(Printable(m_Scenario.representations[id.rep].way == SetWay::Instance
                                             ? m_Scenario.representations[id.rep].instanceName
                                             : set.at));
              // The list and member of an id are used only when it is not a set, so IsSet has to
              // be asked before they serve as indexes.
              const bool shown = id.IsSet() ? set.shown : set.members[id.list][id.member].shown;
              oCells.push_back(shown ? "yes" : "no");
            });
        return;
      }
      case StepKind::AddInstance:
      case StepKind::RemoveInstance: {
        const bool add = play.kind == StepKind::AddInstance;
        Heading(m_Out, number + (add ? "Instance placed" : "Instance removed") + where);
        // One row for each occurrence the instance brought or took away, with the product and the
        // instance repeated on each. An instance without occurrences gives a table without rows.
        WriteTable(
            m_Out, {"product", "instance", "of", add ? "occurrence added" : "occurrence removed"},
            play.occurrences.size(),
            [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
              // play.target is an index into the representations or into the products, and
              // ofRepresentation says which. Reading it against the other list would name
              // something unrelated.
              oCells = {
                  Printable(play.product), Printable(play.name),
                  Printable(play.ofRepresentation ? m_Scenario.representations[play.target].name
                                                  : m_Scenario.products[play.target].name),
                  Printable(m_Scenario.occurrences[play.occurrences[iRow].first].label)};
            });
        // Only a removal goes on to list the objects that went with the instance.
        if (add) return;
        Heading(m_Out, "   Objects removed with it");
        ObjectsTable(play.removed);
        return;
      }
      case StepKind::Remove:
        Heading(m_Out, number + "Removed" + where);
        ObjectsTable(play.removed);
        return;
    }
  }

  void Enumeration(const StepResult& iStep) {
    // The longer side sets the number of rows, so a missing or extra representation still shows.
    // With 3 due and 2 got, the third row sets a name against "-".
    const std::size_t rows = std::max(iStep.enumerationDue.size(), iStep.enumerationGot.size());
    WriteTable(m_Out, {"#", "representation"}, rows,
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const std::string due =
                     iRow < iStep.enumerationDue.size()
                         ? Printable(m_Scenario.representations[iStep.enumerationDue[iRow]].name)
                         : "-";
                 std::string got = "-";
                 if (iRow < iStep.enumerationGot.size()) {
                   // A negative number cannot index the scenario's representations. The label
                   // recorded at the same position is printed in its place, so enumerationLabels
                   // must stay in step with enumerationGot.
                   const long rep = iStep.enumerationGot[iRow];
                   got = Printable(
                       rep >= 0 ? m_Scenario.representations[static_cast<std::size_t>(rep)].name
                                : iStep.enumerationLabels[iRow]);
                 }
                 oCells.push_back(std::to_string(iRow + 1));
                 oCells.push_back(Cell(due, got, Same, oMismatch));
               });
  }

  // iCall is only the heading of the second column. The results are read only if isDue and made
  // say so: a call that was due but not made sets its expected result against "no call".
  void Calls(const StepResult& iStep, const char* iCall) {
    WriteTable(m_Out, {"representation", iCall}, iStep.calls.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const CallResult& call = iStep.calls[iRow];
                 oCells.push_back(Printable(call.object));
                 const std::string due = call.isDue ? ResultName(call.due) : "no call";
                 const std::string got = call.made ? ResultName(call.got) : "no call";
                 oCells.push_back(Cell(due, got, Same, oMismatch));
               });
  }

  void Codes(const StepResult& iStep) {
    // A negative code means that none is there. An object is listed when either side has one, so
    // due -1 with got 2 makes a row, while -1 on both sides does not.
    const std::vector<uint32_t> rows = Rows(iStep.codeDue.size(), [&](uint32_t i) {
      return iStep.codeDue[i] >= 0 || (i < iStep.codeGot.size() && iStep.codeGot[i] >= 0);
    });
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "code"},
               rows.size() + iStep.strays.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 // The strays follow the objects: with 5 object rows and 2 strays, rows 5 and 6
                 // are strays 0 and 1. They name no object, hence the question marks, and the
                 // mismatch flag is set by hand because Cell is not called for them.
                 if (iRow >= rows.size()) {
                   const Stray& stray = iStep.strays[iRow - rows.size()];
                   oCells = {Printable(m_Scenario.representations[stray.rep].name),
                             "?",
                             "?",
                             "?",
                             Printable(stray.property),
                             std::to_string(stray.code) + " (expected none)"};
                   oMismatch = true;
                   return;
                 }
                 const uint32_t i = rows[iRow];
                 ObjectCells(i, oCells);
                 oCells.push_back(Cell<int>(iStep.codeDue[i], iStep.codeGot[i], Code, oMismatch));
               });
  }

  void Flags(const StepResult& iStep) {
    WriteTable(m_Out, {"representation", "set", "uuid", "enable", "visu"}, iStep.sets.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const uint32_t i = iStep.sets[iRow];
                 // Both flags share one number: bit 0 is enable and bit 1 is visu. With due 3 and
                 // got 1, enable is 1 on both sides and visu is 1 against 0, so only the visu cell
                 // differs.
                 const int due = iStep.flagsDue[iRow];
                 // A set for which no flags were read takes the due value, so its row shows no
                 // difference.
                 const int got = iRow < iStep.flagsGot.size() ? iStep.flagsGot[iRow] : due;
                 const ObjectId& id = m_Scenario.playObjects[i];
                 oCells.push_back(Printable(m_Scenario.representations[id.rep].name));
                 oCells.push_back(AliasCell(NamedAt(i)));
                 oCells.push_back(Printable(NamedAt(i).uuid));
                 oCells.push_back(Cell<int>(due & 1, got & 1, Number, oMismatch));
                 oCells.push_back(Cell<int>((due >> 1) & 1, (got >> 1) & 1, Number, oMismatch));
               });
  }

  void Notifications(const StepResult& iStep) {
    // Taken once, before the table, because the callback finds the owner by row number in this
    // list.
    const std::vector<std::string> owners = Owners(iStep);
    WriteTable(m_Out, {"owner", "notifications"}, owners.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 oCells.push_back(Printable(owners[iRow]));
                 oCells.push_back(Cell<int>(CountIn(iStep.notificationsDue, owners[iRow]),
                                            CountIn(iStep.notificationsGot, owners[iRow]), Number,
                                            oMismatch));
               });
  }

  void Shows(const StepResult& iStep) {
    // An object is listed when the filter was due to be asked about it or was asked, so an answer
    // nobody expected also gets a row.
    const std::vector<uint32_t> rows = Rows(iStep.shownDue.size(), [&](uint32_t i) {
      return iStep.shownDue[i] != kNotAsked ||
             (i < iStep.shownGot.size() && iStep.shownGot[i] != kNotAsked);
    });
    // kNotAsked is a marker and not a packed answer, so it has to be caught before Unpack.
    auto render = [](const PackedShown& iPacked) {
      return iPacked == kNotAsked ? std::string("not asked") : ShownCell(Unpack(iPacked));
    };
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "show"}, rows.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const uint32_t i = rows[iRow];
                 ObjectCells(i, oCells);
                 // An answer marked kOdd is not rendered from its packed value: GotShown looks it
                 // up by the object's index. The row is a mismatch whatever was due, and the
                 // return keeps the ordinary cell from being added as well.
                 if (iStep.shownGot[i] == kOdd) {
                   oMismatch = true;
                   oCells.push_back(ShownCell(iStep.GotShown(i)) + " (expected " +
                                    render(iStep.shownDue[i]) + ")");
                   return;
                 }
                 oCells.push_back(Cell(iStep.shownDue[i], iStep.shownGot[i], render, oMismatch));
               });
    // The second table appears only if the scene kept something. Having such a record is no
    // mismatch, but its code is still compared, so a code other than the due one is shown as
    // different.
    if (iStep.kept.empty()) return;
    Heading(m_Out, "   Records the scene keeps for objects removed since (not a mismatch)");
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "code"}, iStep.kept.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const StepResult::Kept& kept = iStep.kept[iRow];
                 ObjectCells(kept.object, oCells);
                 oCells.push_back(Cell<int>(kept.due, kept.got, KeptCode, oMismatch));
               });
  }

  void ReportCounts() {
    // Steps with no report due and none given are left out; rows maps a table row back to its step
    // entry.
    std::vector<std::size_t> rows;
    for (std::size_t e = 0; e < m_Results.steps.size(); ++e)
      if (m_Results.steps[e].reportsDue != 0 || m_Results.steps[e].reportsGot != 0)
        rows.push_back(e);
    // The two reasons are tried in order, so a scenario without due reports gets the first note
    // even when the run was traced.
    const char* note = "";
    if (!m_Scenario.reportsDue)
      note = " (not compared: a file of changes gives no failure reports due)";
    else if (!m_Results.reportsCompared)
      note = " (not compared with --trace: the trace lines ask every alias)";
    Heading(m_Out, std::string("Failure reports by step") + note);
    WriteTable(m_Out, {"step", "due", "given"}, rows.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const StepResult& step = m_Results.steps[rows[iRow]];
                 oCells.push_back(Printable(m_Results.StepTitle(rows[iRow])));
                 oCells.push_back(std::to_string(step.reportsDue));
                 oCells.push_back(std::to_string(step.reportsGot));
                 // The two counts stand in columns of their own and not in one Cell, so the flag
                 // is set here, and only if the counts may be compared at all.
                 oMismatch = m_Results.reportsCompared && step.reportsDue != step.reportsGot;
               });
  }

  const PlayResults& m_Results;
  const Scenario& m_Scenario;
  std::ostream& m_Out;
};

// ---------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------
}  // namespace

// Gives one entry for each Apply or Display step, in order, so a scene displayed twice is listed
// twice. The entries hold pointers to UUIDs found through the scenario, which must therefore
// outlive them.
std::vector<SceneShown> ScenesOf(const PlayResults& iResults) {
  const Scenario& scenario = iResults.scenario;
  std::vector<SceneShown> scenes;
  for (std::size_t e = 0; e < iResults.steps.size(); ++e) {
    const StepResult& step = iResults.steps[e];
    if (step.kind != StepKind::Apply && step.kind != StepKind::Display) continue;
    scenes.push_back({scenario.play[step.step].name, e, {}, {}});
    // Sets are passed over, since the lists are of annotations. Of those asked about, Add decides
    // between shown, hidden and neither.
    for (uint32_t i = 0; i < step.shownGot.size(); ++i)
      if (step.shownGot[i] != kNotAsked && !scenario.playObjects[i].IsSet())
        scenes.back().Add(step.GotShown(i), &UuidOf(scenario, scenario.playObjects[i]));
  }
  return scenes;
}

namespace {

// Writes the JSON layout through one writer. Each method adds its keys to the object that is open
// when it is called and closes whatever it opened itself, so the order of the calls is the order
// of the keys.
class PlayJson {
 public:
  PlayJson(const PlayResults& iResults, std::ostream& oOut)
      : m_Results(iResults), m_Scenario(iResults.scenario), m_Json(oOut) {}

  // WriteJsonHead has to come first and WriteJsonEnd last, because the root object stays open
  // between them and all the keys written here land in it.
  void Write() {
    WriteJsonHead(m_Results.run, m_Scenario, m_Json);
    m_Json.Key("steps").BeginArray();
    for (std::size_t e = 0; e < m_Results.steps.size(); ++e) Step(e);
    m_Json.EndArray();
    WriteScenes(Scenes(), m_Json);
    Model();
    m_Json.Key("references").BeginObject();
    m_Json.Field("balanced", m_Results.seen.balanced);
    m_Json.Field("table", m_Results.seen.ledgerTable);
    m_Json.EndObject();
    WriteJsonEnd(PlayTables::PlayEnd(m_Results), m_Json);
  }

 private:
  std::vector<SceneShown> Scenes() const { return ScenesOf(m_Results); }

  // A negative count stands for a missing one and becomes null, so that a reader can tell it from
  // a real 0.
  void Count(const char* iKey, long iCount) {
    if (iCount < 0)
      m_Json.NullField(iKey);
    else
      m_Json.Field(iKey, static_cast<long long>(iCount));
  }
  void Model() {
    // Dereferencing and taking the address again turns the optional into a plain pointer, null
    // when the play has no model. The key is written either way.
    const ModelFacts* model = m_Results.model ? &*m_Results.model : nullptr;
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

  // The caller opens and closes the object, so it can add its own field, such as the code, after
  // these.
  void ObjectFields(uint32_t iObject) {
    const ObjectId& id = m_Scenario.playObjects[iObject];
    const Named& named = NamedOf(m_Scenario, id);
    m_Json.Field("representation", m_Scenario.representations[id.rep].name);
    AliasField(m_Json, "set", SetOf(m_Scenario, id));
    AliasField(m_Json, "alias", named);
    m_Json.Field("uuid", named.uuid);
    m_Json.Field("kind", id.IsSet() ? "set" : "annotation");
    // A set stands in no list, so the key is null for it. For an annotation the list's
    // one-character name is made into a string.
    if (id.IsSet())
      m_Json.NullField("list");
    else
      m_Json.Field("list", std::string(1, ListName(id.list)));
  }
  void Uuids(const char* iKey, const std::vector<uint32_t>& iObjects) {
    m_Json.Key(iKey).BeginArray();
    for (uint32_t i : iObjects) m_Json.Value(UuidOf(m_Scenario, m_Scenario.playObjects[i]));
    m_Json.EndArray();
  }
  void Occurrences(const PlayStep& iStep) {
    m_Json.Key("occurrences").BeginArray();
    // The first of each pair is an index into the scenario's occurrences; only the label it leads
    // to is written.
    for (const auto& occurrence : iStep.occurrences)
      m_Json.Value(m_Scenario.occurrences[occurrence.first].label);
    m_Json.EndArray();
  }

  void Step(std::size_t iEntry) {
    const StepResult& step = m_Results.steps[iEntry];
    m_Json.BeginObject();
    m_Json.Field("step", StepKey(step.kind));
    // Testing for entry 0 first keeps its step number from being used as an index into the play.
    if (iEntry == 0 || m_Scenario.play[step.step].where.empty())
      m_Json.NullField("path");
    else
      m_Json.Field("path", m_Scenario.play[step.step].where);
    if (iEntry > 0) Details(m_Scenario.play[step.step]);
    // Only the kinds that call the module have results to write. The changes end with what Details
    // wrote and the count of reports.
    switch (step.kind) {
      case StepKind::Enumerate:
        Enumeration(step);
        break;
      case StepKind::Capture:
        Calls(step);
        Codes(step);
        break;
      case StepKind::Apply:
        Calls(step);
        Flags(step);
        Shows(step);
        break;
      case StepKind::Display:
        Shows(step);
        break;
      default:
        break;
    }
    m_Json.Key("reports").BeginObject();
    // The due count is written only when it may be compared; otherwise it is null, and the count
    // got still stands.
    if (m_Results.reportsCompared)
      m_Json.Field("expected", step.reportsDue);
    else
      m_Json.NullField("expected");
    m_Json.Field("got", step.reportsGot);
    m_Json.EndObject();
    m_Json.EndObject();
  }

  // Writes what the step asked for, read from the scenario alone; the results follow in Step. A
  // repeated enumeration has nothing to add.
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
        AliasField(m_Json, "alias", NamedOf(m_Scenario, m_Scenario.playObjects[iStep.object]));
        return;
      case StepKind::AddAnnotation:
      case StepKind::AddSet: {
        m_Json.Key("added").BeginArray();
        // As in the tables, the added objects are a run of consecutive indexes.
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
        m_Json.Field("of", iStep.ofRepresentation ? m_Scenario.representations[iStep.target].name
                                                  : m_Scenario.products[iStep.target].name);
        Occurrences(iStep);
        // The key is absent for an instance that was placed, not empty.
        if (iStep.kind == StepKind::RemoveInstance) Uuids("removed", iStep.removed);
        return;
      case StepKind::Remove:
        Uuids("removed", iStep.removed);
        return;
      case StepKind::ShowOnly:
        // Here "shown" is a list of UUIDs directly in the step, unlike the object of that name
        // inside each entry that Shows writes.
        Uuids("shown", iStep.listed);
        return;
    }
  }

  void Enumeration(const StepResult& iStep) {
    m_Json.Key("enumeration").BeginArray();
    // Runs to the end of the longer list; the side that has ended gives null where the table
    // prints "-".
    const std::size_t rows = std::max(iStep.enumerationDue.size(), iStep.enumerationGot.size());
    for (std::size_t i = 0; i < rows; ++i) {
      m_Json.BeginObject();
      if (i < iStep.enumerationDue.size())
        m_Json.Field("expected", m_Scenario.representations[iStep.enumerationDue[i]].name);
      else
        m_Json.NullField("expected");
      if (i < iStep.enumerationGot.size()) {
        const long rep = iStep.enumerationGot[i];
        m_Json.Field("got", rep >= 0
                                ? m_Scenario.representations[static_cast<std::size_t>(rep)].name
                                : iStep.enumerationLabels[i]);
      } else {
        m_Json.NullField("got");
      }
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void Calls(const StepResult& iStep) {
    m_Json.Key("calls").BeginArray();
    for (const CallResult& call : iStep.calls) {
      m_Json.BeginObject();
      m_Json.Field("representation", call.object);
      // A call that was not due, or not made, gives null on that side, so null against a result
      // name tells a missing call from an unexpected one.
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

  void Codes(const StepResult& iStep) {
    m_Json.Key("objects").BeginArray();
    for (uint32_t i = 0; i < iStep.codeDue.size(); ++i) {
      // Skips an object only if neither side has a code. When one side has one, the other goes to
      // PairOfInt as the negative number it is.
      if (iStep.codeDue[i] < 0 && iStep.codeGot[i] < 0) continue;
      m_Json.BeginObject();
      ObjectFields(i);
      PairOfInt(m_Json, "code", iStep.codeDue[i], iStep.codeGot[i]);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("unexpectedProperties").BeginArray();
    // Strays have a list of their own because ObjectFields needs an object and they have none. No
    // expected value is written, since none was due.
    for (const Stray& stray : iStep.strays) {
      m_Json.BeginObject();
      m_Json.Field("representation", m_Scenario.representations[stray.rep].name);
      m_Json.Field("property", stray.property);
      m_Json.Field("code", static_cast<int>(stray.code));
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  void Flags(const StepResult& iStep) {
    m_Json.Key("sets").BeginArray();
    for (std::size_t s = 0; s < iStep.sets.size(); ++s) {
      const int due = iStep.flagsDue[s];
      // The same fallback as in the tables: without flags read, the pair shows the due value
      // twice.
      const int got = s < iStep.flagsGot.size() ? iStep.flagsGot[s] : due;
      m_Json.BeginObject();
      ObjectFields(iStep.sets[s]);
      PairOfInt(m_Json, "enable", due & 1, got & 1);
      PairOfInt(m_Json, "visu", (due >> 1) & 1, (got >> 1) & 1);
      m_Json.EndObject();
    }
    m_Json.EndArray();
    m_Json.Key("notifications").BeginArray();
    // The owners come sorted from Owners, so the order of this list does not depend on the order
    // of the notifications.
    for (const std::string& owner : Owners(iStep)) {
      m_Json.BeginObject();
      m_Json.Field("owner", owner);
      PairOfInt(m_Json, "count", CountIn(iStep.notificationsDue, owner),
                CountIn(iStep.notificationsGot, owner));
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  // iPacked only decides between null and a value; the value comes from iShown. They are separate
  // because a got answer may have to come from GotShown and not from its packed form.
  void ShownOrNull(const char* iKey, PackedShown iPacked, const Shown& iShown) {
    if (iPacked == kNotAsked)
      m_Json.NullField(iKey);
    else
      ShownValue(m_Json, iKey, iShown);
  }

  void Shows(const StepResult& iStep) {
    m_Json.Key("objects").BeginArray();
    for (uint32_t i = 0; i < iStep.shownDue.size(); ++i) {
      // Dropped only when neither side was asked; an object asked about on one side gets null for
      // the other.
      if (iStep.shownDue[i] == kNotAsked && iStep.shownGot[i] == kNotAsked) continue;
      m_Json.BeginObject();
      ObjectFields(i);
      m_Json.Key("shown").BeginObject();
      ShownOrNull("expected", iStep.shownDue[i], Unpack(iStep.shownDue[i]));
      // Arguments are evaluated before the call, so an object that was not asked about gets an
      // empty Shown here, and GotShown is called only where there is an answer. ShownOrNull
      // ignores the empty one and writes null.
      ShownOrNull("got", iStep.shownGot[i],
                  iStep.shownGot[i] == kNotAsked ? Shown{} : iStep.GotShown(i));
      m_Json.EndObject();
      m_Json.EndObject();
    }
    m_Json.EndArray();
    // Written even when empty, while the tables leave the section out.
    m_Json.Key("kept").BeginArray();
    for (const StepResult::Kept& kept : iStep.kept) {
      m_Json.BeginObject();
      ObjectFields(kept.object);
      PairOfInt(m_Json, "code", kept.due, kept.got);
      m_Json.EndObject();
    }
    m_Json.EndArray();
  }

  const PlayResults& m_Results;
  const Scenario& m_Scenario;
  JsonOut m_Json;
};

}  // namespace

void WritePlayTables(const PlayResults& iResults, std::ostream& oOut) {
  PlayTables(iResults, oOut).Write();
}

void WritePlayJson(const PlayResults& iResults, std::ostream& oOut) {
  PlayJson(iResults, oOut).Write();
  // WriteJsonEnd has closed the root by now, so the line break falls after the document.
  oOut << "\n";
}

}  // namespace qovscene
