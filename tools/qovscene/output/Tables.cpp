/*
 * Writes the view of a play to a stream as text tables: a heading part, one section per step in
 * play order, the failure reports by step, then the faults, report texts, mismatches and closing
 * lines. Step picks the headings and tables from the kind of the play step. Each table goes to
 * WriteTable as column names, a row count and a callback that fills the cells of one row, and the
 * callback's last argument marks the row as a mismatch. Rows hold indexes, which the callbacks
 * resolve through RunView. Nothing is changed in the view, so the order of calls matters only for
 * the text.
 */
#include "Tables.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Writers.h"
#include "text/Text.h"

namespace qovscene {

namespace {

std::string Number(int iValue) { return std::to_string(iValue); }

// Stands in as the formatter for Cell where both sides are already text.
std::string Same(const std::string& iText) { return iText; }

// For records of removed objects, where code 0 is written as "none".
std::string KeptCode(int iCode) { return iCode == 0 ? "none" : std::to_string(iCode); }

// A null name is the side of an enumeration that has no such row; it is written as "-".
std::string NameOrNone(const std::string* iName) { return iName ? Printable(*iName) : "-"; }

// The value is looked at only when the object was asked; otherwise its Shown holds nothing read
// from the results.
std::string ShownOrNotAsked(bool iAsked, const Shown& iShown) {
  return iAsked ? ShownCell(iShown) : std::string("not asked");
}

// Holds references alone, so the view and the stream must both outlive the walk.
class TablesWalk {
 public:
  TablesWalk(const RunView& iView, std::ostream& oOut) : m_View(iView), m_Out(oOut) {}

  void Write() {
    Head();
    for (const StepView& step : m_View.steps) Step(step);
    ReportCounts();
    End();
  }

 private:
  // The cells that name an object: representation, set, alias, list, UUID.
  void ObjectCells(uint32_t iObject, std::vector<std::string>& oCells) const {
    // Cells are appended in the order of the first five columns, and callers then add their own,
    // so a change here must be matched in the column names of the tables that use it. For a set,
    // the object is the set itself and both alias cells name it.
    const ObjectView object = m_View.Object(iObject);
    oCells.push_back(Printable(object.representation));
    oCells.push_back(AliasCell(object.set));
    oCells.push_back(AliasCell(object.named));
    oCells.push_back(ListCell(object.id));
    oCells.push_back(Printable(object.named.uuid));
  }
  void ObjectsTable(const std::vector<uint32_t>& iObjects) const {
    // The mismatch argument is left unnamed because these rows list objects with nothing to
    // compare.
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid"}, iObjects.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
                 ObjectCells(iObjects[iRow], oCells);
               });
  }

  void Head() {
    const RunInfo& run = m_View.results.run;
    // The context is the first occurrence, so the scenario must have at least one: front() on an
    // empty vector is undefined.
    const Scenario& scenario = m_View.scenario;
    m_Out << "scenario " << Printable(scenario.name) << " (" << Printable(scenario.source)
          << "), context " << Printable(scenario.occurrences.front().label) << "\n";
    m_Out << "module " << Printable(run.module) << "\n";

    Heading(m_Out, "Dictionary entries the module made at load");
    WriteTable(
        m_Out, {"kind", "name", "late type", "interface", "framework"}, run.dictionary.size(),
        [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
          const qovsim::DictionaryEntry& entry = run.dictionary[iRow];
          oCells = {entry.kind, entry.name, entry.lateType, entry.interfaceName, entry.framework};
        });
  }

