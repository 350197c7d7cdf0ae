// The tables and the JSON document of a run. Both stream row by row from the results, so a
// product of millions of annotations is written without a copy of it.
#include "Output.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "Text.h"
#include "Writers.h"

namespace qovscene {

namespace {

// Each step is expected to succeed, so "expected" is a constant and only "got" depends on the run.
// A reader finds a failed step by comparing the two fields. Without steps the array is still
// written, empty.
void StepsJson(JsonOut& oJson, const std::vector<Observed::Step>& iSteps) {
  oJson.BeginArray();
  for (const Observed::Step& step : iSteps) {
    oJson.BeginObject();
    oJson.Field("representation", step.object);
    oJson.Key("result").BeginObject();
    oJson.Field("expected", "S_OK");
    oJson.Field("got", ResultName(step.result));
    oJson.EndObject();
    oJson.EndObject();
  }
  oJson.EndArray();
}

}  // namespace

// Leaves the top-level object open: the caller adds its own sections, and WriteJsonEnd closes it.
// The scenario must have at least one occurrence, because front() on an empty list is undefined.
void WriteJsonHead(const RunInfo& iRun, const Scenario& iScenario, JsonOut& oJson) {
  oJson.BeginObject();
  oJson.Field("format", kResultsFormat);
  oJson.Key("scenario").BeginObject();
  oJson.Field("name", iScenario.name);
  oJson.Field("source", iScenario.source);
  oJson.Field("context", iScenario.occurrences.front().label);
  oJson.EndObject();
  oJson.Field("module", iRun.module);
  oJson.Field("trace", iRun.trace);

  oJson.Key("dictionary").BeginArray();
  for (const qovsim::DictionaryEntry& entry : iRun.dictionary) {
    oJson.BeginObject();
    oJson.Field("kind", entry.kind);
    oJson.Field("name", entry.name);
    oJson.Field("lateType", entry.lateType);
    oJson.Field("interface", entry.interfaceName);
    oJson.Field("framework", entry.framework);
    oJson.EndObject();
  }
  oJson.EndArray();
}

// Dereferences each uuid pointer, so the strings the scenes point to must still be alive here. The
// step number of a scene is not written.
void WriteScenes(const std::vector<SceneShown>& iScenes, JsonOut& oJson) {
  oJson.Key("scenes").BeginArray();
  for (const SceneShown& scene : iScenes) {
    oJson.BeginObject();
    oJson.Field("name", scene.name);
    oJson.Key("shown").BeginArray();
    for (const std::string* uuid : scene.shown) oJson.Value(*uuid);
    oJson.EndArray();
    oJson.Key("hidden").BeginArray();
    for (const std::string* uuid : scene.hidden) oJson.Value(*uuid);
    oJson.EndArray();
    oJson.EndObject();
  }
  oJson.EndArray();
}

// Must come last, after the sections written by the caller: its final EndObject pairs with the
// first BeginObject of WriteJsonHead.
void WriteJsonEnd(const RunEnd& iEnd, JsonOut& oJson) {
  oJson.Key("violations").BeginArray();
  for (const std::string& violation : iEnd.violations) oJson.Value(violation);
  oJson.EndArray();

  oJson.Key("faults").BeginArray();
  for (std::size_t f = 0; f < iEnd.run.faults.size(); ++f) {
    oJson.BeginObject();
    oJson.Field("fault", iEnd.run.faults[f]);
    // The bound is checked first because faultFired may be shorter than the list of faults; a
    // fault without an entry is written as not fired. With two faults and one entry, the second
    // gets false without a read past the end.
    oJson.Field("fired", f < iEnd.faultFired.size() && iEnd.faultFired[f]);
    oJson.EndObject();
  }
  oJson.EndArray();

  oJson.Key("reports").BeginArray();
  for (std::size_t i = 0; i < iEnd.run.reports.size(); ++i) {
    const qovsim::Report& report = iEnd.run.reports[i];
    oJson.BeginObject();
    // The step is asked for by the report's position in run.reports, so reportStep must number the
    // reports in that same order.
    oJson.Field("step", iEnd.reportStep(i));
    oJson.Field("sink", report.abend ? "abend" : "error");
    oJson.Field("kind", report.kind);
    oJson.Field("message", report.message);
    oJson.Field("file", report.file);
    oJson.Field("line", report.line);
    oJson.Field("text", report.raw);
    oJson.EndObject();
  }
  oJson.EndArray();
  // A null pointer leaves the field out altogether, while a pointer to zero still writes it with
  // the value 0. That is how one function serves layouts with and without this field.
  if (iEnd.reportsByDesign != nullptr) oJson.Field("reportsByDesign", *iEnd.reportsByDesign);
  oJson.Key("mismatches").BeginArray();
  for (const std::string& mismatch : iEnd.mismatches) oJson.Value(mismatch);
  oJson.EndArray();

  const Summary& summary = iEnd.summary;
  oJson.Key("summary").BeginObject();
  oJson.Field("representations", summary.representations);
  oJson.Field("sets", summary.sets);
  oJson.Field("annotations", summary.annotations);
  oJson.Field("properties", summary.properties);
  oJson.Field("mismatches", summary.mismatches);
  oJson.Field("failureReports", summary.failureReports);
  oJson.EndObject();
  oJson.EndObject();
}

void WriteTablesHead(const RunInfo& iRun, const Scenario& iScenario, std::ostream& oOut) {
  oOut << "scenario " << Printable(iScenario.name) << " (" << Printable(iScenario.source)
       << "), context " << Printable(iScenario.occurrences.front().label) << "\n";
  oOut << "module " << Printable(iRun.module) << "\n";

  Heading(oOut, "Dictionary entries the module made at load");
  const auto& dictionary = iRun.dictionary;
  // Rows are produced on demand: the callback gets a row index and fills the cells of that row
  // alone. The unnamed flag is left untouched because these entries are listed without an expected
  // value to compare with.
  WriteTable(
      oOut, {"kind", "name", "late type", "interface", "framework"}, dictionary.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
        const qovsim::DictionaryEntry& entry = dictionary[iRow];
        oCells = {entry.kind, entry.name, entry.lateType, entry.interfaceName, entry.framework};
      });
}

