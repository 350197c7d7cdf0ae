#include "Generate.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace qovscene {

namespace {

constexpr std::size_t kPerSet = 100;
constexpr std::size_t kRepsPerGroup = 100;
constexpr std::size_t kOccurrencesPerRep = 10;

std::string SetUuid(std::size_t iSet) {
  char text[64];
  std::snprintf(text, sizeof text, "%08zx-5e70-4000-8000-000000000000", iSet);
  return text;
}

std::string AnnotationUuid(std::size_t iSet, std::size_t iMember) {
  char text[64];
  std::snprintf(text, sizeof text, "%08zx-a770-4000-8000-%012zx", iSet, iMember);
  return text;
}

// The objects an edit adds: the edit's number, and the member's for a set's members.
std::string AddedUuid(std::size_t iEdit, std::size_t iMember) {
  char text[64];
  std::snprintf(text, sizeof text, "%08zx-add0-4000-8000-%012zx", iEdit, iMember);
  return text;
}

// The play's parts: how many spare representations the edits add sets to.
constexpr std::size_t kEditKinds = 6;
std::size_t SpareCount(std::size_t iEdits) { return (iEdits + kEditKinds - 3) / kEditKinds; }

constexpr char kNothing[] = "{ \"enumerate\": true }";

// One edit of the play, by its number: the kinds take turns, each working on objects of its
// own, so that no edit names what another removed. The lower half of the instance-way sets is
// never removed: annotations are added there, and removed only from list B, whose members are
// never among the ones the scenes hide and show (one in ten). An edit that finds nothing to
// work on enumerates the root again.
std::string Edit(std::size_t iEdit, std::size_t iAnnotations, std::size_t iSets,
                 std::size_t iInstanceSets, std::size_t iCells) {
  const std::size_t turn = iEdit / kEditKinds;
  const std::size_t half = (iInstanceSets + 1) / 2;
  if (half == 0) return kNothing;
  const std::size_t keep = (2 * turn) % half;
  const bool cell = turn % 2 == 0 && iCells > 0;
  switch (iEdit % kEditKinds) {
    case 0:
      return "{ \"add-annotation\": { \"set\": \"" + SetUuid(keep) +
             "\", \"list\": \"B\", \"uuid\": \"" + AddedUuid(iEdit, 0) + "\", \"alias\": \"Added " +
             std::to_string(iEdit) + "\" } }";
    case 1: {
      const std::size_t set = (2 * (turn / 5) + 1) % half;
      const std::size_t members = set + 1 == iSets ? iAnnotations - set * kPerSet : kPerSet;
      const std::size_t member = 4 * (turn % 5) + 1;  // list B, written 25th to 29th
      if (member >= members || turn / 5 >= half) return kNothing;
      return "{ \"remove\": \"" + AnnotationUuid(set, member) + "\" }";
    }
    case 2: {
      std::string set = "{ \"add-set\": { \"representation\": \"Spare" + std::to_string(turn) +
                        "\", \"uuid\": \"" + AddedUuid(iEdit, 0) + "\", \"alias\": \"Added set " +
                        std::to_string(iEdit) + "\", \"members\": { \"A\": [";
      for (std::size_t m = 1; m <= 4; ++m)
        set += std::string(m == 1 ? "" : ",") + " { \"uuid\": \"" + AddedUuid(iEdit, m) + "\"" +
               (m == 4 ? ", \"shown\": false" : "") + " }";
      return set + " ] } } }";
    }
    case 3:
      // A cell placed once more, or a part placed a second time on the instance way.
      if (cell)
        return "{ \"add-instance\": { \"product\": \"Assembly\", \"name\": \"again." +
               std::to_string(iEdit) + "\", \"of\": \"Cell" + std::to_string(turn / 2 % iCells) +
               "\" } }";
      return "{ \"add-instance\": { \"product\": \"Spares\", \"name\": \"again." +
             std::to_string(iEdit) + "\", \"of\": \"Part" + std::to_string(keep) + "\" } }";
    case 4:
      if (turn >= iSets - half) return kNothing;
      return "{ \"remove\": \"" + SetUuid(iSets - 1 - turn) + "\" }";
    default:
      break;
  }
  return std::string("{ \"remove-instance\": { \"product\": \"") + (cell ? "Assembly" : "Spares") +
         "\", \"name\": \"again." + std::to_string(iEdit - 2) + "\" } }";
}

}  // namespace

void WriteGeneratedScenario(std::size_t iAnnotations, std::ostream& oOut) {
  WriteGeneratedScenario(iAnnotations, 2, 0, oOut);
}