  void Step(const StepView& iStep) {
    // Sections are counted from 1 over all entries, the first enumeration included, so entry 1 is
    // headed "2.". This number is separate from the one in the step's title.
    const std::string number = std::to_string(iStep.entry + 1) + ". ";
    const std::string where = iStep.path ? " (" + *iStep.path + ")" : std::string();
    // This test must come before play is dereferenced below, as the first enumeration has no play
    // step.
    if (iStep.play == nullptr) {
      Heading(m_Out, number + "Enumeration of the context (QOV_KOR_DMU_SLIDE on)");
      Enumeration(iStep);
      return;
    }
    const PlayStep& play = *iStep.play;
    const std::string scene = "\"" + Printable(play.name) + "\"";
    // There is no default, and each case returns; a new kind without a case here would print
    // nothing for its step.
    switch (play.kind) {
      case StepKind::Enumerate:
        Heading(m_Out, number + "Enumeration of the context again" + where);
        Enumeration(iStep);
        return;
      case StepKind::Capture:
        Heading(m_Out, number + "Capture of scene " + scene +
                           " through each representation's grabber" + where);
        Calls(iStep, "Grab");
        Heading(m_Out,
                "   Codes recorded in " + scene + " (1 disabled, 2 shown, 3 hidden, - none)");
        Codes(iStep);
        return;
      case StepKind::Apply:
        Heading(m_Out, number + "Apply of scene " + scene +
                           " through each representation's updater" + where);
        // The tables go from cause to effect: the calls made, the flags they left, the
        // notifications sent, then what the filter shows.
        Calls(iStep, "Update");
        Heading(m_Out, "   Set flags after the apply");
        Flags(iStep);
        Heading(m_Out, "   Notifications sent to the sets' owners");
        Notifications(iStep);
        Heading(m_Out, "   Show attribute the display filter gives under " + scene +
                           " (0 shows, 1 hides)");
        Shows(iStep);
        return;
      case StepKind::Display:
        Heading(m_Out, number + "Show attribute the display filter gives under " + scene +
                           ", not applied (0 shows, 1 hides)" + where);
        // Uses the same table as an apply, but without calls, flags or notifications, since the
        // scene is only looked at through the filter.
        Shows(iStep);
        return;
      case StepKind::Hide:
      case StepKind::Show:
      case StepKind::Enable:
      case StepKind::Disable:
        Heading(m_Out, number + "Change" + where);
        // A change touches one annotation, hence a single row. The UUID is taken from the play
        // step and the alias from the object it refers to.
        WriteTable(m_Out, {"change", "uuid", "alias"}, 1,
                   [&](std::size_t, std::vector<std::string>& oCells, bool&) {
                     oCells = {StepKey(play.kind), Printable(play.uuid),
                               AliasCell(m_View.Object(play.object).named)};
                   });
        return;
      case StepKind::ShowOnly:
        Heading(m_Out, number + "Shown: these annotations; every other one hidden" + where);
        ObjectsTable(play.listed);
        return;
      case StepKind::AddAnnotation:
      case StepKind::AddSet:
        Heading(m_Out, number +
                           (play.kind == StepKind::AddSet ? "Set added, with its members"
                                                          : "Annotation added") +
                           where);
        Added(play);
        return;
      case StepKind::AddInstance:
      case StepKind::RemoveInstance: {
        const bool add = play.kind == StepKind::AddInstance;
        Heading(m_Out, number + (add ? "Instance placed" : "Instance removed") + where);
        // One row per occurrence placed or removed. The product, instance and "of" cells repeat on
        // every row, and only the last one varies. An instance with no occurrences gives a table
        // of no rows.
        WriteTable(m_Out,
                   {"product", "instance", "of", add ? "occurrence added" : "occurrence removed"},
                   play.occurrences.size(),
                   [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
                     oCells = {Printable(play.product), Printable(play.name),
                               Printable(m_View.InstanceOf(play)),
                               Printable(m_View.OccurrenceLabel(play.occurrences[iRow].first))};
                   });
        // Placing an instance ends here; only a removal goes on to list the objects that went with
        // it.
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

  void Added(const PlayStep& iPlay) {
    const Scenario& scenario = m_View.scenario;
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "kept at", "shown"},
               iPlay.added, [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
                 // The objects a step adds have consecutive indexes starting at its object: with
                 // object 40 and 3 added, the rows are 40, 41 and 42.
                 const auto i = static_cast<uint32_t>(iPlay.object + iRow);
                 const ObjectView object = m_View.Object(i);
                 const Representation& rep = scenario.representations[object.id.rep];
                 ObjectCells(i, oCells);
                 // Where sets are kept by instance, the place is the representation's instance
                 // name, shared by its sets; otherwise each set carries its own.
                 oCells.push_back(
                     Printable(rep.way == SetWay::Instance ? rep.instanceName : object.set.at));
                 // The set must be told apart first: it carries its own shown value, while an
                 // annotation's is found in its set by list and then by member.
                 const bool shown =
                     object.IsSet() ? object.set.shown
                                    : object.set.members[object.id.list][object.id.member].shown;
                 oCells.push_back(shown ? "yes" : "no");
               });
  }

  void Enumeration(const StepView& iStep) {
    WriteTable(
        m_Out, {"#", "representation"}, iStep.enumerationRows,
        [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
          oCells.push_back(std::to_string(iRow + 1));
          // Both names are null-checked by NameOrNone, so a row that one side lacks still has text
          // on each side to compare.
          oCells.push_back(Cell(NameOrNone(m_View.EnumeratedDue(iStep, iRow)),
                                NameOrNone(m_View.EnumeratedGot(iStep, iRow)), Same, oMismatch));
        });
  }

  void Calls(const StepView& iStep, const char* iCall) {
    const std::vector<CallResult>& calls = iStep.result->calls;
    WriteTable(m_Out, {"representation", iCall}, calls.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const CallResult& call = calls[iRow];
                 oCells.push_back(Printable(call.object));
                 // A call can be due without being made, or made without being due. Writing "no
                 // call" for the side that lacks one lets the two be compared as text, and the
                 // result of that side is not read.
                 const std::string due = call.isDue ? ResultName(call.due) : "no call";
                 const std::string got = call.made ? ResultName(call.got) : "no call";
                 oCells.push_back(Cell(due, got, Same, oMismatch));
               });
  }