void WriteTablesEnd(const RunEnd& iEnd, std::ostream& oOut) {
  // Without faults the whole section is left out, heading included, whereas the JSON document
  // keeps an empty array.
  if (!iEnd.run.faults.empty()) {
    Heading(oOut, "Faults asked for");
    WriteTable(oOut, {"fault", "fired"}, iEnd.run.faults.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const bool fired = iRow < iEnd.faultFired.size() && iEnd.faultFired[iRow];
                 // A fault that was asked for but did not fire marks its row as a mismatch, since
                 // the run then did not exercise what it was meant to.
                 oMismatch = !fired;
                 oCells = {Printable(iEnd.run.faults[iRow]), fired ? "yes" : "never"};
               });
  }

  const auto& reports = iEnd.run.reports;
  // The count covers the whole list, those due by design included; the note after it tells how
  // many of them were expected, and is empty when there are none.
  Heading(oOut, "Failure reports: " + std::to_string(reports.size()) + iEnd.reportsNote);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    std::string text = reports[i].raw;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // A report's own line breaks are kept; any other control character is escaped.
    std::string shown;
    // Splits the text at its line breaks, escapes each piece and joins the pieces again. For
    // "ab\ncd", of size 5, the first pass takes 0 to 2 and the second 3 to 5; from is then 6 and
    // the loop ends. The test is "<=" so that an empty piece at the very end is also handled, and
    // an empty text takes one pass that adds nothing.
    for (std::size_t from = 0; from <= text.size();) {
      // When no line break is left, find returns npos and min turns it into the size. The last
      // piece then runs to the end, and from becomes size + 1, which stops the loop. Without min,
      // end + 1 would wrap to zero and the loop would start over.
      const std::size_t end = std::min(text.find('\n', from), text.size());
      shown += (from == 0 ? "" : "\n") + Printable(text.substr(from, end - from));
      from = end + 1;
    }
    oOut << "  [" << iEnd.reportStep(i) << "] " << shown << "\n";
  }

  Heading(oOut, "Mismatches: " + std::to_string(iEnd.mismatches.size()));
  for (const std::string& mismatch : iEnd.mismatches) oOut << "  " << Printable(mismatch) << "\n";

  oOut << "\n" << ReferencesLine(iEnd.balanced) << "\n";
  // The table of references matters only when something is left over, so a balanced run prints
  // just the line above. The JSON document writes the table field in both cases.
  if (!iEnd.balanced) oOut << iEnd.ledgerTable;
  oOut << ContractLine(iEnd.violations.size()) << "\n";
  oOut << SummaryLine(iEnd.summary) << "\n";
}

