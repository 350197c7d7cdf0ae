// Every host call an entry point makes, made to fail in turn, and every outcome pinned.
//
// The entry points are the toolbox's public operations, the feature test, the grabber, the
// updater and the enumerator as the host reaches them, one private lookup, and every operation
// called with each argument it checks left empty. For each, a rich scenario is played once
// unfaulted (in three modes: tracing off, tracing on, development stage on, where reports go
// to the abend sink and standard output) to list the host calls it makes. Then, for each call
// k of that list and each fault kind, the scenario is built anew and played with call k faulted.
// And for each such run, each call that ran only because of that fault (an error path) is
// faulted in turn as well: second faults.
//
// Every run must end without an exception, with the fault fired, the ledger balanced and no
// contract violation. What it gave is written as one line: the results, what it left in the
// scene, how many host calls it made and trace lines it wrote, what reached standard output,
// and the exact failure reports in order. The lines are compared with the table kept under
// tests/faults/, one file per entry point; any difference fails the test and is printed, line by
// line. When the module changes on purpose, the table is written anew and the change reviewed in
// its diff:
//
//   QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults
//
// The table's own header says how a line reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "QOVSimFramework.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "QOVToolboxProbe.h"
#include "faults/QOVFaultKinds.h"

#ifndef QOV_FAULTS_TABLE_DIR
#error "QOV_FAULTS_TABLE_DIR names the folder of the pinned table"
#endif