  void Codes(const StepView& iStep) {
    const StepResult& result = *iStep.result;
    const std::vector<uint32_t>& rows = iStep.objects;
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "code"},
               rows.size() + result.strays.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 // Strays follow the listed objects in the same table: with 5 objects and 2
                 // strays, rows 0 to 4 are objects and row 5 is the first stray.
                 if (iRow >= rows.size()) {
                   const Stray& stray = result.strays[iRow - rows.size()];
                   // A stray is tied to no object, so the set, alias and list cannot be named, and
                   // its property stands in the UUID column.
                   oCells = {Printable(m_View.RepresentationName(stray.rep)),
                             "?",
                             "?",
                             "?",
                             Printable(stray.property),
                             std::to_string(stray.code) + " (expected none)"};
                   // Set by hand because this row does not go through Cell, and a stray code is a
                   // mismatch whatever its value.
                   oMismatch = true;
                   return;
                 }
                 // The code lists are indexed by object, not by table row, so the row must first
                 // be turned into an object index.
                 const uint32_t i = rows[iRow];
                 ObjectCells(i, oCells);
                 oCells.push_back(Cell<int>(result.codeDue[i], result.codeGot[i], Code, oMismatch));
               });
  }

  void Flags(const StepView& iStep) {
    WriteTable(m_Out, {"representation", "set", "uuid", "enable", "visu"},
               iStep.result->sets.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 // iRow is the place of the set in the step; flags.object is its index among the
                 // play's objects, needed to name it.
                 const SetFlags flags = m_View.Flags(iStep, iRow);
                 const ObjectView object = m_View.Object(flags.object);
                 oCells.push_back(Printable(object.representation));
                 oCells.push_back(AliasCell(object.named));
                 oCells.push_back(Printable(object.named.uuid));
                 oCells.push_back(Cell(flags.enableDue, flags.enableGot, Number, oMismatch));
                 oCells.push_back(Cell(flags.visuDue, flags.visuGot, Number, oMismatch));
               });
  }

  void Notifications(const StepView& iStep) {
    WriteTable(m_Out, {"owner", "notifications"}, iStep.owners.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const OwnerCount& owner = iStep.owners[iRow];
                 oCells.push_back(Printable(owner.owner));
                 // An owner named by one side alone has 0 on the other, so a missing or an
                 // unexpected notification is compared as a count.
                 oCells.push_back(Cell(owner.due, owner.got, Number, oMismatch));
               });
  }

  void Shows(const StepView& iStep) {
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "show"},
               iStep.objects.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const uint32_t i = iStep.objects[iRow];
                 ObjectCells(i, oCells);
                 const ShowPair show = m_View.Show(iStep, i);
                 // Cell is not used here because the comparison is ShowPair's own: an odd given
                 // value is a mismatch even when both packed bytes are equal. The given value
                 // comes first and the due one is added only when they differ.
                 std::string cell = ShownOrNotAsked(show.GotAsked(), show.got);
                 if (show.Differs()) {
                   oMismatch = true;
                   cell += " (expected " + ShownOrNotAsked(show.DueAsked(), show.due) + ")";
                 }
                 oCells.push_back(std::move(cell));
               });
    const std::vector<StepResult::Kept>& kept = iStep.result->kept;
    // Without such records the heading is left out too, rather than followed by an empty table.
    if (kept.empty()) return;
    Heading(m_Out, "   Records the scene keeps for objects removed since (not a mismatch)");
    WriteTable(m_Out, {"representation", "set", "alias", "list", "uuid", "code"}, kept.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 ObjectCells(kept[iRow].object, oCells);
                 oCells.push_back(Cell<int>(kept[iRow].due, kept[iRow].got, KeptCode, oMismatch));
               });
  }

  void ReportCounts() {
    const char* note = "";
    // The scenario is asked first, so when both reasons hold the note names the file of changes.
    // With neither, the note stays empty and the counts are compared.
    if (!m_View.scenario.reportsDue)
      note = " (not compared: a file of changes gives no failure reports due)";
    else if (!m_View.results.reportsCompared)
      note = " (not compared with --trace: the trace lines ask every alias)";
    Heading(m_Out, std::string("Failure reports by step") + note);
    const std::vector<std::size_t>& rows = m_View.stepsWithReports;
    WriteTable(m_Out, {"step", "due", "given"}, rows.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 // The rows hold indexes of steps, so the step is reached through the view rather
                 // than by the table row.
                 const StepView& step = m_View.steps[rows[iRow]];
                 oCells.push_back(Printable(step.title));
                 oCells.push_back(std::to_string(step.result->reportsDue));
                 oCells.push_back(std::to_string(step.result->reportsGot));
                 // The counts are written apart and the flag is taken from ReportsDiffer, so
                 // unequal counts that were not compared are not marked.
                 oMismatch = step.ReportsDiffer();
               });
  }

  void End() {
    const RunInfo& run = m_View.results.run;
    const PlaySeen& seen = m_View.results.seen;
    // A run with no fault asked for gets no table at all.
    if (!run.faults.empty()) {
      Heading(m_Out, "Faults asked for");
      WriteTable(m_Out, {"fault", "fired"}, run.faults.size(),
                 [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                   // faultFired may be shorter than the list of faults; one past its end counts as
                   // not fired. A fault that did not fire marks its row, since the run did not
                   // test what was asked.
                   const bool fired = iRow < seen.faultFired.size() && seen.faultFired[iRow];
                   oMismatch = !fired;
                   oCells = {Printable(run.faults[iRow]), fired ? "yes" : "never"};
                 });
    }

    Heading(m_Out, "Failure reports: " + std::to_string(run.reports.size()));
    for (std::size_t i = 0; i < run.reports.size(); ++i) {
      std::string text = run.reports[i].raw;
      while (!text.empty() && text.back() == '\n') text.pop_back();
      // A report's own line breaks are kept; any other control character is escaped.
      std::string shown;
      // Splits at line breaks and escapes each piece apart. For "a\nb", from is 0, then 2, and
      // then 4, which ends the loop. When no break is left, find gives npos and min brings it down
      // to the size. The "<=" lets an empty text through once, where substr(0, 0) is valid.
      for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        shown += (from == 0 ? "" : "\n") + Printable(text.substr(from, end - from));
        from = end + 1;
      }
      m_Out << "  [" << m_View.reportSteps[i] << "] " << shown << "\n";
    }

    const std::vector<std::string>& mismatches = m_View.results.mismatches;
    Heading(m_Out, "Mismatches: " + std::to_string(mismatches.size()));
    for (const std::string& mismatch : mismatches) m_Out << "  " << Printable(mismatch) << "\n";

    m_Out << "\n" << m_View.referencesLine << "\n";
    // The table is printed only when the references do not balance, and as it stands, so that its
    // own line breaks are kept.
    if (!seen.balanced) m_Out << seen.ledgerTable;
    m_Out << m_View.contractLine << "\n";
    m_Out << m_View.summaryLine << "\n";
  }

  const RunView& m_View;
  std::ostream& m_Out;
};

}  // namespace

// The walk is a temporary that lives until the end of this statement, long enough for the
// references it holds.
void WriteTables(const RunView& iView, std::ostream& oOut) { TablesWalk(iView, oOut).Write(); }

}  // namespace qovscene
