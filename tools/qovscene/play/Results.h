// What a play gives, one entry per step: what the step was due to give, worked out from the
// scenario alone (Due.h), beside what the module gave (Steps.h). The comparison and the outputs
// read both.
//
// Values that exist for every object in every scene are kept in a byte each, so that a play of
// many scenes on a large product stays small: codes as they are, show attributes packed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "QOVSimFramework.h"
#include "scenario/Scenario.h"

namespace qovscene {

// A show attribute the display filter gives: its result, whether the values hold a show
// attribute, and the attribute.
using Shown = qovsim::Display::Shown;

inline bool operator==(const Shown& iLeft, const Shown& iRight) {
  return iLeft.result == iRight.result && iLeft.hasShow == iRight.hasShow &&
         (!iLeft.hasShow || iLeft.show == iRight.show);
}
inline bool operator!=(const Shown& iLeft, const Shown& iRight) { return !(iLeft == iRight); }

// A show attribute in a byte: its result (S_OK, E_FAIL or E_UNEXPECTED), whether the values
// hold a show attribute, and the attribute (0 or 1). Any other result or attribute is kOdd,
// with the value itself kept beside.
using PackedShown = uint8_t;
constexpr PackedShown kNotAsked = 0xFF;  // the object is not in the product at that step
constexpr PackedShown kOdd = 0xFE;
PackedShown Pack(const Shown& iShown);
Shown Unpack(PackedShown iPacked);

// A property of a representation's overload that names none of its objects.
struct Stray {
  uint32_t rep = 0;
  std::string property;
  int32_t code = 0;
};

// A Grab or an Update, by representation: the call due and the call made, either of which
// may be missing when the enumeration gave other representations than due.
struct CallResult {
  std::string object;  // the representation's label
  HRESULT due = S_OK;
  HRESULT got = S_OK;
  bool isDue = false;
  bool made = false;
};

struct StepResult {
  StepKind kind = StepKind::Enumerate;
  std::size_t step = SIZE_MAX;  // index in the play; SIZE_MAX for the first enumeration

  // enumerate: the representations due and given: a representation's index, or -1 for an
  // object that is not one of the scenario's (then its label).
  std::vector<uint32_t> enumerationDue;
  std::vector<long> enumerationGot;
  std::vector<std::string> enumerationLabels;

  // capture, apply: the grabbers' or updaters' calls, by representation.
  std::vector<CallResult> calls;

  // capture: the code each object got in the scene, by play object (0 none); -1: not in the
  // product at that step.
  std::vector<int8_t> codeDue, codeGot;
  std::vector<Stray> strays;

  // apply: the flags of every set in the product afterwards (bit 0 enable, bit 1 visu), and
  // the notifications by owner.
  std::vector<uint32_t> sets;
  std::vector<uint8_t> flagsDue, flagsGot;
  std::map<std::string, int> notificationsDue, notificationsGot;

  // apply, display: the show attribute under the scene, by play object.
  std::vector<PackedShown> shownDue, shownGot;
  std::map<uint32_t, Shown> oddGot;  // the values kOdd stands for
  // apply, display: the records the scene keeps for objects removed since: by object, the
  // code due and the code given (0 none).
  struct Kept {
    uint32_t object = 0;
    int due = 0;
    int got = 0;
  };
  std::vector<Kept> kept;

  // Failure reports: how many were due, and where this step's begin among the host's.
  std::size_t reportsDue = 0;
  std::size_t firstReport = 0;
  std::size_t reportsGot = 0;

  Shown GotShown(uint32_t iObject) const {
    const PackedShown packed = shownGot[iObject];
    return packed == kOdd ? oddGot.at(iObject) : Unpack(packed);
  }
};

// What the player saw over the whole play, beside the steps.
struct PlaySeen {
  std::size_t properties = 0;  // in the overloads of every scene, read after each capture
  std::vector<bool> faultFired;
  bool balanced = true;
  std::string ledgerTable;
  std::vector<std::string> violations;
};

// How the results name what they hold: a quoted text, a show attribute, a result code ("S_OK",
// "E_FAIL", "E_UNEXPECTED", ... or the code in hexadecimal).
std::string Quote(const std::string& iText);
std::string ShownText(const Shown& iShown);
std::string ResultName(HRESULT iResult);

}  // namespace qovscene