namespace {

using qovsim::Fault;

using qovtest::FaultKind;
using qovtest::kFaultKinds;
using qovtest::ResultText;

// ---------------------------------------------------------------------------------------------
// Modes every entry point is swept in.
// ---------------------------------------------------------------------------------------------
struct Mode {
  const char* name;
  bool traces;
  int stage;  // the development stage: reports then go to the abend sink and standard output
};

const Mode kModes[] = {{"off", false, 0}, {"traces", true, 0}, {"stage", false, 1}};

// ---------------------------------------------------------------------------------------------
// The scenario
// ---------------------------------------------------------------------------------------------
// The objects of the rich scenario that entry points are called on, and those whose state a
// run may change.
struct Rich {
  qovsim::Occurrence* context = nullptr;
  qovsim::RepRef* instanceWayRep = nullptr;    // its set found at its representation instance
  qovsim::RepRef* occurrenceWayRep = nullptr;  // cannot list instances: found at occurrences
  qovsim::RepRef* loadedRep = nullptr;         // discovery finds nothing: its set is loaded
  qovsim::LightSet* firstSet = nullptr;
  qovsim::Annotation* hidden = nullptr;           // in a set owned by a representation reference
  qovsim::Annotation* instanceOwned = nullptr;    // in a set owned by a representation instance
  qovsim::Annotation* occurrenceOwned = nullptr;  // in a set owned by an occurrence
  qovsim::SceneState* state = nullptr;
  qovsim::SceneState* emptyState = nullptr;  // holds no overload
  qovsim::SceneState* oddState = nullptr;    // holds records a capture never writes
  qovsim::Annotation* firstNote = nullptr;
  qovsim::Occurrence* smallContext = nullptr;  // one representation with one set below it
  std::vector<qovsim::RepRef*> reps;
  std::vector<qovsim::LightSet*> sets;
  qovsim::World* world = nullptr;
};

// A product with two levels, both navigation ways, several sets, members in all four lists, a
// hidden annotation, a disabled set, a set that must be loaded, and sets owned by a
// representation reference, a representation instance and an occurrence; a scene state
// holding records for them.
Rich BuildRich(qovsim::World& ioWorld) {
  Rich rich;
  rich.world = &ioWorld;
  qovsim::Product& root = ioWorld.AddProduct("Root");
  qovsim::Product& sub = ioWorld.AddProduct("Sub");
  qovsim::Product& viaOccurrences = ioWorld.AddProduct("ViaOccurrences");
  viaOccurrences.occurrenceWay = true;
  ioWorld.Instantiate(root, sub, "Sub.1");
  ioWorld.Instantiate(root, sub, "Sub.2");
  ioWorld.Instantiate(root, viaOccurrences, "ViaOccurrences.1");

  qovsim::RepRef& rep1 = ioWorld.AddRep("Rep1");
  qovsim::RepInstance& rep1Inst = ioWorld.Aggregate(root, rep1, "Rep1.1");
  qovsim::RepRef& rep2 = ioWorld.AddRep("Rep2");
  qovsim::RepInstance& rep2Inst = ioWorld.Aggregate(sub, rep2, "Rep2.1");
  qovsim::RepRef& rep3 = ioWorld.AddRep("Rep3");
  rep3.listsInstances = false;
  qovsim::RepRef& rep4 = ioWorld.AddRep("Rep4");
  qovsim::RepInstance& rep4Inst = ioWorld.Aggregate(root, rep4, "Rep4.1");
  qovsim::RepRef& noSets = ioWorld.AddRep("NoSets");
  ioWorld.Aggregate(sub, noSets, "NoSets.1");

  rich.context = &ioWorld.BuildOccurrences(root);
  // ViaOccurrences is reached the occurrence way: its occurrence's only child stands for Rep3.
  for (qovsim::Occurrence* occurrence : ioWorld.OccurrencesOf(&viaOccurrences))
    ioWorld.AddOccurrence(occurrence, rep3, occurrence->Label() + "/Rep3.1");

  qovsim::LightSet& set1 = ioWorld.AddSet("Set1", "uuid-set1");
  set1.owner = &rep1;
  ioWorld.StoreSet(set1, rep1Inst);
  rich.firstNote = &ioWorld.AddAnnotation(set1, 'A', "Note1", "uuid-note1");
  rich.hidden = &ioWorld.AddAnnotation(set1, 'B', "Note2", "uuid-note2", QOVShowAttributNoShow);
  ioWorld.AddAnnotation(set1, 'C', "Note3", "uuid-note3");
  ioWorld.AddAnnotation(set1, 'D', "Note4", "uuid-note4");

  qovsim::LightSet& set2 = ioWorld.AddSet("Set2", "uuid-set2");
  set2.owner = &rep2Inst;
  set2.enable = 0;
  ioWorld.StoreSet(set2, rep2Inst);
  rich.instanceOwned = &ioWorld.AddAnnotation(set2, 'A', "Note5", "uuid-note5");

  qovsim::LightSet& set3 = ioWorld.AddSet("Set3", "uuid-set3");
  const std::vector<qovsim::Occurrence*> rep3Occurrences = ioWorld.OccurrencesOf(&rep3);
  set3.owner = rep3Occurrences.front();
  for (qovsim::Occurrence* occurrence : rep3Occurrences) ioWorld.StoreSet(set3, *occurrence);
  rich.occurrenceOwned = &ioWorld.AddAnnotation(set3, 'C', "Note6", "uuid-note6");

  qovsim::LightSet& set4 = ioWorld.AddSet("Set4", "uuid-set4");
  set4.owner = &rep4;
  rep4Inst.loadableSet = &set4;
  ioWorld.AddAnnotation(set4, 'D', "Note7", "uuid-note7");

  rich.state = &ioWorld.AddState("SceneA");
  ioWorld.SetCurrentState(rich.state);
  qovsim::Overload& overload1 = rich.state->OverloadFor(rep1);
  overload1.Put("uuid-set1", QOVTPSUSMVisShown);
  overload1.Put("uuid-note1", QOVTPSUSMVisShown);
  overload1.Put("uuid-note2", QOVTPSUSMVisHidden);
  qovsim::Overload& overload2 = rich.state->OverloadFor(rep2);
  overload2.Put("uuid-set2", QOVTPSUSMVisDisabled);
  overload2.Put("uuid-note5", QOVTPSUSMVisShown);
  qovsim::Overload& overload3 = rich.state->OverloadFor(rep3);
  overload3.Put("uuid-set3", QOVTPSUSMVisHidden);
  overload3.Put("uuid-note6", QOVTPSUSMVisHidden);
  rich.state->OverloadFor(rep4).Put("uuid-set4", QOVTPSUSMVisDisabled);
  rich.emptyState = &ioWorld.AddState("SceneB");
  // Records as another writer might leave them: two names, an empty name, two values, code 0.
  rich.oddState = &ioWorld.AddState("SceneC");
  qovsim::Overload& odd1 = rich.oddState->OverloadFor(rep1);
  odd1.Put("uuid-note1", QOVTPSUSMVisShown).namesNumber = 2;
  qovsim::Property& unnamed = odd1.Put("uuid-note2", QOVTPSUSMVisShown);
  unnamed.names.RemoveAll();
  unnamed.names.Append(QOVUnicodeString(""));
  rich.oddState->OverloadFor(rep2)
      .Put("uuid-note5", QOVTPSUSMVisShown)
      .PutCode(QOVTPSUSMVisShown, 2);
  rich.oddState->OverloadFor(rep3).Put("uuid-note6", QOVTPSUSMVisNone);

  qovsim::Product& small = ioWorld.AddProduct("Small");
  qovsim::RepRef& smallRep = ioWorld.AddRep("SmallRep");
  qovsim::LightSet& smallSet = ioWorld.AddSet("SmallSet", "uuid-small");
  smallSet.owner = &smallRep;
  ioWorld.StoreSet(smallSet, ioWorld.Aggregate(small, smallRep, "SmallRep.1"));
  rich.smallContext = &ioWorld.BuildOccurrences(small);

  rich.instanceWayRep = &rep1;
  rich.occurrenceWayRep = &rep3;
  rich.loadedRep = &rep4;
  rich.firstSet = &set1;
  rich.reps = {&rep1, &rep2, &rep3, &rep4, &noSets};
  rich.sets = {&set1, &set2, &set3, &set4};
  return rich;
}

// What the scene holds after a run: every overload's records (an overload of the empty state
// as "ov B:"), every set's two flags, every notification, as sorted "key=value" items.
std::vector<std::string> SceneOf(const Rich& iRich) {
  std::vector<std::string> items;
  for (qovsim::RepRef* rep : iRich.reps) {
    if (iRich.emptyState->Find(rep) != nullptr) items.push_back("ov B:" + rep->Label());
    const qovsim::Overload* overload = iRich.state->Find(rep);
    if (overload == nullptr) continue;
    items.push_back("ov " + rep->Label() + "=" + std::to_string(overload->PropertyCount()));
    for (const auto& record : overload->Codes()) {
      std::string item =
          "rec " + rep->Label() + "/" + record.first + "=" + std::to_string(record.second);
      const qovsim::Property* property = overload->Find(record.first);
      const bool plain = property->names.Size() == 1 && property->namesNumber == 1 &&
                         property->valueNumber == 1 &&
                         std::string(property->names[1].ConvertToChar()) == record.first;
      if (!plain)
        item += "(names " + std::to_string(property->names.Size()) + "/" +
                std::to_string(property->namesNumber) + " values " +
                std::to_string(property->valueNumber) + ")";
      items.push_back(item);
    }
  }
  for (qovsim::LightSet* set : iRich.sets)
    items.push_back("flags " + set->Label() + "=" + std::to_string(set->enable) +
                    std::to_string(set->visu));
  const std::vector<qovsim::Notification>& notes = iRich.world->Notifications();
  for (std::size_t i = 0; i < notes.size(); ++i)
    items.push_back("note" + std::to_string(i + 1) + "=" + notes[i].target + ">" + notes[i].object +
                    (notes[i].idIsBaseUnknown ? "" : " other id") + " " +
                    std::to_string(notes[i].flag));
  std::sort(items.begin(), items.end());
  return items;
}

// ---------------------------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------------------------
// What one play of an entry point gave: its results, in call order, and what it handed out.
struct Given {
  std::vector<std::string> results;
  std::vector<std::string> outputs;
};

std::string Label(QOVBaseUnknown* iObject) { return qovsim::LabelOf(iObject); }

std::string ShowText(const QOVVisPropertiesValues& iValues) {
  return iValues.HasShow() ? std::to_string(static_cast<int>(iValues.PeekShow())) : "unset";
}

// Calls an extension of an object through the interface its late type gives; "none" when the
// object gives no such interface.
void ViaInterface(QOVBaseUnknown* iObject, const IID& iIID, Given& oGiven,
                  const std::function<void(void*)>& iCalls) {
  void* found = nullptr;
  if (FAILED(iObject->QueryInterface(iIID, &found)) || found == nullptr) {
    oGiven.results.push_back("none");
    return;
  }
  iCalls(found);
  static_cast<QOVBaseUnknown*>(found)->Release();
}

struct EntryPoint {
  std::string name;
  std::function<void(Rich&, Given&)> play;
};

// The display filter's query on objects whose sets are owned by a representation reference,
// a representation instance and an occurrence, on a set, under a state without overloads, and
// under a state whose records are malformed.
void PlayShowQuery(Rich& iRich, Given& oGiven) {
  const std::pair<qovsim::LightObjectNode*, qovsim::SceneState*> calls[] = {
      {iRich.hidden, iRich.state},
      {iRich.firstSet, iRich.state},
      {iRich.instanceOwned, iRich.state},
      {iRich.occurrenceOwned, iRich.state},
      {iRich.hidden, iRich.emptyState},
      {iRich.firstNote, iRich.oddState},
      {iRich.hidden, iRich.oddState},
      {iRich.instanceOwned, iRich.oddState},
      {iRich.occurrenceOwned, iRich.oddState}};
  for (const auto& call : calls) {
    QOVBaseUnknown_var object(call.first->RootObject());
    QOVBaseUnknown_var state(call.second->RootObject());
    QOVVisPropertiesValues values;
    oGiven.results.push_back(ResultText(
        QOVTPSUSMToolbox::GetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0)));
    oGiven.outputs.push_back(call.first->Label() + " " + ShowText(values));
  }
}

