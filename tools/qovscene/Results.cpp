// Comparing what the module produced with what the scenario makes due.
#include "Results.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace qovscene {

namespace {

// Collects the mismatches while the document is written.
class Checks {
 public:
  // {"expected": ..., "got": ...}; a difference is a mismatch, described by its step and its
  // subject.
  Json Pair(const std::string& iStep, const std::string& iSubject, const Json& iExpected,
            const Json& iGot) {
    if (iExpected != iGot)
      Add(iStep + ": " + iSubject + ": expected " + Text(iExpected) + ", got " + Text(iGot));
    Json pair = Json::object();
    pair["expected"] = iExpected;
    pair["got"] = iGot;
    return pair;
  }
  void Add(const std::string& iText) { m_Mismatches.push_back(iText); }
  const std::vector<std::string>& All() const { return m_Mismatches; }

 private:
  static std::string Text(const Json& iValue) {
    if (iValue.is_null()) return "nothing";
    return iValue.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  std::vector<std::string> m_Mismatches;
};

Json Name(const std::vector<std::string>& iNames, std::size_t iIndex) {
  return iIndex < iNames.size() ? Json(iNames[iIndex]) : Json();
}

Json StepResults(Checks& ioChecks, const std::string& iStep,
                 const std::vector<Observed::Step>& iSteps, const char* iCall) {
  Json rows = Json::array();
  for (const Observed::Step& step : iSteps) {
    Json row = Json::object();
    row["representation"] = step.object;
    row["result"] = ioChecks.Pair(iStep, std::string(iCall) + " of " + step.object,
                                  ResultName(S_OK), ResultName(step.result));
    rows.push_back(row);
  }
  return rows;
}

Json ShownJson(HRESULT iResult, bool iHasShow, int iShow) {
  Json shown = Json::object();
  shown["result"] = ResultName(iResult);
  shown["show"] = iHasShow ? Json(iShow) : Json();
  return shown;
}

int CodeIn(const Observed::Record& iRecord, const std::string& iUuid) {
  auto found = iRecord.codes.find(iUuid);
  return found != iRecord.codes.end() ? found->second : 0;
}

const char* ChangeName(ChangeKind iKind) {
  switch (iKind) {
    case ChangeKind::Hide:
      return "hide";
    case ChangeKind::Show:
      return "show";
    case ChangeKind::Disable:
      return "disable";
    case ChangeKind::Enable:
      return "enable";
  }
  return "?";
}

}  // namespace

std::string ResultName(HRESULT iResult) {
  switch (iResult) {
    case S_OK:
      return "S_OK";
    case E_FAIL:
      return "E_FAIL";
    case E_UNEXPECTED:
      return "E_UNEXPECTED";
    case E_NOINTERFACE:
      return "E_NOINTERFACE";
    case E_OUTOFMEMORY:
      return "E_OUTOFMEMORY";
    default:
      break;
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(iResult));
  return text;
}

Json BuildResults(const RunInfo& iRun, const Scenario& iScenario,
                  const std::vector<ObjectId>& iObjects, const Expected& iExpected,
                  const Observed& iObserved) {
  Checks checks;
  Json document = Json::object();

  Json scenario = Json::object();
  scenario["name"] = iScenario.name;
  scenario["source"] = iScenario.source;
  scenario["context"] = iScenario.occurrences.front().label;
  document["scenario"] = scenario;
  document["module"] = iRun.module;
  document["trace"] = iRun.trace;

  Json dictionary = Json::array();
  for (const qovsim::DictionaryEntry& entry : iRun.dictionary) {
    Json row = Json::object();
    row["kind"] = entry.kind;
    row["name"] = entry.name;
    row["lateType"] = entry.lateType;
    row["interface"] = entry.interfaceName;
    row["framework"] = entry.framework;
    dictionary.push_back(row);
  }
  document["dictionary"] = dictionary;

  // Enumeration, position by position.
  std::vector<std::string> expectedNames;
  for (std::size_t rep : iExpected.enumeration)
    expectedNames.push_back(iScenario.representations[rep].name);
  std::vector<std::string> gotNames;
  for (std::size_t i = 0; i < iObserved.enumerated.size(); ++i)
    gotNames.push_back(iObserved.enumerated[i] >= 0
                           ? iScenario.representations[iObserved.enumerated[i]].name
                           : iObserved.enumeratedLabels[i]);
  Json enumeration = Json::array();
  for (std::size_t i = 0; i < std::max(expectedNames.size(), gotNames.size()); ++i) {
    Json row = checks.Pair("enumeration", "position " + std::to_string(i + 1),
                           Name(expectedNames, i), Name(gotNames, i));
    enumeration.push_back(row);
  }
  document["enumeration"] = enumeration;

  Json capture = Json::object();
  capture["A"] = StepResults(checks, "capture A", iObserved.captureA, "Grab");
  capture["B"] = StepResults(checks, "capture B", iObserved.captureB, "Grab");
  document["capture"] = capture;

  Json changes = Json::array();
  for (const Change& change : iScenario.changes) {
    Json row = Json::object();
    row["change"] = ChangeName(change.kind);
    row["uuid"] = change.uuid;
    for (const ObjectId& id : iObjects)
      if (UuidOf(iScenario, id) == change.uuid) row["alias"] = AliasOf(iScenario, id);
    changes.push_back(row);
  }
  document["changes"] = changes;

  // Every annotation object: its codes in both scenes and the show attribute given.
  Json objects = Json::array();
  for (std::size_t i = 0; i < iObjects.size(); ++i) {
    const ObjectId& id = iObjects[i];
    const Representation& rep = iScenario.representations[id.rep];
    const std::string& uuid = UuidOf(iScenario, id);
    const std::string subject = rep.name + " / " + AliasOf(iScenario, id) + " (" + uuid + ")";
    Json row = Json::object();
    row["representation"] = rep.name;
    row["set"] = SetOf(iScenario, id).alias;
    row["alias"] = AliasOf(iScenario, id);
    row["uuid"] = uuid;
    row["kind"] = id.IsSet() ? "set" : "annotation";
    row["list"] = id.IsSet() ? Json() : Json(std::string(1, ListName(id.list)));
    row["codeA"] = checks.Pair("code in A", subject, iExpected.codeA[i],
                               CodeIn(iObserved.recordsA[id.rep], uuid));
    row["codeB"] = checks.Pair("code in B", subject, iExpected.codeB[i],
                               CodeIn(iObserved.recordsB[id.rep], uuid));
    const auto& wantA = iExpected.shownA[i];
    const auto& wantB = iExpected.shownB[i];
    const auto& gotA = iObserved.shownA[i];
    const auto& gotB = iObserved.shownB[i];
    row["shownA"] =
        checks.Pair("attribute under A", subject, ShownJson(wantA.result, true, wantA.show),
                    ShownJson(gotA.result, gotA.hasShow, gotA.show));
    row["shownB"] =
        checks.Pair("attribute under B", subject, ShownJson(wantB.result, true, wantB.show),
                    ShownJson(gotB.result, gotB.hasShow, gotB.show));
    objects.push_back(row);
  }
  document["objects"] = objects;

  // Properties recorded for no object of the representation.
  Json unexpected = Json::array();
  std::size_t properties = 0;
  for (std::size_t r = 0; r < iScenario.representations.size(); ++r) {
    std::set<std::string> due;
    if (iExpected.enumerated[r])
      for (const ObjectId& id : iObjects)
        if (id.rep == r) due.insert(UuidOf(iScenario, id));
    const std::pair<const char*, const Observed::Record*> scenes[] = {
        {"A", &iObserved.recordsA[r]}, {"B", &iObserved.recordsB[r]}};
    for (const auto& scene : scenes) {
      properties += scene.second->codes.size();
      for (const auto& property : scene.second->codes) {
        if (due.count(property.first) != 0) continue;
        Json row = Json::object();
        row["scene"] = scene.first;
        row["representation"] = iScenario.representations[r].name;
        row["property"] = property.first;
        row["code"] = property.second;
        unexpected.push_back(row);
        checks.Add(std::string("code in ") + scene.first + ": " +
                   iScenario.representations[r].name + ": property " + property.first +
                   " recorded for no object of the representation");
      }
    }
  }
  document["unexpectedProperties"] = unexpected;

  Json apply = Json::object();
  apply["results"] = StepResults(checks, "apply A", iObserved.apply, "Update");
  Json sets = Json::array();
  for (std::size_t i = 0; i < iObjects.size(); ++i) {
    const ObjectId& id = iObjects[i];
    if (!id.IsSet()) continue;
    const Representation& rep = iScenario.representations[id.rep];
    const Set& set = rep.sets[id.set];
    const std::string subject = rep.name + " / " + set.alias + " (" + set.uuid + ")";
    Json row = Json::object();
    row["representation"] = rep.name;
    row["set"] = set.alias;
    row["uuid"] = set.uuid;
    row["enable"] = checks.Pair("set flags after apply A", subject + " enable",
                                iExpected.enableAfter[i], iObserved.enableAfter[i]);
    row["visu"] = checks.Pair("set flags after apply A", subject + " visu", iExpected.visuAfter[i],
                              iObserved.visuAfter[i]);
    sets.push_back(row);
  }
  apply["sets"] = sets;
  std::set<std::string> owners;
  for (const auto& entry : iExpected.notifications) owners.insert(entry.first);
  for (const auto& entry : iObserved.notifications) owners.insert(entry.first);
  Json notifications = Json::array();
  for (const std::string& owner : owners) {
    auto want = iExpected.notifications.find(owner);
    auto got = iObserved.notifications.find(owner);
    Json row = Json::object();
    row["owner"] = owner;
    row["count"] = checks.Pair("notifications after apply A", owner,
                               want != iExpected.notifications.end() ? want->second : 0,
                               got != iObserved.notifications.end() ? got->second : 0);
    notifications.push_back(row);
  }
  apply["notifications"] = notifications;
  document["apply"] = apply;

  Json references = Json::object();
  references["balanced"] = iObserved.balanced;
  references["table"] = iObserved.ledgerTable;
  document["references"] = references;
  if (!iObserved.balanced)
    checks.Add("references: objects of the scenario still referenced or over-released");

  Json reports = Json::array();
  for (std::size_t i = 0; i < iRun.reports.size(); ++i) {
    const qovsim::Report& report = iRun.reports[i];
    std::string step = "load";
    for (const Observed::Mark& mark : iObserved.marks)
      if (mark.firstReport <= i) step = mark.step;
    Json row = Json::object();
    row["step"] = step;
    row["sink"] = report.abend ? "abend" : "error";
    row["kind"] = report.kind;
    row["message"] = report.message;
    row["file"] = report.file;
    row["line"] = report.line;
    row["text"] = report.raw;
    reports.push_back(row);
  }
  document["reports"] = reports;
  document["reportsByDesign"] = iExpected.reportsByDesign;
  document["mismatches"] = checks.All();

  Json summary = Json::object();
  summary["representations"] = iObserved.enumerated.size();
  summary["sets"] = CountSets(iScenario);
  summary["annotations"] = CountAnnotations(iScenario);
  summary["properties"] = properties;
  summary["mismatches"] = checks.All().size();
  summary["failureReports"] = iRun.reports.size();
  document["summary"] = summary;
  return document;
}

}  // namespace qovscene
