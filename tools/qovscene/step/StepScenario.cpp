// The mapping of a STEP model onto the runner's scenario: products, representations, one set per
// annotated part, and a play that captures a scene per saved view and applies each one.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "StepScenario.h"
#include "text/HiddenCharacters.h"

namespace qovscene::step {
namespace {

// Keys in the order written, so that the file reads as docs/scenario-format.md's examples do.
using Json = nlohmann::ordered_json;

// The length of the UTF-8 sequence at iAt, or 0 when the bytes there are none (a byte of
// another encoding, a sequence cut off, an overlong form, a surrogate, beyond U+10FFFF).
std::size_t Utf8At(const std::string& iText, std::size_t iAt) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(iText[i]); };
  const unsigned char lead = byte(iAt);
  if (lead < 0x80) return 1;
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || iAt + length > iText.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((byte(iAt + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = byte(iAt + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
      (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
    return 0;
  return length;
}

// A file's strings are bytes: what is not UTF-8 in them (a name in another encoding, a byte cut
// off) becomes U+FFFD, since the scenario is JSON, and so UTF-8 throughout.
std::string ValidUtf8(const std::string& iText) {
  std::string text;
  text.reserve(iText.size());
  for (std::size_t i = 0; i < iText.size();) {
    const std::size_t length = Utf8At(iText, i);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    text.append(iText, i, length);
    i += length;
  }
  return text;
}

// A name the runner accepts: valid UTF-8, no "/" (it separates occurrence labels) and no
// control or invisible format character (HiddenCharacters.h); each becomes "_".
std::string CleanName(const std::string& iName, bool iSlashAllowed) {
  const std::string valid = ValidUtf8(iName);
  std::string name;
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const std::size_t hidden = HiddenLength(valid, i);
    if (hidden > 0) {
      name += '_';
      i += hidden - 1;
    } else if (valid[i] == '/' && !iSlashAllowed) {
      name += '_';
    } else {
      name += valid[i];
    }
  }
  return name;
}

// Gives out names unique within one namespace: a name already taken gets " (2)", " (3)"...
// Each name remembers the number its next repeat starts from, so that many repeats of one name
// cost each one look, not one per earlier repeat.
class UniqueNames {
 public:
  std::string Take(const std::string& iName) {
    if (mTaken.insert(iName).second) return iName;
    int& next = mNext.emplace(iName, 2).first->second;
    std::string name;
    do {
      name = iName + " (" + std::to_string(next++) + ")";
    } while (!mTaken.insert(name).second);
    return name;
  }
  bool Taken(const std::string& iName) const { return mTaken.count(iName) != 0; }

 private:
  std::unordered_set<std::string> mTaken;
  std::unordered_map<std::string, int> mNext;
};

std::string Lower(std::string iText) {
  std::transform(iText.begin(), iText.end(), iText.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return iText;
}

std::string Uuid(const std::string& iStem, int iEntity) {
  return iStem + "#" + std::to_string(iEntity);
}

// The usage that closes a cycle of the product structure, or -1. oDone receives the
// definitions in the order the search is done with them, each after every one it places.
long FindCycle(const StepModel& iModel, std::vector<std::size_t>& oDone) {
  const std::size_t count = iModel.definitions.size();
  std::vector<std::vector<std::size_t>> below(count);
  for (std::size_t u = 0; u < iModel.usages.size(); ++u)
    below[iModel.usages[u].parent].push_back(u);
  enum : char { kNew, kOpen, kDone };
  std::vector<char> state(count, kNew);
  // Depth first, without recursion: a deep structure must not exhaust the stack.
  for (std::size_t start = 0; start < count; ++start) {
    if (state[start] != kNew) continue;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{start, 0}};
    state[start] = kOpen;
    while (!stack.empty()) {
      auto& [def, next] = stack.back();
      if (next == below[def].size()) {
        state[def] = kDone;
        oDone.push_back(def);
        stack.pop_back();
        continue;
      }
      const std::size_t usage = below[def][next++];
      const std::size_t child = iModel.usages[usage].child;
      if (state[child] == kOpen) return static_cast<long>(usage);
      if (state[child] == kNew) {
        state[child] = kOpen;
        stack.emplace_back(child, 0);
      }
    }
  }
  return -1;
}

// What a play can hold. The runner's scenario takes a product tree of kDeepestStructure levels
// and kMostOccurrences occurrences below its root; each scene keeps a record of every
// annotation, so the records are the views times the annotations: the stand-in host, which
// follows every value buffer a record keeps, holds about 1 KB a record, and a play takes about
// 10 us a record, so kMostSceneRecords play in about 2 GB and well within a minute.
constexpr std::size_t kDeepestStructure = 64;
constexpr std::size_t kMostOccurrences = 100000;
constexpr std::size_t kMostViews = 10000;
constexpr std::size_t kMostAnnotations = 1000000;
constexpr std::size_t kMostSceneRecords = 2000000;

// Why the model is more than a play can hold, or empty: its views, its annotations, the records
// its scenes would keep, the depth of its product structure (naming the usage that goes below
// the deepest level) or its occurrences. iDone is FindCycle's order; iRepresentations the
// representation instances of each definition.
std::string BeyondAPlay(const StepModel& iModel, const std::vector<std::size_t>& iDone,
                        const std::vector<bool>& iPlaced,
                        const std::vector<std::size_t>& iRepresentations) {
  const std::size_t views = iModel.views.size();
  const std::size_t annotations = iModel.annotations.size();
  if (views > kMostViews)
    return "the file saves " + std::to_string(views) + " views; a play takes at most " +
           std::to_string(kMostViews);
  if (annotations > kMostAnnotations)
    return "the file holds " + std::to_string(annotations) + " annotations; a play takes at most " +
           std::to_string(kMostAnnotations);
  if (views * annotations > kMostSceneRecords)
    return "the file's " + std::to_string(views) + " views of " + std::to_string(annotations) +
           " annotations would keep " + std::to_string(views * annotations) +
           " records in their scenes; a play keeps at most " + std::to_string(kMostSceneRecords);

  // Levels and occurrences of each definition, the ones it places first; counts stop past the
  // limit.
  const std::size_t count = iModel.definitions.size();
  std::vector<std::vector<std::size_t>> below(count);
  for (std::size_t u = 0; u < iModel.usages.size(); ++u)
    below[iModel.usages[u].parent].push_back(u);
  std::vector<std::size_t> levels(count, 0);
  std::vector<std::size_t> occurrences(count, 0);
  for (const std::size_t d : iDone) {
    occurrences[d] = iRepresentations[d];
    for (const std::size_t u : below[d]) {
      const std::size_t child = iModel.usages[u].child;
      levels[d] = std::max(levels[d], levels[child] + 1);
      occurrences[d] = std::min(occurrences[d] + 1 + occurrences[child], kMostOccurrences + 1);
    }
  }
  std::vector<std::size_t> tops;
  for (std::size_t d = 0; d < count; ++d)
    if (!iPlaced[d]) tops.push_back(d);
  // Several tops are placed once each in a root of the file's own: one level more.
  std::size_t rootLevels = levels[tops.front()];
  std::size_t rootOccurrences = occurrences[tops.front()];
  std::size_t deepest = tops.front();
  if (tops.size() > 1) {
    rootOccurrences = 0;
    for (const std::size_t top : tops) {
      if (levels[top] > levels[deepest]) deepest = top;
      rootOccurrences = std::min(rootOccurrences + 1 + occurrences[top], kMostOccurrences + 1);
    }
    rootLevels = levels[deepest] + 1;
  }
  if (rootLevels > kDeepestStructure) {
    // Down the deepest chain to the usage one level below the deepest the play takes.
    std::size_t level = tops.size() > 1 ? 1 : 0;
    std::size_t def = deepest;
    for (;;) {
      for (const std::size_t u : below[def]) {
        const std::size_t child = iModel.usages[u].child;
        if (levels[child] + 1 != levels[def]) continue;
        if (++level > kDeepestStructure)
          return "entity #" + std::to_string(iModel.usages[u].entity) +
                 ": the product structure goes more than " + std::to_string(kDeepestStructure) +
                 " levels deep here";
        def = child;
        break;
      }
    }
  }
  if (rootOccurrences > kMostOccurrences)
    return "the product structure gives more than " + std::to_string(kMostOccurrences) +
           " occurrences (each placement of a part or an assembly, along every usage above it)";
  return std::string();
}

// Where each annotation's set is kept, by the place the file gives it.
struct Holders {
  // By definition: the annotations of the set of its own shape, and of its placed instances.
  std::vector<std::vector<std::size_t>> own;
  std::vector<std::vector<std::size_t>> placedOf;
  // The annotations the file gives no place that has a representation; of those, each that
  // annotates an assembly without a shape representation, with that assembly.
  std::vector<std::size_t> unplaced;
  std::vector<std::pair<std::size_t, std::size_t>> onShapeless;
};

// The definition at the end of a component path: the one the last usage places, when the path
// leads down from iDefinition usage by usage; else -1.
long EndOfPath(const StepModel& iModel, long iDefinition, const std::vector<std::size_t>& iPath) {
  if (iDefinition < 0 || iPath.empty()) return -1;
  std::size_t at = static_cast<std::size_t>(iDefinition);
  for (const std::size_t u : iPath) {
    if (u >= iModel.usages.size() || iModel.usages[u].parent != at) return -1;
    at = iModel.usages[u].child;
  }
  return static_cast<long>(at);
}

Holders HoldersOf(const StepModel& iModel, const std::vector<bool>& iAssembly) {
  const std::size_t count = iModel.definitions.size();
  Holders holders{std::vector<std::vector<std::size_t>>(count),
                  std::vector<std::vector<std::size_t>>(count),
                  {},
                  {}};
  const auto represented = [&](std::size_t d) {
    return !iAssembly[d] || iModel.definitions[d].shaped;
  };
  for (std::size_t a = 0; a < iModel.annotations.size(); ++a) {
    const Annotation& note = iModel.annotations[a];
    if (note.definition < 0 || static_cast<std::size_t>(note.definition) >= count) {
      holders.unplaced.push_back(a);
      continue;
    }
    // A path that does not lead down from the definition is no path: the definition's own.
    const long end = EndOfPath(iModel, note.definition, note.path);
    const auto d = static_cast<std::size_t>(end >= 0 ? end : note.definition);
    if (!represented(d)) {
      holders.unplaced.push_back(a);
      holders.onShapeless.emplace_back(a, d);
    } else {
      (end >= 0 ? holders.placedOf : holders.own)[d].push_back(a);
    }
  }
  return holders;
}

// A set kept at one placed instance.
struct PlacedSet {
  std::string uuid;
  std::string at;  // the occurrence label
  std::vector<std::size_t> notes;
};

// The placements of each definition below the root: how many, and the first in the order of
// the product tree (depth first, each assembly's usages in file order), as its usages from a
// top down to it. Worked out at the first question, over the occurrences (which BeyondAPlay
// bounds).
class Placements {
 public:
  Placements(const StepModel& iModel, const std::vector<std::size_t>& iTops,
             const std::vector<std::vector<std::size_t>>& iUsagesOf)
      : mModel(iModel), mTops(iTops), mUsagesOf(iUsagesOf) {}

  std::size_t Count(std::size_t iDefinition) {
    Walk();
    return mCount[iDefinition];
  }

  std::vector<std::size_t> FirstChain(std::size_t iDefinition) {
    Walk();
    std::vector<std::size_t> chain;
    for (std::size_t node = mFirst[iDefinition]; node != kNone; node = mNodes[node].parent)
      if (mNodes[node].usage != kNone) chain.push_back(mNodes[node].usage);
    std::reverse(chain.begin(), chain.end());
    return chain;
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;
  struct Node {
    std::size_t definition;
    std::size_t usage;  // kNone for a top
    std::size_t parent;
  };

  void Walk() {
    if (!mNodes.empty()) return;
    mCount.assign(mModel.definitions.size(), 0);
    mFirst.assign(mModel.definitions.size(), kNone);
    std::vector<std::size_t> stack;
    for (auto top = mTops.rbegin(); top != mTops.rend(); ++top) {
      mNodes.push_back({*top, kNone, kNone});
      stack.push_back(mNodes.size() - 1);
    }
    while (!stack.empty()) {
      const std::size_t node = stack.back();
      stack.pop_back();
      const std::size_t d = mNodes[node].definition;
      ++mCount[d];
      if (mFirst[d] == kNone) mFirst[d] = node;
      const std::vector<std::size_t>& below = mUsagesOf[d];
      for (auto u = below.rbegin(); u != below.rend(); ++u) {
        mNodes.push_back({mModel.usages[*u].child, *u, node});
        stack.push_back(mNodes.size() - 1);
      }
    }
  }

  const StepModel& mModel;
  const std::vector<std::size_t>& mTops;
  const std::vector<std::vector<std::size_t>>& mUsagesOf;
  std::vector<Node> mNodes;
  std::vector<std::size_t> mCount;
  std::vector<std::size_t> mFirst;
};

// The lines about what the import leaves out: each camera that saves no view (their count and
// the first few beyond kNamedOneByOne), and each entity the reader could not give.
std::vector<std::string> Notes(const StepModel& iModel) {
  constexpr std::size_t kNamedOneByOne = 5;
  std::vector<std::string> notes;
  const std::vector<LeftOut>& cameras = iModel.camerasWithoutView;
  if (cameras.size() <= kNamedOneByOne) {
    for (const LeftOut& camera : cameras)
      notes.push_back("camera #" + std::to_string(camera.entity) +
                      " saves no view: " + camera.reason);
  } else {
    std::string line = std::to_string(cameras.size()) + " camera models save no view (";
    for (std::size_t c = 0; c < kNamedOneByOne; ++c)
      line += (c == 0 ? "#" : ", #") + std::to_string(cameras[c].entity);
    notes.push_back(line + " and " + std::to_string(cameras.size() - kNamedOneByOne) +
                    " more): no draughting model holds them as its view's camera");
  }
  for (const LeftOut& entity : iModel.failed)
    notes.push_back("entity #" + std::to_string(entity.entity) + " is left out: " + entity.reason);
  return notes;
}

}  // namespace

Kind KindOfName(const std::string& iName) {
  const std::string name = Lower(iName);
  if (name.find("dimension") != std::string::npos) return Kind::Dimension;
  if (name == "fcf" || name.find("tolerance") != std::string::npos) return Kind::Tolerance;
  if (name.find("datum") != std::string::npos) return Kind::Datum;
  return Kind::Other;
}

bool BuildImport(const StepModel& iModel, const std::string& iStem, const std::string& iFile,
                 Import& oImport, std::string& oError) {
  const auto& defs = iModel.definitions;
  if (defs.empty()) {
    oError = "the model holds no product definition";
    return false;
  }
  std::vector<std::size_t> done;
  if (const long usage = FindCycle(iModel, done); usage >= 0) {
    oError = "entity #" + std::to_string(iModel.usages[usage].entity) +
             ": the product structure contains itself";
    return false;
  }
  std::vector<bool> assembly(defs.size(), false);
  std::vector<bool> placed(defs.size(), false);
  for (const Usage& usage : iModel.usages) {
    assembly[usage.parent] = true;
    placed[usage.child] = true;
  }
  const Holders holders = HoldersOf(iModel, assembly);
  std::vector<std::size_t> representationsOf(defs.size(), 0);
  for (std::size_t d = 0; d < defs.size(); ++d)
    representationsOf[d] =
        (!assembly[d] || !holders.own[d].empty() ? 1 : 0) + (holders.placedOf[d].empty() ? 0 : 1);
  oError = BeyondAPlay(iModel, done, placed, representationsOf);
  if (!oError.empty()) return false;
  const std::string stem = CleanName(iStem, true);

  // Names: products and representations each unique in their own list; the names that each
  // product gives its instances and representation instances, unique among them all (they
  // label its occurrences).
  UniqueNames productNames;
  UniqueNames repNames;
  std::vector<std::string> productName(defs.size());
  std::vector<std::string> repName(defs.size());
  std::vector<std::string> placedName(defs.size());
  for (std::size_t d = 0; d < defs.size(); ++d) {
    const std::string name = CleanName(defs[d].name, false);
    productName[d] =
        productNames.Take(name.empty() ? "product #" + std::to_string(defs[d].entity) : name);
  }
  const auto shapeName = [&](std::size_t d) {
    const std::string name = CleanName(defs[d].shapeName, false);
    return name.empty() ? productName[d] : name;
  };
  for (std::size_t d = 0; d < defs.size(); ++d)
    if (!assembly[d]) repName[d] = repNames.Take(shapeName(d));
  // Those that assemblies and placed instances add come after every part's, so that a part's
  // name is the one it has in a model without them.
  for (std::size_t d = 0; d < defs.size(); ++d) {
    if (assembly[d] && !holders.own[d].empty()) repName[d] = repNames.Take(shapeName(d));
    if (!holders.placedOf[d].empty())
      placedName[d] = repNames.Take((repName[d].empty() ? shapeName(d) : repName[d]) + " (placed)");
  }
  std::vector<UniqueNames> childNames(defs.size());
  std::vector<std::string> usageName(iModel.usages.size());
  std::vector<std::vector<std::size_t>> usagesOf(defs.size());  // each assembly's, in file order
  for (std::size_t u = 0; u < iModel.usages.size(); ++u)
    usagesOf[iModel.usages[u].parent].push_back(u);
  std::vector<std::string> repInstanceName(defs.size());
  std::vector<std::string> placedInstanceName(defs.size());
  for (std::size_t d = 0; d < defs.size(); ++d) {
    for (const std::size_t u : usagesOf[d]) {
      const Usage& usage = iModel.usages[u];
      std::string name = CleanName(usage.name, false);
      if (name.empty()) name = productName[usage.child];
      usageName[u] = childNames[d].Take(name);
    }
    if (!repName[d].empty()) repInstanceName[d] = childNames[d].Take(repName[d]);
    if (!placedName[d].empty()) placedInstanceName[d] = childNames[d].Take(placedName[d]);
  }

  // The root: the one product placed nowhere, else a product of the file's own that places each.
  std::vector<std::size_t> tops;
  for (std::size_t d = 0; d < defs.size(); ++d)
    if (!placed[d]) tops.push_back(d);
  std::string root = productName[tops.front()];
  std::vector<std::string> topName(defs.size());  // the root's instance of each top, if its own
  if (tops.size() > 1) {
    // Named after the file's stem, as a product name must be: no "/" in it.
    const std::string name = CleanName(iStem, false);
    root = productNames.Take(name.empty() ? "model" : name);
    UniqueNames instanceNames;
    for (const std::size_t d : tops) topName[d] = instanceNames.Take(productName[d]);
  }

  // Each annotation's set: that of the definition whose shape it annotates, or of the placed
  // instance it annotates; where the file gives neither, or names a definition that has no
  // representation, the first part that the file names for any annotation, else the first part.
  long firstPart = -1;
  for (std::size_t d = 0; d < defs.size() && firstPart < 0; ++d)
    if (!assembly[d]) firstPart = static_cast<long>(d);
  long fallback = -1;
  for (const Annotation& note : iModel.annotations)
    if (fallback < 0 && note.definition >= 0 && !assembly[note.definition])
      fallback = note.definition;
  if (fallback < 0) fallback = firstPart;
  std::vector<std::vector<std::size_t>> notesOf = holders.own;
  for (const std::size_t a : holders.unplaced) notesOf[fallback].push_back(a);
  std::sort(notesOf[fallback].begin(), notesOf[fallback].end());
  std::vector<std::string> notes;
  for (const auto& [a, d] : holders.onShapeless)
    notes.push_back("annotation #" + std::to_string(iModel.annotations[a].entity) +
                    " annotates assembly \"" + productName[d] +
                    "\", which has no shape representation: it joins the set of part \"" +
                    productName[fallback] + "\"");

  // The placed instances' sets, each at the occurrence of its definition's placed
  // representation below the first placement of the path's assembly.
  Placements placements(iModel, tops, usagesOf);
  std::vector<std::vector<PlacedSet>> placedSetsOf(defs.size());
  {
    std::map<std::vector<std::size_t>, std::pair<std::size_t, std::size_t>> setAt;
    for (std::size_t d = 0; d < defs.size(); ++d) {
      for (const std::size_t a : holders.placedOf[d]) {
        const Annotation& note = iModel.annotations[a];
        std::vector<std::size_t> chain = placements.FirstChain(note.definition);
        chain.insert(chain.end(), note.path.begin(), note.path.end());
        auto [at, added] = setAt.emplace(chain, std::make_pair(d, placedSetsOf[d].size()));
        if (added) {
          PlacedSet set;
          set.uuid = stem + "#";
          set.at = root;
          const std::size_t top = iModel.usages[chain.front()].parent;
          if (!topName[top].empty()) set.at += "/" + topName[top];
          for (std::size_t c = 0; c < chain.size(); ++c) {
            set.uuid += (c == 0 ? "" : "/#") + std::to_string(iModel.usages[chain[c]].entity);
            set.at += "/" + usageName[chain[c]];
          }
          set.at += "/" + placedInstanceName[d];
          placedSetsOf[d].push_back(std::move(set));
        }
        PlacedSet& set = placedSetsOf[at->second.first][at->second.second];
        set.notes.push_back(a);
        if (const std::size_t times = placements.Count(note.definition); times > 1)
          notes.push_back("annotation #" + std::to_string(note.entity) +
                          " annotates one placed instance below assembly \"" +
                          productName[note.definition] + "\", which is placed " +
                          std::to_string(times) + " times: it is kept at the first, " + set.at);
      }
    }
  }

  Json products = Json::array();
  Json representations = Json::array();
  std::vector<std::string> noteUuids;  // in the order of the sets and their lists
  const auto setOf = [&](const std::vector<std::size_t>& iNotes, const std::string& iUuid) {
    Json lists[4] = {Json::array(), Json::array(), Json::array(), Json::array()};
    for (const std::size_t a : iNotes) {
      const Annotation& note = iModel.annotations[a];
      Json member = {{"uuid", Uuid(stem, note.entity)}};
      if (!note.alias.empty()) member["alias"] = ValidUtf8(note.alias);
      lists[static_cast<int>(note.kind)].push_back(member);
    }
    Json members = Json::object();
    const char* const names[4] = {"A", "B", "C", "D"};
    for (int l = 0; l < 4; ++l) {
      for (const Json& member : lists[l]) noteUuids.push_back(member["uuid"]);
      if (!lists[l].empty()) members[names[l]] = lists[l];
    }
    return Json{{"uuid", iUuid}, {"members", members}};
  };
  for (std::size_t d = 0; d < defs.size(); ++d) {
    Json product = {{"name", productName[d]}};
    if (assembly[d]) {
      Json instances = Json::array();
      for (const std::size_t u : usagesOf[d])
        instances.push_back({{"name", usageName[u]}, {"of", productName[iModel.usages[u].child]}});
      product["instances"] = instances;
    }
    Json instances = Json::array();
    if (!repName[d].empty())
      instances.push_back({{"name", repInstanceName[d]}, {"of", repName[d]}});
    if (!placedName[d].empty())
      instances.push_back({{"name", placedInstanceName[d]}, {"of", placedName[d]}});
    if (!instances.empty()) product["representations"] = instances;
    products.push_back(product);

    if (!repName[d].empty()) {
      Json rep = {{"name", repName[d]}, {"sets", Json::array()}};
      if (!notesOf[d].empty()) rep["sets"].push_back(setOf(notesOf[d], Uuid(stem, defs[d].entity)));
      representations.push_back(rep);
    }
    if (!placedName[d].empty()) {
      Json rep = {{"name", placedName[d]}, {"way", "occurrence"}, {"sets", Json::array()}};
      for (const PlacedSet& set : placedSetsOf[d]) {
        const Json entry = setOf(set.notes, set.uuid);
        rep["sets"].push_back(
            {{"uuid", entry["uuid"]}, {"at", set.at}, {"members", entry["members"]}});
      }
      representations.push_back(rep);
    }
  }
  if (tops.size() > 1) {
    Json instances = Json::array();
    for (const std::size_t d : tops)
      instances.push_back({{"name", topName[d]}, {"of", productName[d]}});
    products.push_back({{"name", root}, {"instances", instances}});
  }

  // The scenes: one per view, named after it; a view without a name, or with the name of an
  // earlier one, is "view N" (its position).
  std::vector<ViewTruth> truth;
  UniqueNames sceneNames;
  for (std::size_t v = 0; v < iModel.views.size(); ++v) {
    const View& view = iModel.views[v];
    std::string name = CleanName(view.name, true);
    if (name.empty() || sceneNames.Taken(name)) name = "view " + std::to_string(v + 1);
    ViewTruth entry{sceneNames.Take(name), {}, view.entity, view.counted};
    for (const std::size_t a : view.presented)
      entry.presented.push_back(Uuid(stem, iModel.annotations[a].entity));
    truth.push_back(std::move(entry));
  }

  // The runner enumerates the root before the first step. Each view is one step of its own
  // annotations (the sets are enabled as they load, and nothing disables them), so that the
  // play grows with the views and what they present, never with their product.
  Json play = Json::array();
  for (const ViewTruth& view : truth) {
    play.push_back({{"show-only", view.presented}});
    play.push_back({{"capture", view.name}});
  }
  for (const ViewTruth& view : truth) play.push_back({{"apply", view.name}});

  const Json document = {{"name", ValidUtf8(iFile)},
                         {"root", root},
                         {"products", products},
                         {"representations", representations},
                         {"play", play}};
  oImport.scenario = document.dump(2) + "\n";
  oImport.views = std::move(truth);
  oImport.annotations = std::move(noteUuids);
  oImport.cameras = iModel.cameras;
  oImport.camerasWithoutView.clear();
  for (const LeftOut& camera : iModel.camerasWithoutView)
    oImport.camerasWithoutView.push_back(camera.entity);
  oImport.annotationsCounted = iModel.annotationsCounted;
  oImport.notes = Notes(iModel);
  oImport.notes.insert(oImport.notes.end(), notes.begin(), notes.end());
  return true;
}

}  // namespace qovscene::step
