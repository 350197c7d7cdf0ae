/*
 * Writes a synthetic product with a given number of annotations as scenario JSON. The counts of
 * sets, groups and cells are worked out first, then the text follows in one pass: the product
 * tree, the representations with their sets, and last the changes. The tree refers to parts by
 * name only, so the names built there must match those of the representations and the occurrence
 * paths written later. Changes are gathered while the sets are written and stay in memory until
 * the end, because they come last in the text.
 */
#include "Generate.h"

#include <cstdio>
#include <string>
#include <vector>

namespace qovscene {

namespace {

constexpr std::size_t kPerSet = 100;
constexpr std::size_t kRepsPerGroup = 100;
constexpr std::size_t kOccurrencesPerRep = 10;

// Both kinds of UUID begin with the set's index in at least eight hex digits. The second group,
// 5e70 here and a770 for annotations, keeps a set from sharing a UUID with an annotation.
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

}  // namespace

void WriteGeneratedScenario(std::size_t iAnnotations, std::ostream& oOut) {
  // Rounds up, so 250 annotations make 3 sets. Zero still makes one set, with empty member lists.
  const std::size_t sets = iAnnotations == 0 ? 1 : (iAnnotations + kPerSet - 1) / kPerSet;
  // Rounds down: 2500 annotations make 25 sets, 2 placed by occurrence and 23 by instance, in one
  // group and one cell.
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
  out += " ] }";
  for (std::size_t g = 0; g < groups; ++g) {
    out += ",\n    { \"name\": \"Group" + std::to_string(g) + "\", \"representations\": [";
    // The last group stops at the number of instance sets: with 250 of them, group 2 holds parts
    // 200 to 249.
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
  changes.reserve(iAnnotations / 10 + 1);
  std::size_t annotation = 0;  // counts every annotation written
  auto writeSet = [&](std::size_t iSet, const std::string& iAt) {
    // The last set takes what the full ones leave: of 250 annotations, set 2 gets 50.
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
      // List A takes members 0, 4, 8 and so on, list B 1, 5, 9. The annotation count runs on in
      // written order across lists and sets, so it differs from the member index in the UUID.
      for (std::size_t m = list; m < members; m += 4, ++annotation) {
        const std::string uuid = AnnotationUuid(iSet, m);
        const bool hidden = annotation % 7 == 3;
        out += std::string(firstMember ? "" : ",") + "\n          { \"uuid\": \"" + uuid +
               "\", \"alias\": \"Note " + std::to_string(annotation) + "\"" +
               (hidden ? ", \"shown\": false" : "") + " }";
        firstMember = false;
        // Every tenth annotation yields a change against its initial state: annotation 10 starts
        // hidden (10 % 7 is 3), so it gets a "show".
        if (annotation % 10 != 0) continue;
        // One change in fifty acts on the whole set instead: annotation 490 disables set 4, and
        // 1990 enables set 19, which was written disabled.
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
      // The last cell may have fewer sets than its ten instances: with 25 sets it stops after sets
      // 23 and 24.
      if (set >= sets) break;
      if (k > 0) out += ",";
      writeSet(set,
               "Assembly/cell." + std::to_string(c) + "." + std::to_string(k) + "/cell-part.1");
    }
    out += " ] }";
  }
  out += "\n  ],\n  \"changes\": [";
  for (std::size_t c = 0; c < changes.size(); ++c)
    out += std::string(c == 0 ? "" : ",") + "\n    " + changes[c];
  out += "\n  ]\n}\n";
  flush();
}

}  // namespace qovscene
