// What the module must produce for a scenario, worked out from the scenario alone: which
// representations the enumeration gives, the code recorded for every annotation object in
// each scene, the set flags after scene "A" is applied, and the show attribute the display
// filter gives under each scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QOVSimFramework.h"
#include "Scenario.h"

namespace qovscene {

using Shown = qovsim::Display::Shown;

inline bool operator==(const Shown& iLeft, const Shown& iRight) {
  return iLeft.result == iRight.result && iLeft.hasShow == iRight.hasShow &&
         (!iLeft.hasShow || iLeft.show == iRight.show);
}
inline bool operator!=(const Shown& iLeft, const Shown& iRight) { return !(iLeft == iRight); }

struct Expected {
  std::vector<uint32_t> enumeration;  // representation indices, in the order given
  std::vector<bool> enumerated;       // by representation
  // Failure reports the walk writes by design: one per product child met on an
  // occurrence-way level.
  std::size_t reportsByDesign = 0;
  std::vector<int8_t> codeA, codeB;            // by object; 0 when no property is due
  std::vector<Shown> shownA, shownB;           // by object
  std::vector<int8_t> enableAfter, visuAfter;  // by object (sets only; members 0)
  std::map<std::string, int> notifications;    // owner label -> notifications after the apply
};

Expected ComputeExpected(const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
                         const std::vector<uint32_t>& iChangeTargets);

// The show attribute the display filter gives an object under a scene: the values start from
// the object's own attribute (iCurrent), and the code recorded under the scene overrides it
// where it applies; E_FAIL, the values unchanged, when the scene holds no overload for the
// object's representation.
Shown ShownUnder(bool iIsSet, bool iHasOverload, int iCode, int iCurrent);

// The label of the object that owns a set, as the host labels it.
std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet);

}  // namespace qovscene
