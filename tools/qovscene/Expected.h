// What the module must produce for a scenario, worked out from the scenario alone: which
// representations the enumeration gives, the code recorded for every annotation object in
// each scene, the set flags after scene "A" is applied, and the show attribute the display
// filter gives under each scene.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "QOVObjectModel.h"
#include "Scenario.h"

namespace qovscene {

// The display status of every annotation object at one moment, by object index.
struct Flags {
  std::vector<bool> shown;
  std::vector<bool> enable;  // sets only
  std::vector<bool> visu;    // sets only
};

Flags InitialFlags(const Scenario& iScenario, const std::vector<ObjectId>& iObjects);
void ApplyChanges(const Scenario& iScenario, const std::vector<ObjectId>& iObjects, Flags& ioFlags);

// The visibility code of an object: 1 when its set is not enabled (both flags needed), else 2
// when it is shown and 3 when it is hidden.
int CodeOf(const Flags& iFlags, std::size_t iObject);

struct Expected {
  std::vector<std::size_t> enumeration;  // representation indices, in the order given
  std::vector<bool> enumerated;          // by representation
  // Failure reports the walk writes by design: one per product child met on an
  // occurrence-way level.
  std::size_t reportsByDesign = 0;
  std::vector<int> codeA, codeB;  // by object; 0 when no property is due
  struct Shown {
    HRESULT result = S_OK;
    int show = 0;
  };
  std::vector<Shown> shownA, shownB;         // by object
  std::vector<int> enableAfter, visuAfter;   // by object (sets only)
  std::map<std::string, int> notifications;  // owner label -> notifications after the apply
};

Expected ComputeExpected(const Scenario& iScenario, const std::vector<ObjectId>& iObjects);

// The label of the object that owns a set, as the host labels it.
std::string OwnerLabel(const Scenario& iScenario, std::size_t iRep, std::size_t iSet);

}  // namespace qovscene
