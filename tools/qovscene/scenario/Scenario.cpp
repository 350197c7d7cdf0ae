// The objects of a scenario, and the names and paths the messages give them.
#include "Scenario.h"

#include <map>
#include <utility>

namespace qovscene {

// Takes 0 to kMemberLists - 1, giving 'A' to 'D'.
char ListName(int iList) { return static_cast<char>('A' + iList); }

const char* StepKey(StepKind iKind) {
  // Indexed by the value of the kind, so the order must be that of StepKind: Remove is 12 and
  // finds "remove". A new kind needs its key at the same position.
  static const char* const kKeys[] = {"enumerate", "capture",        "apply",     "display",
                                      "hide",      "show",           "show-only", "enable",
                                      "disable",   "add-annotation", "add-set",   "add-instance",
                                      "remove",    "remove-instance"};
  return kKeys[static_cast<int>(iKind)];
}

std::vector<ObjectId> AllObjects(const Scenario& iScenario) {
  std::vector<ObjectId> objects;
  objects.reserve(CountSets(iScenario) + CountAnnotations(iScenario));
  for (uint32_t r = 0; r < iScenario.representations.size(); ++r) {
    const Representation& rep = iScenario.representations[r];
    for (uint32_t s = 0; s < rep.sets.size(); ++s) {
      // List -1 marks the set itself, and its member number has no meaning.
      objects.push_back({r, s, -1, 0});
      for (int32_t list = 0; list < kMemberLists; ++list)
        for (uint32_t m = 0; m < rep.sets[s].members[list].size(); ++m)
          objects.push_back({r, s, list, m});
    }
  }
  return objects;
}

const Set& SetOf(const Scenario& iScenario, const ObjectId& iId) {
  return iScenario.representations[iId.rep].sets[iId.set];
}

const std::string& UuidOf(const Scenario& iScenario, const ObjectId& iId) {
  return NamedOf(iScenario, iId).uuid;
}

const Named& NamedOf(const Scenario& iScenario, const ObjectId& iId) {
  // Both results refer into the scenario, so they may dangle once an edit appends to the lists
  // they lie in.
  const Set& set = SetOf(iScenario, iId);
  if (iId.IsSet()) return set;
  return set.members[iId.list][iId.member];
}

std::string SetPath(std::size_t iRep, std::size_t iSet) {
  return "/representations/" + std::to_string(iRep) + "/sets/" + std::to_string(iSet);
}

// Representation 2, set 0, list 1, member 5 gives /representations/2/sets/0/members/B/5.
std::string ObjectPath(const ObjectId& iId) {
  std::string path = SetPath(iId.rep, iId.set);
  if (!iId.IsSet())
    path += std::string("/members/") + ListName(iId.list) + "/" + std::to_string(iId.member);
  return path;
}

std::size_t CountSets(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations) count += rep.sets.size();
  return count;
}

std::size_t CountAnnotations(const Scenario& iScenario) {
  std::size_t count = 0;
  for (const Representation& rep : iScenario.representations)
    for (const Set& set : rep.sets)
      for (const auto& list : set.members) count += list.size();
  return count;
}

std::vector<uint32_t> SetObjects(const Scenario& iScenario) {
  std::vector<uint32_t> setObject(iScenario.playObjects.size(), 0);
  // Keyed by both numbers, as set numbers start again at 0 in each representation.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> sets;
  for (uint32_t i = 0; i < iScenario.playObjects.size(); ++i) {
    const ObjectId& id = iScenario.playObjects[i];
    // Entered before the lookup, so a set finds itself. A member finds its set however far back it
    // lies, but a member ahead of its set would make at() throw.
    if (id.IsSet()) sets[{id.rep, id.set}] = i;
    setObject[i] = sets.at({id.rep, id.set});
  }
  return setObject;
}

}  // namespace qovscene