// The display filter's change, as its query above, with a new show attribute.
void PlayShowChange(Rich& iRich, Given& oGiven) {
  const std::pair<qovsim::LightObjectNode*, qovsim::SceneState*> calls[] = {
      {iRich.hidden, iRich.state},
      {iRich.instanceOwned, iRich.state},
      {iRich.hidden, iRich.emptyState}};
  for (const auto& call : calls) {
    QOVBaseUnknown_var object(call.first->RootObject());
    QOVBaseUnknown_var state(call.second->RootObject());
    QOVVisPropertiesValues values;
    values.FillShow(QOVShowAttributShow);
    oGiven.results.push_back(ResultText(
        QOVTPSUSMToolbox::SetPropertiesAtt(object, state, values, QOVVisPropertyShow, 0, 0, 0)));
  }
}

// Every operation of the module, the private ones too (the library exports them), called with
// each argument it checks left empty or wrong in turn: "operation/argument=result"; and the
// length the report formatter gives, for short fields and for fields it must cut.
void PlayArguments(Rich& iRich, Given& oGiven) {
  const QOVBaseUnknown_var none;
  const QOVBaseUnknown_var object(iRich.hidden->RootObject());
  const QOVBaseUnknown_var set(iRich.firstSet->RootObject());
  const QOVBaseUnknown_var repRef(iRich.instanceWayRep->RootObject());
  const QOVBaseUnknown_var context(iRich.context->RootObject());
  QOVBaseUnknown_var state(iRich.state->RootObject());
  qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.instanceWayRep);
  QOVBaseUnknown_var out;
  QOVListValQOVBaseUnknown_var list;
  QOVUnicodeString text;
  QOVUnicodeString name("uuid-note1");
  QOVUnicodeString empty;
  unsigned char flag = 0;
  unsigned char other = 0;
  QOVTPSUSMVisEnum code = QOVTPSUSMVisNone;
  auto call = [&oGiven](const char* iName, HRESULT iResult) {
    oGiven.results.push_back(std::string(iName) + "=" + ResultText(iResult));
  };
  {
    QOVBaseUnknown_var emptyObject;
    QOVBaseUnknown_var anObject(object);
    QOVBaseUnknown_var emptyState;
    QOVVisPropertiesValues values;
    values.FillShow(QOVShowAttributShow);
    call("GetPropertiesAtt/object", QOVTPSUSMToolbox::GetPropertiesAtt(
                                        emptyObject, state, values, QOVVisPropertyShow, 0, 0, 0));
    call("GetPropertiesAtt/state", QOVTPSUSMToolbox::GetPropertiesAtt(anObject, emptyState, values,
                                                                      QOVVisPropertyShow, 0, 0, 0));
    call("GetPropertiesAtt/type",
         QOVTPSUSMToolbox::GetPropertiesAtt(anObject, state, values,
                                            static_cast<QOVVisPropertyType>(QOVVisPropertyShow + 1),
                                            0, 0, 0));
    call("SetPropertiesAtt/object", QOVTPSUSMToolbox::SetPropertiesAtt(
                                        emptyObject, state, values, QOVVisPropertyShow, 0, 0, 0));
    call("SetPropertiesAtt/state", QOVTPSUSMToolbox::SetPropertiesAtt(anObject, emptyState, values,
                                                                      QOVVisPropertyShow, 0, 0, 0));
    call("SetPropertiesAtt/type",
         QOVTPSUSMToolbox::SetPropertiesAtt(anObject, state, values,
                                            static_cast<QOVVisPropertyType>(QOVVisPropertyShow + 1),
                                            0, 0, 0));
  }
  {
    char report[Toolbox::kReportSize];
    const std::string longText(300, 'x');
    oGiven.results.push_back(
        "FormatFailureReport/short=" +
        std::to_string(Toolbox::FormatFailureReport(report, "K", "", "f.cpp", 7)));
    oGiven.results.push_back(
        "FormatFailureReport/long=" +
        std::to_string(Toolbox::FormatFailureReport(report, longText.c_str(), longText.c_str(),
                                                    longText.c_str(), 123456)));
  }
  call("GrabRepRef/overload", QOVTPSUSMToolbox::GrabRepRef(nullptr));
  call("UpdateRepInstOfRepRef/overload", QOVTPSUSMToolbox::UpdateRepInstOfRepRef(nullptr));
  call("GetSetRepRefListFromCtx/context", QOVTPSUSMToolbox::GetSetRepRefListFromCtx(none, list));
  call("GetObjAlias/object", QOVTPSUSMToolbox::GetObjAlias(none, text));
  call("DumpObjAlias/object", Toolbox::DumpObjAlias(none));
  call("GetOverloadProperty/overload", Toolbox::GetOverloadProperty(nullptr, name, out, flag));
  call("GetOverloadProperty/name", Toolbox::GetOverloadProperty(&overload, empty, out, flag));
  call("CreateOverloadProperty/overload",
       Toolbox::CreateOverloadProperty(nullptr, name, QOVTPSUSMVisShown));
  call("CreateOverloadProperty/name",
       Toolbox::CreateOverloadProperty(&overload, empty, QOVTPSUSMVisShown));
  call("CreateOverloadProperty/code",
       Toolbox::CreateOverloadProperty(&overload, name, QOVTPSUSMVisNone));
  call("GetLightObjUSMVis/object", Toolbox::GetLightObjUSMVis(none, &overload, code));
  call("GetLightObjUSMVis/overload", Toolbox::GetLightObjUSMVis(object, nullptr, code));
  call("GetRepInstOfRepRef/repRef", Toolbox::GetRepInstOfRepRef(none, out));
  call("GetRepInstOfRepRef/notARepRef", Toolbox::GetRepInstOfRepRef(object, out));
  call("GetRepRefOfRepInst/repInst", Toolbox::GetRepRefOfRepInst(none, out));
  call("GetRepRefOfRepInst/notARepInst", Toolbox::GetRepRefOfRepInst(object, out));
  call("GetRepRefOfPLMRef/context", Toolbox::GetRepRefOfPLMRef(none, repRef, list));
  call("GetRepRefOfPLMRef/reference", Toolbox::GetRepRefOfPLMRef(context, none, list));
  call("GetRepRefOfPLMRef/notAReference", Toolbox::GetRepRefOfPLMRef(context, set, list));
  call("GetFirstLevelRepRefFromPLMRef/context",
       Toolbox::GetFirstLevelRepRefFromPLMRef(none, repRef, list));
  call("GetFirstLevelRepRefFromPLMRef/reference",
       Toolbox::GetFirstLevelRepRefFromPLMRef(context, none, list));
  call("GetAllLevelsRepRefFromPLMRef/context",
       Toolbox::GetAllLevelsRepRefFromPLMRef(none, repRef, list));
  call("GetAllLevelsRepRefFromPLMRef/reference",
       Toolbox::GetAllLevelsRepRefFromPLMRef(context, none, list));
  call("GetRepRefListFromCtx/context", Toolbox::GetRepRefListFromCtx(none, list));
  call("GetRepRefListFromCtx/notAnOccurrence", Toolbox::GetRepRefListFromCtx(object, list));
  call("GetLightSetOfRepRef/repRef", Toolbox::GetLightSetOfRepRef(none, list));
  call("GetSetsOfRepRef/repRef", Toolbox::GetSetsOfRepRef(none, list));
  call("LoadLightSetOfRepRef/repRef", Toolbox::LoadLightSetOfRepRef(none, list));
  call("LoadSetsOfRepRef/repRef", Toolbox::LoadSetsOfRepRef(none, list));
  call("GetLightSetFromLightObj/object", Toolbox::GetLightSetFromLightObj(none, out));
  call("IsLightObjALightSet/object", Toolbox::IsLightObjALightSet(none, flag));
  call("GetLightObjUUID/object", Toolbox::GetLightObjUUID(none, text));
  call("GetRepRefOfLightSet/set", Toolbox::GetRepRefOfLightSet(none, out));
  call("GetRepRefOfLightSet/notASet", Toolbox::GetRepRefOfLightSet(object, out));
  call("GetRepRefFromLightObj/object", Toolbox::GetRepRefFromLightObj(none, out));
  call("GetLightObjShowStatus/object", Toolbox::GetLightObjShowStatus(none, set, flag));
  call("GetLightObjShowStatus/set", Toolbox::GetLightObjShowStatus(object, none, flag));
  call("GetLightSetEnableStatus/set", Toolbox::GetLightSetEnableStatus(none, flag, other));
  call("SetLightSetEnableStatus/set", Toolbox::SetLightSetEnableStatus(none, flag, other));
  call("GetLightObjEnableStatus/object", Toolbox::GetLightObjEnableStatus(none, set, flag));
  call("GetLightObjEnableStatus/set", Toolbox::GetLightObjEnableStatus(object, none, flag));
  call("GetLightObjEnableStatus/itself", Toolbox::GetLightObjEnableStatus(object, object, flag));
  {
    QOVBaseUnknown_var emptySet;
    QOVBaseUnknown_var aSet(set);
    call("GrabSet/set", Toolbox::GrabSet(emptySet, &overload));
    call("GrabSet/overload", Toolbox::GrabSet(aSet, nullptr));
    call("GrabLightObj/object", Toolbox::GrabLightObj(none, aSet, &overload));
    call("GrabLightObj/overload", Toolbox::GrabLightObj(object, aSet, nullptr));
  }
  ViaInterface(iRich.instanceWayRep->RootObject(), IID_QOVIUSMGrabber, oGiven, [&](void* iFound) {
    call("Grab/overload", static_cast<QOVIUSMGrabber*>(iFound)->Grab(nullptr));
  });
  ViaInterface(iRich.instanceWayRep->RootObject(), IID_QOVIUSMUpdater, oGiven, [&](void* iFound) {
    call("Update/overload", static_cast<QOVIUSMUpdater*>(iFound)->Update(nullptr, 0));
  });
  void* found = nullptr;
  if (FAILED(qovsim::Dictionary::CreateExtension("USMEnum_Vorex", IID_QOVIUSMEnumerator, nullptr,
                                                 &found)) ||
      found == nullptr) {
    oGiven.results.push_back("none");
    return;
  }
  auto* enumerator = static_cast<QOVIUSMEnumerator*>(found);
  for (QOVBaseUnknown* onContext :
       {static_cast<QOVBaseUnknown*>(nullptr), iRich.smallContext->RootObject()}) {
    QOVUSMObjIterator* iterator = nullptr;
    call(onContext == nullptr ? "CreateIterator/noContext" : "CreateIterator/context",
         enumerator->CreateIterator(onContext, iterator));
    if (iterator == nullptr) {
      oGiven.results.push_back("no iterator");
      continue;
    }
    QOVUSMObject given;
    call(onContext == nullptr ? "Next/noContext" : "Next/object",
         iterator->Next(onContext == nullptr ? &given : nullptr));
    delete iterator;
  }
  enumerator->Release();
}