std::string ReportsByDesignNote(std::size_t iByDesign) {
  return iByDesign == 0 ? std::string()
                        : " (" + std::to_string(iByDesign) +
                              " due by design: a product child met on an occurrence-way level)";
}

std::string ReferencesLine(bool iBalanced) {
  return std::string("references: ") +
         (iBalanced ? "balanced, every object of the scenario destroyed" : "NOT balanced");
}

std::string ContractLine(std::size_t iViolations) {
  return "contract: " + (iViolations == 0 ? std::string("kept, no violation recorded")
                                          : std::to_string(iViolations) +
                                                " violations (listed under the mismatches)");
}

std::string SummaryLine(const Summary& iSummary) {
  return "summary: " + std::to_string(iSummary.representations) + " representations enumerated, " +
         std::to_string(iSummary.sets) + " sets, " + std::to_string(iSummary.annotations) +
         " annotations, " + std::to_string(iSummary.properties) + " properties captured, " +
         std::to_string(iSummary.mismatches) + " mismatches, " +
         std::to_string(iSummary.failureReports) + " failure reports";
}

// Today's program displays its objects under "A", then under "B", in its sixth section.
std::vector<SceneShown> LegacyScenes(const Results& iResults) {
  std::vector<SceneShown> scenes{{"A", 5, {}, {}}, {"B", 5, {}, {}}};
  for (std::size_t i = 0; i < iResults.objects.size(); ++i) {
    // Sets are skipped, so the scenes list annotations only. The index i still counts all objects,
    // which keeps it valid for shownA and shownB.
    if (iResults.objects[i].IsSet()) continue;
    // Keeps the address of the uuid and makes no copy, which saves memory on large scenarios. The
    // results must therefore outlive the returned scenes.
    const std::string* uuid = &UuidOf(iResults.scenario, iResults.objects[i]);
    // Add decides between shown, hidden and neither, so an annotation can be missing from both
    // lists of one scene and present in the other scene.
    scenes[0].Add(iResults.observed.shownA[i], uuid);
    scenes[1].Add(iResults.observed.shownB[i], uuid);
  }
  return scenes;
}

namespace {

// Gathers references into the results, and the callback captures them by reference too. The
// returned value is therefore usable only while iResults lives; both callers pass it straight to a
// writer and do not keep it. The members must stay in the order RunEnd declares them, as they are
// initialized by position.
RunEnd LegacyEnd(const Results& iResults) {
  return {iResults.run,
          iResults.observed.faultFired,
          ReportsByDesignNote(iResults.expected.reportsByDesign),
          [&iResults](std::size_t iReport) { return std::string(iResults.reportSteps[iReport]); },
          &iResults.expected.reportsByDesign,
          iResults.mismatches,
          iResults.observed.balanced,
          iResults.observed.ledgerTable,
          iResults.observed.violations,
          iResults.summary};
}

}  // namespace