void WriteGeneratedScenario(std::size_t iAnnotations, std::size_t iScenes, std::size_t iEdits,
                            std::ostream& oOut) {
  const bool play = iScenes != 2 || iEdits != 0;
  const std::size_t spares = play ? SpareCount(iEdits) : 0;
  const bool spareProduct = play && iEdits > 2;
  const std::size_t sets = iAnnotations == 0 ? 1 : (iAnnotations + kPerSet - 1) / kPerSet;
  const std::size_t occurrenceSets = sets / 10;
  const std::size_t instanceSets = sets - occurrenceSets;
  const std::size_t groups = (instanceSets + kRepsPerGroup - 1) / kRepsPerGroup;
  const std::size_t cells = (occurrenceSets + kOccurrencesPerRep - 1) / kOccurrencesPerRep;

  // Written out set by set, so that the text of a large product is never held whole.
  std::string out;
  auto flush = [&] {
    oOut << out;
    out.clear();
  };
  out += "{\n  \"name\": \"generated-" + std::to_string(iAnnotations) + "\",\n";
  out += "  \"root\": \"Assembly\",\n  \"products\": [\n";
  out += "    { \"name\": \"Assembly\", \"instances\": [";
  bool first = true;
  for (std::size_t g = 0; g < groups; ++g) {
    out += std::string(first ? "" : ",") + "\n      { \"name\": \"group." + std::to_string(g) +
           "\", \"of\": \"Group" + std::to_string(g) + "\" }";
    first = false;
  }
  for (std::size_t c = 0; c < cells; ++c)
    for (std::size_t k = 0; k < kOccurrencesPerRep; ++k) {
      out += std::string(first ? "" : ",") + "\n      { \"name\": \"cell." + std::to_string(c) +
             "." + std::to_string(k) + "\", \"of\": \"Cell" + std::to_string(c) + "\" }";
      first = false;
    }
  if (spareProduct)
    out += std::string(first ? "" : ",") + "\n      { \"name\": \"spares\", \"of\": \"Spares\" }";
  out += " ] }";
  if (spareProduct) {
    out += ",\n    { \"name\": \"Spares\", \"representations\": [";
    for (std::size_t j = 0; j < spares; ++j)
      out += std::string(j == 0 ? "" : ",") + " { \"name\": \"spare." + std::to_string(j) +
             "\", \"of\": \"Spare" + std::to_string(j) + "\" }";
    out += " ] }";
  }
  for (std::size_t g = 0; g < groups; ++g) {
    out += ",\n    { \"name\": \"Group" + std::to_string(g) + "\", \"representations\": [";
    for (std::size_t r = g * kRepsPerGroup; r < std::min(instanceSets, (g + 1) * kRepsPerGroup);
         ++r)
      out += std::string(r == g * kRepsPerGroup ? "" : ",") + " { \"name\": \"part." +
             std::to_string(r) + "\", \"of\": \"Part" + std::to_string(r) + "\" }";
    out += " ] }";
  }
  for (std::size_t c = 0; c < cells; ++c)
    out += ",\n    { \"name\": \"Cell" + std::to_string(c) +
           "\", \"representations\": [ { \"name\": \"cell-part.1\", \"of\": \"CellPart" +
           std::to_string(c) + "\" } ] }";
  out += "\n  ],\n  \"representations\": [";

  std::vector<std::string> changes;
  changes.reserve(play ? 0 : iAnnotations / 10 + 1);
  // The play's: one annotation in ten, with its group of ten and whether it is hidden now.
  struct Toggle {
    std::size_t set;
    std::size_t member;
    std::size_t group;
    bool hidden;
  };
  std::vector<Toggle> toggles;
  std::size_t annotation = 0;  // counts every annotation written
  auto writeSet = [&](std::size_t iSet, const std::string& iAt) {
    const std::size_t members = iSet + 1 == sets ? iAnnotations - iSet * kPerSet : kPerSet;
    out += "\n      { \"uuid\": \"" + SetUuid(iSet) + "\", \"alias\": \"Set " +
           std::to_string(iSet) + "\"";
    if (iSet % 20 == 19) out += ", \"enable\": false";
    if (!iAt.empty()) out += ", \"at\": \"" + iAt + "\"";
    out += ", \"members\": {";
    for (int list = 0; list < 4; ++list) {
      out += std::string(list == 0 ? "" : ",") + "\n        \"" + static_cast<char>('A' + list) +
             "\": [";
      bool firstMember = true;
      for (std::size_t m = list; m < members; m += 4, ++annotation) {
        const std::string uuid = AnnotationUuid(iSet, m);
        const bool hidden = annotation % 7 == 3;
        out += std::string(firstMember ? "" : ",") + "\n          { \"uuid\": \"" + uuid +
               "\", \"alias\": \"Note " + std::to_string(annotation) + "\"" +
               (hidden ? ", \"shown\": false" : "") + " }";
        firstMember = false;
        if (annotation % 10 != 0) continue;
        if (play) {
          // Only sets no edit removes.
          if (iSet < (instanceSets + 1) / 2) toggles.push_back({iSet, m, annotation / 10, hidden});
          continue;
        }
        if ((annotation / 10) % 50 == 49)
          changes.push_back(std::string("{ \"") + (iSet % 2 == 0 ? "disable" : "enable") +
                            "\": \"" + SetUuid(iSet) + "\" }");
        else
          changes.push_back(std::string("{ \"") + (hidden ? "show" : "hide") + "\": \"" + uuid +
                            "\" }");
      }
      out += " ]";
    }
    out += " } }";
    flush();
  };

  for (std::size_t r = 0; r < instanceSets; ++r) {
    out += std::string(r == 0 ? "" : ",") + "\n    { \"name\": \"Part" + std::to_string(r) +
           "\", \"sets\": [";
    writeSet(r, "");
    out += " ] }";
  }
  for (std::size_t c = 0; c < cells; ++c) {
    out += std::string(instanceSets == 0 && c == 0 ? "" : ",") + "\n    { \"name\": \"CellPart" +
           std::to_string(c) + "\", \"way\": \"occurrence\", \"sets\": [";
    for (std::size_t k = 0; k < kOccurrencesPerRep; ++k) {
      const std::size_t set = instanceSets + c * kOccurrencesPerRep + k;
      if (set >= sets) break;
      if (k > 0) out += ",";
      writeSet(set,
               "Assembly/cell." + std::to_string(c) + "." + std::to_string(k) + "/cell-part.1");
    }
    out += " ] }";
  }
  for (std::size_t j = 0; spareProduct && j < spares; ++j)
    out += ",\n    { \"name\": \"Spare" + std::to_string(j) + "\" }";
  if (!play) {
    out += "\n  ],\n  \"changes\": [";
    for (std::size_t c = 0; c < changes.size(); ++c)
      out += std::string(c == 0 ? "" : ",") + "\n    " + changes[c];
    out += "\n  ]\n}\n";
    flush();
    return;
  }

  // The play: scene k differs from the one before by the shown state of the annotations of
  // group k (one in ten, every K-th group of ten), and every third by a set switched off; the
  // scenes are captured in turn, then applied in turn, the edits spread over the 2K places
  // after a capture or an apply.
  out += "\n  ],\n  \"play\": [";
  bool firstStep = true;
  auto step = [&](const std::string& iStep) {
    out += std::string(firstStep ? "" : ",") + "\n    " + iStep;
    firstStep = false;
    if (out.size() > (1 << 16)) flush();
  };
  const std::size_t slots = 2 * iScenes;
  std::size_t edit = 0;
  auto edits = [&](std::size_t iSlot) {
    for (; edit < iEdits && edit * slots / iEdits <= iSlot; ++edit)
      step(Edit(edit, iAnnotations, sets, instanceSets, cells));
  };
  std::string switchedOff;
  for (std::size_t k = 0; k < iScenes; ++k) {
    if (k > 0) {
      for (const Toggle& toggle : toggles)
        if (toggle.group % iScenes == k)
          step(std::string("{ \"") + (toggle.hidden ? "show" : "hide") + "\": \"" +
               AnnotationUuid(toggle.set, toggle.member) + "\" }");
      for (std::size_t t = 0; t < toggles.size(); ++t) {
        Toggle& toggle = toggles[t];
        if (toggle.group % iScenes == k) toggle.hidden = !toggle.hidden;
      }
      if (!switchedOff.empty()) step("{ \"enable\": \"" + switchedOff + "\" }");
      switchedOff.clear();
      if (k % 3 == 2 && k % sets < (instanceSets + 1) / 2) {
        switchedOff = SetUuid(k % sets);
        step("{ \"disable\": \"" + switchedOff + "\" }");
      }
      if (iEdits > 0) step("{ \"enumerate\": true }");
    }
    step("{ \"capture\": \"S" + std::to_string(k) + "\" }");
    edits(k);
  }
  for (std::size_t k = 0; k < iScenes; ++k) {
    step("{ \"apply\": \"S" + std::to_string(k) + "\" }");
    edits(iScenes + k);
  }
  out += "\n  ]\n}\n";
  flush();
}

}  // namespace qovscene