std::vector<EntryPoint> EntryPoints() {
  std::vector<EntryPoint> entries;
  entries.push_back({"GrabRepRef", [](Rich& iRich, Given& oGiven) {
                       for (qovsim::RepRef* rep : {iRich.instanceWayRep, iRich.occurrenceWayRep})
                         oGiven.results.push_back(ResultText(
                             QOVTPSUSMToolbox::GrabRepRef(&iRich.state->OverloadFor(*rep))));
                     }});
  entries.push_back(
      {"UpdateRepInstOfRepRef", [](Rich& iRich, Given& oGiven) {
         for (qovsim::RepRef* rep : {iRich.instanceWayRep, iRich.occurrenceWayRep, iRich.loadedRep})
           oGiven.results.push_back(ResultText(
               QOVTPSUSMToolbox::UpdateRepInstOfRepRef(&iRich.state->OverloadFor(*rep))));
       }});
  entries.push_back({"GetSetRepRefListFromCtx", [](Rich& iRich, Given& oGiven) {
                       QOVListValQOVBaseUnknown_var list;
                       oGiven.results.push_back(
                           ResultText(QOVTPSUSMToolbox::GetSetRepRefListFromCtx(
                               QOVBaseUnknown_var(iRich.context->RootObject()), list)));
                       for (int i = 1; i <= list.Size(); ++i)
                         oGiven.outputs.push_back(Label(list[i]));
                     }});
  entries.push_back({"GetPropertiesAtt", PlayShowQuery});
  entries.push_back({"SetPropertiesAtt", PlayShowChange});
  entries.push_back({"GetCurrentUSMState", [](Rich&, Given& oGiven) {
                       QOVBaseUnknown_var state;
                       unsigned char found = 0;
                       oGiven.results.push_back(
                           ResultText(QOVTPSUSMToolbox::GetCurrentUSMState(state, found)));
                       oGiven.outputs.push_back("found " + std::to_string(found) + " " +
                                                (state ? Label(state) : std::string("empty")));
                     }});
  entries.push_back({"GetObjAlias", [](Rich& iRich, Given& oGiven) {
                       QOVUnicodeString alias("before");
                       oGiven.results.push_back(ResultText(QOVTPSUSMToolbox::GetObjAlias(
                           QOVBaseUnknown_var(iRich.hidden->RootObject()), alias)));
                       oGiven.outputs.push_back(std::string("alias ") + alias.ConvertToChar());
                     }});
  entries.push_back({"GetOverloadProperty", [](Rich& iRich, Given& oGiven) {
                       qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.instanceWayRep);
                       for (const char* name : {"uuid-note1", "uuid-absent"}) {
                         QOVUnicodeString text(name);
                         QOVBaseUnknown_var property;
                         unsigned char found = 7;
                         oGiven.results.push_back(ResultText(
                             Toolbox::GetOverloadProperty(&overload, text, property, found)));
                         oGiven.outputs.push_back(std::string(name) + " found " +
                                                  std::to_string(found) + " " +
                                                  (property ? Label(property) : "empty"));
                       }
                     }});
  entries.push_back({"QOVTPSLightCondDmuSlide", [](Rich& iRich, Given& oGiven) {
                       oGiven.results.push_back(
                           std::to_string(QOVTPSLightCondDmuSlide(iRich.context->RootObject())));
                       oGiven.results.push_back(std::to_string(QOVTPSLightCondDmuSlide(nullptr)));
                     }});
  entries.push_back(
      {"Grab", [](Rich& iRich, Given& oGiven) {
         qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.instanceWayRep);
         ViaInterface(
             iRich.instanceWayRep->RootObject(), IID_QOVIUSMGrabber, oGiven, [&](void* iFound) {
               auto* grabber = static_cast<QOVIUSMGrabber*>(iFound);
               oGiven.results.push_back(ResultText(grabber->Grab(&overload)));
               oGiven.results.push_back(
                   ResultText(grabber->GrabSubObjects(&overload, QOVListValQOVBaseUnknown_var())));
               oGiven.results.push_back(
                   ResultText(grabber->GrabProperties(&overload, QOVListValQOVUnicodeString())));
             });
       }});
  entries.push_back(
      {"Update", [](Rich& iRich, Given& oGiven) {
         qovsim::Overload& overload = iRich.state->OverloadFor(*iRich.loadedRep);
         ViaInterface(iRich.loadedRep->RootObject(), IID_QOVIUSMUpdater, oGiven, [&](void* iFound) {
           oGiven.results.push_back(
               ResultText(static_cast<QOVIUSMUpdater*>(iFound)->Update(&overload, 0)));
         });
       }});
  entries.push_back({"CreateIterator and Next", [](Rich& iRich, Given& oGiven) {
                       std::vector<HRESULT> nexts;
                       for (const QOVBaseUnknown_var& object :
                            qovsim::SceneFramework::Enumerate(*iRich.context, &nexts))
                         oGiven.outputs.push_back(Label(object));
                       for (HRESULT result : nexts) oGiven.results.push_back(ResultText(result));
                     }});
  entries.push_back({"Arguments", PlayArguments});
  return entries;
}

