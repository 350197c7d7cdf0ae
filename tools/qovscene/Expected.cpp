// The expected results, from the scenario's own description of the product structure, its
// sets and its changes. Nothing here looks at a host object or at what the module produced.
#include "Expected.h"

#include <algorithm>

namespace qovscene {

namespace {

// The walk of the product structure below a context, as the enumeration makes it: at each
// level the representations of the reference are collected before its children are entered.
// On the reference way the context stays the one the walk started from; on the occurrence way
// each child occurrence becomes the context of its level.
class Walk {
 public:
  explicit Walk(const Scenario& iScenario) : m_Scenario(iScenario) {}

  void AllLevels(std::size_t iContext, bool iIsRep, std::size_t iReference) {
    FirstLevel(iContext, iIsRep, iReference);
    if (iIsRep) return;  // a representation lists no children
    const Product& product = m_Scenario.products[iReference];
    if (product.way == ProductWay::Reference) {
      for (const Child& instance : product.instances) AllLevels(iContext, false, instance.target);
      return;
    }
    for (std::size_t child : m_Scenario.occurrences[iContext].children) {
      const Occurrence& occurrence = m_Scenario.occurrences[child];
      AllLevels(child, occurrence.isRepresentation, occurrence.target);
    }
  }

  const std::vector<std::size_t>& Found() const { return m_Found; }
  std::size_t ProductChildrenOnOccurrenceWay() const { return m_ProductChildren; }

 private:
  void FirstLevel(std::size_t iContext, bool iIsRep, std::size_t iReference) {
    if (iIsRep) return;
    const Product& product = m_Scenario.products[iReference];
    if (product.way == ProductWay::Reference) {
      for (const Child& rep : product.representations) Collect(rep.target);
      return;
    }
    for (std::size_t child : m_Scenario.occurrences[iContext].children) {
      const Occurrence& occurrence = m_Scenario.occurrences[child];
      if (occurrence.isRepresentation)
        Collect(occurrence.target);
      else
        ++m_ProductChildren;
    }
  }

  void Collect(std::size_t iRep) {
    if (std::find(m_Found.begin(), m_Found.end(), iRep) == m_Found.end()) m_Found.push_back(iRep);
  }

  const Scenario& m_Scenario;
  std::vector<std::size_t> m_Found;
  std::size_t m_ProductChildren = 0;
};

// The show attribute the display filter gives: the values start from the object's own
// attribute, and the code recorded under the scene overrides it where it applies.
Expected::Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent) {
  if (!iHasOverload) return {E_FAIL, iCurrent};
  if (iIsSet) return {S_OK, iCode == 2 || iCode == 3 ? 0 : iCurrent};
  if (iCode == 1 || iCode == 2) return {S_OK, 0};
  if (iCode == 3) return {S_OK, 1};
  return {S_OK, iCurrent};
}

}  // namespace

Flags InitialFlags(const Scenario& iScenario, const std::vector<ObjectId>& iObjects) {
  Flags flags;
  for (const ObjectId& id : iObjects) {
    const Set& set = SetOf(iScenario, id);
    flags.shown.push_back(id.IsSet() ? set.shown : set.members[id.list][id.member].shown);
    flags.enable.push_back(set.enable);
    flags.visu.push_back(set.visu);
  }
  return flags;
}

void ApplyChanges(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
                  Flags& ioFlags) {
  for (const Change& change : iScenario.changes)
    for (std::size_t i = 0; i < iObjects.size(); ++i) {
      if (UuidOf(iScenario, iObjects[i]) != change.uuid) continue;
      switch (change.kind) {
        case ChangeKind::Hide:
          ioFlags.shown[i] = false;
          break;
        case ChangeKind::Show:
          ioFlags.shown[i] = true;
          break;
        case ChangeKind::Disable:
        case ChangeKind::Enable: {
          const bool on = change.kind == ChangeKind::Enable;
          // The members follow their set.
          for (std::size_t j = 0; j < iObjects.size(); ++j)
            if (iObjects[j].rep == iObjects[i].rep && iObjects[j].set == iObjects[i].set) {
              ioFlags.enable[j] = on;
              ioFlags.visu[j] = on;
            }
          break;
        }
      }
    }
}

int CodeOf(const Flags& iFlags, std::size_t iObject) {
  if (!(iFlags.enable[iObject] && iFlags.visu[iObject])) return 1;
  return iFlags.shown[iObject] ? 2 : 3;
}

std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet) {
  const Representation& rep = iScenario.representations[iRep];
  const Set& set = rep.sets[iSet];
  if (set.owner == Owner::Representation) return rep.name;
  if (rep.way == SetWay::Occurrence) return set.at;
  for (const Product& product : iScenario.products)
    for (const Child& child : product.representations)
      if (child.target == iRep) return child.name;
  return rep.name;
}

Expected ComputeExpected(const Scenario& iScenario, const std::vector<ObjectId>& iObjects) {
  Expected expected;
  Walk walk(iScenario);
  walk.AllLevels(0, false, iScenario.root);
  expected.reportsByDesign = walk.ProductChildrenOnOccurrenceWay();
  expected.enumerated.assign(iScenario.representations.size(), false);
  for (std::size_t rep : walk.Found()) {
    if (iScenario.representations[rep].sets.empty()) continue;
    expected.enumeration.push_back(rep);
    expected.enumerated[rep] = true;
  }

  const Flags before = InitialFlags(iScenario, iObjects);
  Flags after = before;
  ApplyChanges(iScenario, iObjects, after);

  for (std::size_t i = 0; i < iObjects.size(); ++i) {
    const ObjectId& id = iObjects[i];
    const bool captured = expected.enumerated[id.rep];
    const int codeA = captured ? CodeOf(before, i) : 0;
    const int codeB = captured ? CodeOf(after, i) : 0;
    expected.codeA.push_back(codeA);
    expected.codeB.push_back(codeB);
    // The display asks after the changes: the object's own attribute is the changed one.
    const int current = after.shown[i] ? 0 : 1;
    expected.shownA.push_back(ShownUnder(id.IsSet(), captured, codeA, current));
    expected.shownB.push_back(ShownUnder(id.IsSet(), captured, codeB, current));
    // Applying "A" switches each set of a captured representation on when "A" recorded it
    // enabled (code 2 or 3), and off otherwise; other sets keep their changed flags.
    const bool restoredOn = codeA == 2 || codeA == 3;
    expected.enableAfter.push_back(captured ? restoredOn : after.enable[i]);
    expected.visuAfter.push_back(captured ? restoredOn : after.visu[i]);
    if (captured && id.IsSet()) ++expected.notifications[OwnerLabel(iScenario, id.rep, id.set)];
  }
  return expected;
}

}  // namespace qovscene
