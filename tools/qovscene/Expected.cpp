// The show attribute due and a set's owner, from the scenario alone. Nothing here looks at a
// host object or at what the module produced.
#include "Expected.h"

namespace qovscene {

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

}  // namespace qovscene