// Writes the sections in a fixed order between the head and the end. The lists in expected and
// observed that describe objects run parallel to iResults.objects, so one index i selects the same
// object in all of them.
void WriteJson(const Results& iResults, std::ostream& oOut) {
  const Scenario& scenario = iResults.scenario;
  const Expected& expected = iResults.expected;
  const Observed& observed = iResults.observed;
  JsonOut json(oOut);
  WriteJsonHead(iResults.run, scenario, json);

  json.Key("enumeration").BeginArray();
  // The rows pair the two enumerations by position. A side that gives a null pointer for a row is
  // written as a JSON null, so a missing or an extra representation stays visible in its place.
  for (std::size_t i = 0; i < iResults.EnumerationRows(); ++i) {
    json.BeginObject();
    const std::string* due = iResults.DueAt(i);
    const std::string* given = iResults.GivenAt(i);
    if (due != nullptr)
      json.Field("expected", *due);
    else
      json.NullField("expected");
    if (given != nullptr)
      json.Field("got", *given);
    else
      json.NullField("got");
    json.EndObject();
  }
  json.EndArray();

  json.Key("capture").BeginObject();
  json.Key("A");
  StepsJson(json, observed.captureA);
  json.Key("B");
  StepsJson(json, observed.captureB);
  json.EndObject();

  json.Key("changes").BeginArray();
  for (std::size_t c = 0; c < scenario.changes.size(); ++c) {
    json.BeginObject();
    json.Field("change", ChangeName(scenario.changes[c].kind));
    json.Field("uuid", scenario.changes[c].uuid);
    // changeTargets runs parallel to the scenario's changes and holds indexes into objects. If
    // changeTargets[2] is 7, the third change is written with the alias of objects[7].
    AliasField(json, "alias", NamedOf(scenario, iResults.objects[iResults.changeTargets[c]]));
    json.EndObject();
  }
  json.EndArray();

  json.Key("objects").BeginArray();
  for (std::size_t i = 0; i < iResults.objects.size(); ++i) {
    const ObjectId& id = iResults.objects[i];
    const Named& named = NamedOf(scenario, id);
    json.BeginObject();
    json.Field("representation", scenario.representations[id.rep].name);
    AliasField(json, "set", SetOf(scenario, id));
    AliasField(json, "alias", named);
    json.Field("uuid", named.uuid);
    json.Field("kind", id.IsSet() ? "set" : "annotation");
    // A set belongs to no list, so the field is null and its listing letter is not asked for. The
    // field itself is always present, which gives all objects the same shape.
    if (id.IsSet())
      json.NullField("list");
    else
      json.Field("list", std::string(1, ListName(id.list)));
    PairOfInt(json, "codeA", expected.codeA[i], observed.codeA[i]);
    PairOfInt(json, "codeB", expected.codeB[i], observed.codeB[i]);
    PairOfShown(json, "shownA", expected.shownA[i], observed.shownA[i]);
    PairOfShown(json, "shownB", expected.shownB[i], observed.shownB[i]);
    json.EndObject();
  }
  json.EndArray();

  json.Key("unexpectedProperties").BeginArray();
  // These are recorded properties that match no object of their representation. They have no
  // expected side, so a single code is written and not a pair, and a correct run leaves the array
  // empty.
  for (const Observed::Stray& stray : observed.strays) {
    json.BeginObject();
    json.Field("scene", std::string(1, stray.scene));
    json.Field("representation", scenario.representations[stray.rep].name);
    json.Field("property", stray.property);
    json.Field("code", static_cast<int>(stray.code));
    json.EndObject();
  }
  json.EndArray();

  json.Key("apply").BeginObject();
  json.Key("results");
  StepsJson(json, observed.apply);
  json.Key("sets").BeginArray();
  for (std::size_t i = 0; i < iResults.objects.size(); ++i) {
    const ObjectId& id = iResults.objects[i];
    // Only sets carry the enable and visu flags. The loop still runs over all objects because
    // enableAfter and visuAfter are indexed by object and not by set.
    if (!id.IsSet()) continue;
    const Set& set = SetOf(scenario, id);
    json.BeginObject();
    json.Field("representation", scenario.representations[id.rep].name);
    AliasField(json, "set", set);
    json.Field("uuid", set.uuid);
    PairOfInt(json, "enable", expected.enableAfter[i], observed.enableAfter[i]);
    PairOfInt(json, "visu", expected.visuAfter[i], observed.visuAfter[i]);
    json.EndObject();
  }
  json.EndArray();
  json.Key("notifications").BeginArray();
  {
    // Collects the owners from both sides, so that an owner known to one side only still gets a
    // row. If P is expected once and seen once, and Q is seen twice but not expected, the rows are
    // P with 1 and 1, and Q with 0 and 2.
    std::vector<std::string> owners;
    for (const auto& entry : expected.notifications) owners.push_back(entry.first);
    for (const auto& entry : observed.notifications) owners.push_back(entry.first);
    // unique removes only neighbours that are equal, so the names must be sorted first. Sorting
    // also gives the output an order that does not depend on how either container keeps its
    // entries.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    for (const std::string& owner : owners) {
      auto want = expected.notifications.find(owner);
      auto got = observed.notifications.find(owner);
      json.BeginObject();
      json.Field("owner", owner);
      // An owner absent from one side counts as zero there. The end test must come before the
      // access to second, because find may have failed on either side.
      PairOfInt(json, "count", want != expected.notifications.end() ? want->second : 0,
                got != observed.notifications.end() ? got->second : 0);
      json.EndObject();
    }
  }
  json.EndArray();
  json.EndObject();

  WriteScenes(LegacyScenes(iResults), json);

  json.Key("references").BeginObject();
  json.Field("balanced", observed.balanced);
  json.Field("table", observed.ledgerTable);
  json.EndObject();

  WriteJsonEnd(LegacyEnd(iResults), json);
  oOut << "\n";
}

