// The expected results, from the scenario's own description of the product structure, its
// sets and its changes. Nothing here looks at a host object or at what the module produced.
#include "Expected.h"

#include "Structure.h"

namespace qovscene {

namespace {

// The display status of every annotation object at one moment, by object; the enable and
// display-visualisation flags are kept at the set's own object.
struct Flags {
  std::vector<bool> shown;
  std::vector<bool> enable;
  std::vector<bool> visu;
};

Flags InitialFlags(const Scenario& iScenario, const std::vector<ObjectId>& iObjects) {
  Flags flags;
  flags.shown.reserve(iObjects.size());
  flags.enable.reserve(iObjects.size());
  flags.visu.reserve(iObjects.size());
  for (const ObjectId& id : iObjects) {
    const Set& set = SetOf(iScenario, id);
    flags.shown.push_back(id.IsSet() ? set.shown : set.members[id.list][id.member].shown);
    flags.enable.push_back(set.enable);
    flags.visu.push_back(set.visu);
  }
  return flags;
}

void ApplyChanges(const Scenario& iScenario, const std::vector<uint32_t>& iTargets,
                  Flags& ioFlags) {
  for (std::size_t c = 0; c < iScenario.changes.size(); ++c) {
    const uint32_t object = iTargets[c];
    switch (iScenario.changes[c].kind) {
      case ChangeKind::Hide:
        ioFlags.shown[object] = false;
        break;
      case ChangeKind::Show:
        ioFlags.shown[object] = true;
        break;
      case ChangeKind::Disable:
      case ChangeKind::Enable:
        ioFlags.enable[object] = ioFlags.visu[object] =
            iScenario.changes[c].kind == ChangeKind::Enable;
        break;
    }
  }
}

// The visibility code of an object: 1 when its set is not enabled (both flags needed), else 2
// when it is shown and 3 when it is hidden.
int CodeOf(const Flags& iFlags, std::size_t iObject, std::size_t iSetObject) {
  if (!(iFlags.enable[iSetObject] && iFlags.visu[iSetObject])) return 1;
  return iFlags.shown[iObject] ? 2 : 3;
}

}  // namespace

// The show attribute the display filter gives: the values start from the object's own
// attribute, and the code recorded under the scene overrides it where it applies.
Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent) {
  if (!iHasOverload) return {E_FAIL, true, iCurrent};
  if (iIsSet) return {S_OK, true, iCode == 2 || iCode == 3 ? 0 : iCurrent};
  if (iCode == 1 || iCode == 2) return {S_OK, true, 0};
  if (iCode == 3) return {S_OK, true, 1};
  return {S_OK, true, iCurrent};
}

std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet) {
  const Representation& rep = iScenario.representations[iRep];
  const Set& set = rep.sets[iSet];
  if (set.owner == Owner::Representation) return rep.name;
  if (rep.way == SetWay::Occurrence) return set.at;
  return rep.instanceName;
}

Expected ComputeExpected(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
                         const std::vector<uint32_t>& iChangeTargets) {
  Expected expected;
  const Structure::Walked walked = Structure(iScenario).Walk(iScenario);
  expected.reportsByDesign = walked.productChildren;
  expected.enumerated.assign(iScenario.representations.size(), false);
  for (uint32_t rep : walked.reps) {
    if (iScenario.representations[rep].sets.empty()) continue;
    expected.enumeration.push_back(rep);
    expected.enumerated[rep] = true;
  }

  const Flags before = InitialFlags(iScenario, iObjects);
  Flags after = before;
  ApplyChanges(iScenario, iChangeTargets, after);

  const std::size_t count = iObjects.size();
  expected.codeA.reserve(count);
  expected.codeB.reserve(count);
  expected.shownA.reserve(count);
  expected.shownB.reserve(count);
  expected.enableAfter.reserve(count);
  expected.visuAfter.reserve(count);
  std::size_t setObject = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const ObjectId& id = iObjects[i];
    if (id.IsSet()) setObject = i;
    const bool captured = expected.enumerated[id.rep];
    const int codeA = captured ? CodeOf(before, i, setObject) : 0;
    const int codeB = captured ? CodeOf(after, i, setObject) : 0;
    expected.codeA.push_back(static_cast<int8_t>(codeA));
    expected.codeB.push_back(static_cast<int8_t>(codeB));
    // The display asks after the changes: the object's own attribute is the changed one.
    const int current = after.shown[i] ? 0 : 1;
    expected.shownA.push_back(ShownUnder(id.IsSet(), captured, codeA, current));
    expected.shownB.push_back(ShownUnder(id.IsSet(), captured, codeB, current));
    // Applying "A" switches each set of a captured representation on when "A" recorded it
    // enabled (code 2 or 3), and off otherwise; other sets keep their changed flags.
    const bool restoredOn = codeA == 2 || codeA == 3;
    const bool set = id.IsSet();
    expected.enableAfter.push_back(set && (captured ? restoredOn : after.enable[i]));
    expected.visuAfter.push_back(set && (captured ? restoredOn : after.visu[i]));
    if (captured && set) ++expected.notifications[OwnerLabel(iScenario, id.rep, id.set)];
  }
  return expected;
}

}  // namespace qovscene