// ---------------------------------------------------------------------------------------------
// One run
// ---------------------------------------------------------------------------------------------
// The faults of one run: the first at a journal position, the second (optional) as a rule on
// the n-th call like the one it aims at.
struct Plan {
  std::size_t position = 0;  // 0: the clean run
  Fault first = Fault::None;
  qovsim::FaultRule second;
  bool hasSecond = false;
  std::size_t failingNew = 0;  // the run's n-th non-throwing allocation gives null (0: none)
};

struct Outcome {
  Given given;
  std::vector<std::string> scene;
  std::vector<qovsim::Call> journal;
  std::size_t calls = 0;
  std::size_t news = 0;  // the non-throwing allocations the run made
  std::size_t traceLines = 0;
  std::string out;
  std::vector<qovsim::Report> reports;
  bool balanced = true;
  std::string ledger;
  std::string violations;  // the contract violations the run caused, one line each
  std::string exception;
  int fired = 0;
  std::string firedText;
  // The TIE call location names after the run what it did not name before: a call wrote back
  // a value that was not its own (which may name an object gone since: never dereferenced).
  bool tieLocationChanged = false;
};

Outcome Play(const EntryPoint& iEntry, const Mode& iMode, const Plan& iPlan) {
  Outcome outcome;
  qovsim::ScopedEnv feature("QOV_KOR_DMU_SLIDE", "1");
  qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", iMode.traces ? "1" : nullptr);
  qovsim::Reports::Clear();
  qovsim::FaultPlan::Clear();
  const qovsim::Ledger::Checkpoint mark = qovsim::Ledger::Mark();
  const qovsim::Violations::Checkpoint violations = qovsim::Violations::Mark();
  {
    qovsim::World world;
    Rich rich = BuildRich(world);
    qovsim::Journal::Clear();
    if (iPlan.position != 0) qovsim::FaultPlan::AtCall(iPlan.position, iPlan.first);
    if (iPlan.hasSecond) qovsim::FaultPlan::Add(iPlan.second);
    if (iPlan.failingNew != 0) qovsim::FaultPlan::FailNothrowNew(iPlan.failingNew);
    const std::size_t newsBefore = qovsim::FaultPlan::NothrowNews();
    qovsim::SetDevelopmentStage(iMode.stage);
    QOVBaseUnknown* const tieBefore = qovsim::CurrentTieImplementation();
    {
      qovsim::StreamCapture err(2);
      qovsim::StreamCapture out(1);
      try {
        iEntry.play(rich, outcome.given);
      } catch (const std::exception& iError) {
        outcome.exception = iError.what();
      } catch (...) {
        outcome.exception = "unknown exception";
      }
      outcome.out = out.Stop();
      const std::string text = err.Stop();
      outcome.traceLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    qovsim::SetDevelopmentStage(0);
    outcome.tieLocationChanged = qovsim::CurrentTieImplementation() != tieBefore;
    outcome.news = qovsim::FaultPlan::NothrowNews() - newsBefore;
    outcome.calls = qovsim::Journal::Size();
    outcome.journal = qovsim::Journal::Calls();
    outcome.fired = qovsim::FaultPlan::Fired();
    outcome.firedText = qovsim::FaultPlan::FiredText();
    qovsim::FaultPlan::Clear();
    outcome.scene = SceneOf(rich);
  }
  outcome.balanced = qovsim::Ledger::BalancedSince(mark);
  if (!outcome.balanced) outcome.ledger = qovsim::Ledger::TableSince(mark);
  if (!qovsim::Violations::NoneSince(violations))
    outcome.violations = qovsim::Violations::TextSince(violations);
  outcome.reports = qovsim::Reports::All();
  qovsim::Reports::Clear();
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// One line of the table
// ---------------------------------------------------------------------------------------------
const char kModulePrefix[] = "QOVTPSLightModelBase/QOVTPSLightUSM.m/src/";

// A report, short: the three report forms by one letter, the module's source path without its
// folder, and "!" before a report that went to the abend sink.
std::string ReportText(const qovsim::Report& iReport) {
  std::string text = iReport.abend ? "!" : "";
  if (!iReport.parsed) return text + "raw \"" + iReport.raw + "\"";
  if (iReport.kind == "ON POINTER " && iReport.message == "NULL handler")
    text += "H";
  else if (iReport.kind == "ON POINTER " && iReport.message.empty())
    text += "P";
  else if (iReport.kind == "BOOL IS FALSE" && iReport.message.empty())
    text += "B";
  else
    text += "\"" + iReport.kind + "/" + iReport.message + "\"";
  std::string file = iReport.file;
  if (file.compare(0, sizeof kModulePrefix - 1, kModulePrefix) == 0)
    file = file.substr(sizeof kModulePrefix - 1);
  else
    file = "/" + file;  // a path outside the module's sources is written whole
  return text + " " + file + ":" + std::to_string(iReport.line);
}

std::string Joined(const std::vector<std::string>& iItems, const char* iSeparator) {
  std::string text;
  for (std::size_t i = 0; i < iItems.size(); ++i) text += (i == 0 ? "" : iSeparator) + iItems[i];
  return text;
}

// The scene as the change from the clean run's: "=" when equal.
std::string SceneChange(const std::vector<std::string>& iScene,
                        const std::vector<std::string>* iClean) {
  if (iClean == nullptr) return Joined(iScene, ", ");
  std::vector<std::string> change;
  for (const std::string& item : *iClean)
    if (!std::binary_search(iScene.begin(), iScene.end(), item)) change.push_back("-" + item);
  for (const std::string& item : iScene)
    if (!std::binary_search(iClean->begin(), iClean->end(), item)) change.push_back("+" + item);
  return change.empty() ? "=" : Joined(change, ", ");
}

// What stood on standard output: "reports" when it is exactly the reports' texts in order.
std::string OutText(const Outcome& iOutcome) {
  if (iOutcome.out.empty()) return "";
  std::string reports;
  for (const qovsim::Report& report : iOutcome.reports) reports += report.raw;
  if (iOutcome.out == reports) return " ; out reports";
  std::string text;
  for (char c : iOutcome.out) text += c == '\n' ? std::string("\\n") : std::string(1, c);
  return " ; out \"" + text + "\"";
}

std::vector<std::string> ReportTexts(const Outcome& iOutcome) {
  std::vector<std::string> texts;
  for (const qovsim::Report& report : iOutcome.reports) texts.push_back(ReportText(report));
  return texts;
}

// Items as they stand, or, beside the clean run's, with the runs of items at the start and at
// the end that equal the clean run's written "[N as clean]"; "=" when all are equal. When the
// run only lacks some of the clean run's items, those are named with "-".
std::string Elided(const std::vector<std::string>& iItems, const std::vector<std::string>* iClean,
                   const char* iSeparator) {
  if (iClean == nullptr) return Joined(iItems, iSeparator);
  if (iItems == *iClean) return "=";
  const std::size_t most = std::min(iItems.size(), iClean->size());
  std::size_t head = 0;
  while (head < most && iItems[head] == (*iClean)[head]) ++head;
  std::size_t tail = 0;
  while (tail < most - head &&
         iItems[iItems.size() - 1 - tail] == (*iClean)[iClean->size() - 1 - tail])
    ++tail;
  std::vector<std::string> parts;
  if (head > 1)
    parts.push_back("[" + std::to_string(head) + " as clean]");
  else
    head = 0;
  if (tail <= 1) tail = 0;
  for (std::size_t i = head; i < iItems.size() - tail; ++i) parts.push_back(iItems[i]);
  if (head + tail == iItems.size())  // only items left out: name them
    for (std::size_t i = head; i < iClean->size() - tail; ++i) parts.push_back("-" + (*iClean)[i]);
  if (tail > 0) parts.push_back("[" + std::to_string(tail) + " as clean]");
  return Joined(parts, iSeparator);
}

// One run's outcome; beside the clean run's (iClean), what equals it is elided.
std::string OutcomeText(const Outcome& iOutcome, const Outcome* iClean) {
  std::string text = Elided(iOutcome.given.results, iClean ? &iClean->given.results : nullptr, " ");
  if (!iOutcome.given.outputs.empty() || (iClean && !iClean->given.outputs.empty()))
    text += " (" + Elided(iOutcome.given.outputs, iClean ? &iClean->given.outputs : nullptr, ", ") +
            ")";
  text += " ; scene " + SceneChange(iOutcome.scene, iClean ? &iClean->scene : nullptr);
  text += " ; calls " + std::to_string(iOutcome.calls) + " ; traces " +
          std::to_string(iOutcome.traceLines);
  text += OutText(iOutcome);
  if (iOutcome.tieLocationChanged) text += " ; TIE location changed";
  const std::vector<std::string> reports = ReportTexts(iOutcome);
  text += " ; reports " + std::to_string(reports.size());
  if (reports.empty()) return text;
  if (iClean == nullptr) return text + ": " + Joined(reports, ", ");
  const std::vector<std::string> clean = ReportTexts(*iClean);
  return text + ": " + Elided(reports, &clean, ", ");
}

std::string CallText(std::size_t iPosition, const qovsim::Call& iCall, const char* iKind) {
  return "#" + std::to_string(iPosition) + " " + iCall.Text() + " " + iKind;
}

// ---------------------------------------------------------------------------------------------
// The sweep of one entry point
// ---------------------------------------------------------------------------------------------
struct Sweep {
  std::vector<std::string> lines;   // "identity => outcome"
  std::vector<std::string> broken;  // runs that broke a rule no table may change
  std::size_t runs = 0;
  std::size_t seconds = 0;
  std::map<std::string, std::size_t> perKind;
};

// Checks the rules every run keeps, whatever the table says.
void Keep(Sweep& ioSweep, const std::string& iIdentity, const Outcome& iOutcome,
          int iFaultsPlanned) {
  std::string problem;
  if (iOutcome.fired != iFaultsPlanned)
    problem += "\n  faults fired: " + std::to_string(iOutcome.fired) + " of " +
               std::to_string(iFaultsPlanned) + " (" + iOutcome.firedText + ")";
  if (!iOutcome.exception.empty()) problem += "\n  exception: " + iOutcome.exception;
  if (!iOutcome.balanced) problem += "\n  " + iOutcome.ledger;
  if (!iOutcome.violations.empty()) problem += "\n  " + iOutcome.violations;
  if (!problem.empty()) ioSweep.broken.push_back(iIdentity + problem);
}

// The calls of a faulted run that the clean run did not make: the k-th call of a kind made
// more often than in the clean run. Gives their journal positions (1-based).
std::vector<std::size_t> CallsOnlyAfterFault(const std::vector<qovsim::Call>& iClean,
                                             const std::vector<qovsim::Call>& iFaulted,
                                             std::size_t iFrom) {
  std::map<std::string, std::size_t> clean;
  for (const qovsim::Call& call : iClean) ++clean[call.Text()];
  std::map<std::string, std::size_t> seen;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < iFaulted.size(); ++i) {
    const std::size_t count = ++seen[iFaulted[i].Text()];
    if (i + 1 > iFrom && count > clean[iFaulted[i].Text()]) positions.push_back(i + 1);
  }
  return positions;
}

// A rule that fires on the call at a journal position and on no call before it.
qovsim::FaultRule RuleFor(const std::vector<qovsim::Call>& iJournal, std::size_t iPosition,
                          Fault iAction) {
  const qovsim::Call& aim = iJournal[iPosition - 1];
  qovsim::FaultRule rule;
  rule.op = aim.op;
  rule.target = aim.target;
  rule.args = aim.args;
  rule.action = iAction;
  rule.nth = 0;
  for (std::size_t i = 0; i < iPosition; ++i) {
    const qovsim::Call& call = iJournal[i];
    if (call.op == rule.op && call.target == rule.target &&
        call.args.find(rule.args) != std::string::npos)
      ++rule.nth;
  }
  return rule;
}

Sweep SweepEntry(const EntryPoint& iEntry) {
  Sweep sweep;
  for (const Mode& mode : kModes) {
    const Outcome clean = Play(iEntry, mode, Plan());
    const std::string cleanId = std::string(mode.name) + " clean";
    Keep(sweep, cleanId, clean, 0);
    sweep.lines.push_back(cleanId + " => " + OutcomeText(clean, nullptr));
    ++sweep.runs;

    for (std::size_t call = 1; call <= clean.journal.size(); ++call) {
      for (const FaultKind& kind : kFaultKinds) {
        Plan plan;
        plan.position = call;
        plan.first = kind.action;
        const Outcome run = Play(iEntry, mode, plan);
        const std::string id =
            std::string(mode.name) + " " + CallText(call, clean.journal[call - 1], kind.name);
        Keep(sweep, id, run, 1);
        sweep.lines.push_back(id + " => " + OutcomeText(run, &clean));
        ++sweep.runs;
        ++sweep.perKind[kind.name];

        for (std::size_t second : CallsOnlyAfterFault(clean.journal, run.journal, call)) {
          for (const FaultKind& secondKind : kFaultKinds) {
            Plan twice = plan;
            twice.second = RuleFor(run.journal, second, secondKind.action);
            twice.hasSecond = true;
            const Outcome both = Play(iEntry, mode, twice);
            const std::string bothId =
                id + " + " + CallText(second, run.journal[second - 1], secondKind.name);
            Keep(sweep, bothId, both, 2);
            sweep.lines.push_back(bothId + " => " + OutcomeText(both, &clean));
            ++sweep.runs;
            ++sweep.seconds;
          }
        }
      }
    }

    // The module's own non-throwing allocations, each made to give null in turn. Counted on a
    // second clean play: what the module allocates once per process (a class description) is
    // made by then, and its failure is a test of a process of its own.
    const std::size_t news = Play(iEntry, mode, Plan()).news;
    for (std::size_t nth = 1; nth <= news; ++nth) {
      Plan plan;
      plan.failingNew = nth;
      const Outcome run = Play(iEntry, mode, plan);
      const std::string id = std::string(mode.name) + " new #" + std::to_string(nth) + " null";
      Keep(sweep, id, run, 1);
      sweep.lines.push_back(id + " => " + OutcomeText(run, &clean));
      ++sweep.runs;
      ++sweep.perKind["new"];
    }
  }
  return sweep;
}

// ---------------------------------------------------------------------------------------------
// The table
// ---------------------------------------------------------------------------------------------
std::string FileNameOf(const std::string& iEntry) {
  std::string name = iEntry;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  return name;
}

std::string TablePath(const std::string& iEntry) {
  return std::string(QOV_FAULTS_TABLE_DIR) + "/expected-" + FileNameOf(iEntry) + ".txt";
}

const char kTableHeader[] =
    "# The pinned outcome of every faulted run of one entry point; written by\n"
    "#   QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults\n"
    "# and reviewed in its diff whenever the module changes. One line per run:\n"
    "#   MODE clean => OUTCOME\n"
    "#   MODE #K CALL KIND [+ #M CALL KIND] => OUTCOME\n"
    "# MODE: off (tracing off), traces (tracing on), stage (development stage on). #K: the\n"
    "# position of the faulted call in the run's journal, CALL: that call as journaled, KIND:\n"
    "# fail (a negative result, or no interface) or null (success with a null out-pointer).\n"
    "# A second fault (+) hits a call that ran only because of the first.\n"
    "# OUTCOME: the results (and what the entry point handed out); the scene the run left, as\n"
    "# its change from the clean run's (=: the same); the host calls made; the trace lines\n"
    "# written; what reached standard output (out reports: exactly the reports' texts); the\n"
    "# failure reports in order: H = ON POINTER /NULL handler, P = ON POINTER /(empty),\n"
    "# B = BOOL IS FALSE/(empty), then the module source and line; ! = sent to the abend sink.\n"
    "# Beside the clean run, results, hand-outs and reports write \"[N as clean]\" for N items at\n"
    "# the start or the end that equal the clean run's, and \"-ITEM\" for a clean item left out.\n";

std::vector<std::string> ReadTable(const std::string& iPath, bool& oFound) {
  std::vector<std::string> lines;
  std::ifstream file(iPath);
  oFound = static_cast<bool>(file);
  std::string line;
  while (std::getline(file, line))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::string IdentityOf(const std::string& iLine) { return iLine.substr(0, iLine.find(" => ")); }

// A line with its source line numbers taken out: two lines equal so differ only by where
// the module's checks stand.
std::string WithoutLineNumbers(const std::string& iLine) {
  static const std::regex number(R"(\.(cpp|h):[0-9]+)");
  return std::regex_replace(iLine, number, ".$1:#");
}

// The differences between the table and the runs, line by line, with each run's identity;
// those that only move a report to another source line come last.
std::vector<std::string> Differences(const std::vector<std::string>& iTable,
                                     const std::vector<std::string>& iRuns) {
  std::map<std::string, std::string> table;
  for (const std::string& line : iTable) table[IdentityOf(line)] = line;
  std::set<std::string> met;
  std::vector<std::string> differences;
  std::vector<std::string> moved;
  for (const std::string& line : iRuns) {
    const std::string identity = IdentityOf(line);
    met.insert(identity);
    auto found = table.find(identity);
    if (found == table.end()) {
      differences.push_back("run not in the table:\n    now:   " + line);
    } else if (found->second != line) {
      const std::string text = "\n    table: " + found->second + "\n    now:   " + line;
      if (WithoutLineNumbers(found->second) == WithoutLineNumbers(line))
        moved.push_back("run differs in report lines only:" + text);
      else
        differences.push_back("run differs:" + text);
    }
  }
  for (const std::string& line : iTable)
    if (met.count(IdentityOf(line)) == 0)
      differences.push_back("table line without a run:\n    table: " + line);
  differences.insert(differences.end(), moved.begin(), moved.end());
  return differences;
}

class FaultSweep : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FaultSweep, EveryFaultedRunGivesThePinnedOutcome) {
  const EntryPoint entry = EntryPoints()[GetParam()];
  const Sweep sweep = SweepEntry(entry);

  std::cout << "[ sweep    ] " << entry.name << ": " << sweep.runs << " runs (";
  for (const auto& kind : sweep.perKind) std::cout << kind.second << " " << kind.first << ", ";
  std::cout << sweep.seconds << " second faults)\n";

  for (const std::string& problem : sweep.broken) ADD_FAILURE() << entry.name << ", " << problem;

  const std::string path = TablePath(entry.name);
  if (std::getenv("QOV_FAULTS_REGENERATE") != nullptr) {
    std::ofstream file(path);
    file << kTableHeader << "# Entry point: " << entry.name << "\n";
    for (const std::string& line : sweep.lines) file << line << "\n";
    ASSERT_TRUE(static_cast<bool>(file)) << "cannot write " << path;
    std::cout << "[ sweep    ] wrote " << path << "\n";
    return;
  }

  bool found = false;
  const std::vector<std::string> table = ReadTable(path, found);
  ASSERT_TRUE(found) << "no table at " << path
                     << "; write it with QOV_FAULTS_REGENERATE=1 ctest --preset default -L faults";
  const std::vector<std::string> differences = Differences(table, sweep.lines);
  if (differences.empty()) return;
  std::ostringstream text;
  const std::size_t shown = std::min<std::size_t>(differences.size(), 40);
  for (std::size_t i = 0; i < shown; ++i) text << "  " << differences[i] << "\n";
  if (shown < differences.size()) text << "  ... and " << differences.size() - shown << " more\n";
  ADD_FAILURE() << entry.name << ": " << differences.size() << " runs differ from " << path << "\n"
                << text.str()
                << "(if the change is meant, regenerate: QOV_FAULTS_REGENERATE=1 ctest --preset "
                   "default -L faults, and review the diff)";
}

std::vector<std::size_t> AllEntries() {
  std::vector<std::size_t> entries;
  for (std::size_t entry = 0; entry < EntryPoints().size(); ++entry) entries.push_back(entry);
  return entries;
}

std::string EntryName(const ::testing::TestParamInfo<std::size_t>& iInfo) {
  std::string name = EntryPoints()[iInfo.param].name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, FaultSweep, ::testing::ValuesIn(AllEntries()), EntryName);

}  // namespace