// Prints the same results as WriteJson, one table per step. A change to what is compared has to be
// made in both functions, or the two outputs will disagree.
void WriteTables(const Results& iResults, std::ostream& oOut) {
  const Scenario& scenario = iResults.scenario;
  const Expected& expected = iResults.expected;
  const Observed& observed = iResults.observed;
  const std::vector<ObjectId>& objects = iResults.objects;
  WriteTablesHead(iResults.run, scenario, oOut);

  Heading(oOut, "1. Enumeration of the context (QOV_KOR_DMU_SLIDE on)");
  WriteTable(oOut, {"#", "representation"}, iResults.EnumerationRows(),
             [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
               const std::string* due = iResults.DueAt(iRow);
               const std::string* given = iResults.GivenAt(iRow);
               // A missing side becomes "-" here, so that Cell compares and prints two plain
               // strings and needs no case for null.
               const std::string dueText = due != nullptr ? Printable(*due) : "-";
               const std::string givenText = given != nullptr ? Printable(*given) : "-";
               oCells.push_back(std::to_string(iRow + 1));
               oCells.push_back(Cell(
                   dueText, givenText, [](const std::string& iText) { return iText; }, oMismatch));
             });

  Heading(oOut, "2. Capture of scene \"A\" through each representation's grabber");
  WriteSteps(oOut, observed.captureA, "Grab");

  Heading(oOut, "3. Changes");
  WriteTable(
      oOut, {"change", "uuid", "alias"}, scenario.changes.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool&) {
        const Change& change = scenario.changes[iRow];
        oCells.push_back(ChangeName(change.kind));
        oCells.push_back(Printable(change.uuid));
        oCells.push_back(AliasCell(NamedOf(scenario, objects[iResults.changeTargets[iRow]])));
      });

  Heading(oOut, "4. Capture of scene \"B\"");
  WriteSteps(oOut, observed.captureB, "Grab");

  Heading(oOut, "   Codes recorded (1 disabled, 2 shown, 3 hidden, - none)");
  // The objects fill the first rows and the stray properties follow them. With 8 objects and 3
  // strays there are 11 rows, and row index 9 shows strays[1].
  WriteTable(
      oOut, {"representation", "set", "alias", "list", "uuid", "code in A", "code in B"},
      objects.size() + observed.strays.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
        if (iRow >= objects.size()) {
          const Observed::Stray& stray = observed.strays[iRow - objects.size()];
          const std::string code = std::to_string(stray.code) + " (expected none)";
          // The uuid column holds the property's own name, as there is no object to take a uuid
          // from. The code goes in the column of the scene it was found in, and the other column
          // stays blank.
          oCells = {Printable(scenario.representations[stray.rep].name),
                    "?",
                    "?",
                    "?",
                    Printable(stray.property),
                    stray.scene == 'A' ? code : "",
                    stray.scene == 'B' ? code : ""};
          // Set by hand because no expected code exists to compare with: a stray is a mismatch by
          // being there. The return keeps the row index from being used on objects, where it would
          // be out of range.
          oMismatch = true;
          return;
        }
        const ObjectId& id = objects[iRow];
        const Named& named = NamedOf(scenario, id);
        oCells.push_back(Printable(scenario.representations[id.rep].name));
        oCells.push_back(AliasCell(SetOf(scenario, id)));
        oCells.push_back(AliasCell(named));
        oCells.push_back(ListCell(id));
        oCells.push_back(Printable(named.uuid));
        // Both calls share the single flag of the row, so this relies on Cell raising it on a
        // difference and leaving it alone otherwise.
        oCells.push_back(Cell<int>(expected.codeA[iRow], observed.codeA[iRow], Code, oMismatch));
        oCells.push_back(Cell<int>(expected.codeB[iRow], observed.codeB[iRow], Code, oMismatch));
      });

  Heading(oOut, "5. Apply of scene \"A\" through each representation's updater");
  WriteSteps(oOut, observed.apply, "Update");
  Heading(oOut, "   Set flags after the apply");
  {
    // Maps a table row to an object index, since WriteTable needs the number of rows beforehand.
    // For the objects set, annotation, annotation, set the list is 0 and 3, so row 1 reads
    // enableAfter[3] and not enableAfter[1].
    std::vector<std::size_t> sets;
    for (std::size_t i = 0; i < objects.size(); ++i)
      if (objects[i].IsSet()) sets.push_back(i);
    auto number = [](int iValue) { return std::to_string(iValue); };
    WriteTable(oOut, {"representation", "set", "uuid", "enable", "visu"}, sets.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 const std::size_t i = sets[iRow];
                 const Set& set = SetOf(scenario, objects[i]);
                 oCells.push_back(Printable(scenario.representations[objects[i].rep].name));
                 oCells.push_back(AliasCell(set));
                 oCells.push_back(Printable(set.uuid));
                 oCells.push_back(Cell<int>(expected.enableAfter[i], observed.enableAfter[i],
                                            number, oMismatch));
                 oCells.push_back(
                     Cell<int>(expected.visuAfter[i], observed.visuAfter[i], number, oMismatch));
               });
  }
  Heading(oOut, "   Notifications sent to the sets' owners");
  {
    // Built by the same union as in WriteJson, so that both outputs have the same owners in the
    // same order.
    std::vector<std::string> owners;
    for (const auto& entry : expected.notifications) owners.push_back(entry.first);
    for (const auto& entry : observed.notifications) owners.push_back(entry.first);
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    auto number = [](int iValue) { return std::to_string(iValue); };
    WriteTable(oOut, {"owner", "notifications"}, owners.size(),
               [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
                 auto want = expected.notifications.find(owners[iRow]);
                 auto got = observed.notifications.find(owners[iRow]);
                 oCells.push_back(Printable(owners[iRow]));
                 oCells.push_back(Cell<int>(want != expected.notifications.end() ? want->second : 0,
                                            got != observed.notifications.end() ? got->second : 0,
                                            number, oMismatch));
               });
  }

  Heading(oOut, "6. Show attribute the display filter gives (0 shows, 1 hides)");
  WriteTable(
      oOut, {"representation", "set", "alias", "list", "under A", "under B"}, objects.size(),
      [&](std::size_t iRow, std::vector<std::string>& oCells, bool& oMismatch) {
        const ObjectId& id = objects[iRow];
        oCells.push_back(Printable(scenario.representations[id.rep].name));
        oCells.push_back(AliasCell(SetOf(scenario, id)));
        oCells.push_back(AliasCell(NamedOf(scenario, id)));
        oCells.push_back(ListCell(id));
        oCells.push_back(Cell(expected.shownA[iRow], observed.shownA[iRow], ShownCell, oMismatch));
        oCells.push_back(Cell(expected.shownB[iRow], observed.shownB[iRow], ShownCell, oMismatch));
      });

  // The RunEnd is a temporary that lives until this call returns, which is long enough because
  // WriteTablesEnd keeps nothing of it.
  WriteTablesEnd(LegacyEnd(iResults), oOut);
}

}  // namespace qovscene
