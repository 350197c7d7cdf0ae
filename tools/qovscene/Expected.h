// What the expected side of a play shares with its comparison and its output: a show attribute
// the display filter gives, worked out from the scenario alone, and the owner a set's
// notifications go to.
#pragma once

#include <cstddef>
#include <string>

#include "QOVSimFramework.h"
#include "Scenario.h"

namespace qovscene {

using Shown = qovsim::Display::Shown;

inline bool operator==(const Shown& iLeft, const Shown& iRight) {
  return iLeft.result == iRight.result && iLeft.hasShow == iRight.hasShow &&
         (!iLeft.hasShow || iLeft.show == iRight.show);
}
inline bool operator!=(const Shown& iLeft, const Shown& iRight) { return !(iLeft == iRight); }

// The show attribute the display filter gives an object under a scene: the values start from
// the object's own attribute (iCurrent), and the code recorded under the scene overrides it
// where it applies; E_FAIL, the values unchanged, when the scene holds no overload for the
// object's representation.
Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent);

// The label of the object that owns a set, as the host labels it.
std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet);

}  // namespace qovscene
