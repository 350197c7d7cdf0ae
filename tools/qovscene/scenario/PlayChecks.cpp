// The checks of a play: each step is resolved against the product as the steps before it
// left it, so that what is due and the player only follow indices.
#include <map>
#include <unordered_map>

#include "PlayChecks.h"
#include "ScenarioChecks.h"
#include "Structure.h"
#include "text/Text.h"

namespace qovscene {

namespace {

// An object's place in the play: live, or removed by the step at that path.
struct Known {
  // Index into playObjects. It stays good for the whole play, because removed objects are marked
  // here and never taken out of that list.
  uint32_t object = 0;
  std::string removedAt;  // empty while it is in the product
};

// Plays the steps in order against a model of the product. The scenario's own lists of sets,
// annotations, objects and occurrences are only appended to here, so an index given to a step
// keeps its meaning. What is present at a given step is told by m_Known for objects, by
// m_Structure for the tree, and by the two kept tables for the places that hold a set. Each edit
// updates them before the next step is resolved, so steps cannot be resolved out of order.
class PlayChecker {
 public:
  // Expects the tree to be resolved already: child targets, occurrences and the site of each
  // occurrence-way set are read as they stand.
  explicit PlayChecker(Scenario& ioScenario) : m_Scenario(ioScenario), m_Structure(ioScenario) {
    m_Scenario.playObjects = AllObjects(m_Scenario);
    // Taken before any step appends, so it marks where the tree's own objects end and the added
    // ones begin.
    m_Scenario.treeObjects = m_Scenario.playObjects.size();
    m_Known.reserve(m_Scenario.playObjects.size());
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i)
      m_Known.emplace(UuidOf(m_Scenario, m_Scenario.playObjects[i]), Known{i, {}});
    for (std::size_t p = 0; p < m_Scenario.products.size(); ++p)
      m_Products.emplace(m_Scenario.products[p].name, p);
    for (std::size_t r = 0; r < m_Scenario.representations.size(); ++r)
      m_Reps.emplace(m_Scenario.representations[r].name, r);
    // Where the tree's sets are kept.
    m_KeptByRep.assign(m_Scenario.representations.size(), kNone);
    // Counts along with playObjects, so the tables hold play object numbers and not positions in a
    // representation's sets.
    uint32_t index = 0;
    for (const ObjectId& id : m_Scenario.playObjects) {
      if (id.IsSet()) {
        const Representation& rep = m_Scenario.representations[id.rep];
        if (rep.way == SetWay::Instance)
          m_KeptByRep[id.rep] = index;
        else
          m_KeptAt[rep.sets[id.set].site] = index;
      }
      ++index;
    }
    // If a representation has several instances the last one read stays, and with none the entry
    // is product 0 with an empty name. So an entry means something only while m_KeptByRep names a
    // set for that representation.
    m_InstanceSite.resize(m_Scenario.representations.size());
    for (std::size_t p = 0; p < m_Scenario.products.size(); ++p)
      for (const Child& child : m_Scenario.products[p].representations)
        m_InstanceSite[child.target] = {p, child.name};
  }

  void Run() {
    for (PlayStep& step : m_Scenario.play) Resolve(step);
  }

 private:
  // Stands for a free place in m_KeptByRep, where 0 could not, being the number of a real object.
  static constexpr uint32_t kNone = UINT32_MAX;

  void Resolve(PlayStep& ioStep) {
    switch (ioStep.kind) {
      case StepKind::Enumerate:
        return;
      case StepKind::Capture: {
        // The scene's number is the count of scenes before this one is pushed, so the first
        // capture gets 0 and the second 1. On a repeated name emplace leaves the first entry
        // alone, and its path goes into the message.
        auto entry =
            m_Scenes.emplace(ioStep.name, std::make_pair(m_Scenario.scenes.size(), ioStep.where));
        if (!entry.second)
          Fail(ioStep.where, "scene " + Quoted(ioStep.name) +
                                 " is captured a second time (first at " +
                                 entry.first->second.second + ")");
        ioStep.scene = m_Scenario.scenes.size();
        m_Scenario.scenes.push_back(ioStep.name);
        return;
      }
      case StepKind::Apply:
      case StepKind::Display: {
        // Captures are entered as the walk meets them, so a scene captured only later in the play
        // is not found here.
        auto found = m_Scenes.find(ioStep.name);
        if (found == m_Scenes.end())
          Fail(ioStep.where,
               "scene " + Quoted(ioStep.name) + " was never captured before this step");
        ioStep.scene = found->second.first;
        return;
      }
      case StepKind::Hide:
      case StepKind::Show:
        ioStep.object = LiveObject(ioStep.uuid, ioStep.where);
        return;
      case StepKind::ShowOnly:
        ShowOnly(ioStep);
        return;
      case StepKind::Enable:
      case StepKind::Disable:
        ioStep.object = LiveObject(ioStep.uuid, ioStep.where);
        if (!Id(ioStep.object).IsSet())
          Fail(ioStep.where, "UUID " + Quoted(ioStep.uuid) +
                                 " is an annotation; only a set is enabled or disabled");
        return;
      case StepKind::Remove:
        ioStep.object = LiveObject(ioStep.uuid, ioStep.where);
        RemoveObject(ioStep.object, ioStep);
        return;
      case StepKind::AddAnnotation:
        AddAnnotation(ioStep);
        return;
      case StepKind::AddSet:
        AddSet(ioStep);
        return;
      case StepKind::AddInstance:
        AddInstance(ioStep);
        return;
      case StepKind::RemoveInstance:
        RemoveInstance(ioStep);
        return;
    }
  }

  const ObjectId& Id(uint32_t iObject) const { return m_Scenario.playObjects[iObject]; }

  // Tells a UUID that never existed from one whose object is gone, and for the latter names the
  // step that removed it.
  uint32_t LiveObject(const std::string& iUuid, const std::string& iWhere) const {
    auto found = m_Known.find(iUuid);
    if (found == m_Known.end()) Fail(iWhere, "no set or annotation with UUID " + Quoted(iUuid));
    if (!found->second.removedAt.empty())
      Fail(iWhere,
           "the object with UUID " + Quoted(iUuid) + " was removed at " + found->second.removedAt);
    return found->second.object;
  }

  // The annotations a show-only step lists: each in the product, an annotation, listed once.
  void ShowOnly(PlayStep& ioStep) {
    // From object to its position in the list, so a repeat can name both places: the same UUID at
    // positions 0 and 2 fails at position 2 and points back to 0.
    std::unordered_map<uint32_t, std::size_t> first;
    first.reserve(ioStep.uuids.size());
    for (std::size_t i = 0; i < ioStep.uuids.size(); ++i) {
      const std::string where = ioStep.where + "/" + std::to_string(i);
      const uint32_t object = LiveObject(ioStep.uuids[i], where);
      if (Id(object).IsSet())
        Fail(where, "UUID " + Quoted(ioStep.uuids[i]) +
                        " is a set; show-only lists annotations (a set is shown or hidden "
                        "with show or hide)");
      auto entry = first.emplace(object, i);
      if (!entry.second)
        Fail(where, "UUID " + Quoted(ioStep.uuids[i]) + " is listed a second time (first at " +
                        ioStep.where + "/" + std::to_string(entry.first->second) + ")");
      ioStep.listed.push_back(object);
    }
  }

  // A UUID an edit adds: not used before, by an object in the product or removed from it.
  void NewUuid(const std::string& iUuid, const std::string& iWhere) {
    if (iUuid.empty()) Fail(iWhere, "empty UUID");
    // Entries of removed objects stay in m_Known, so a UUID stands for one object through the
    // whole play and cannot be taken up again after a removal.
    auto found = m_Known.find(iUuid);
    if (found != m_Known.end())
      Fail(iWhere, "UUID " + Quoted(iUuid) + " is already used" +
                       (found->second.removedAt.empty()
                            ? std::string()
                            : " (by an object removed at " + found->second.removedAt + ")"));
  }

  // The annotation or set must already be in its representation's lists, since its UUID is read
  // back from there. NewUuid must have passed too: emplace would keep an older entry, and the new
  // object could not be found by its UUID.
  uint32_t AddObject(const ObjectId& iId) {
    const uint32_t index = static_cast<uint32_t>(m_Scenario.playObjects.size());
    m_Scenario.playObjects.push_back(iId);
    m_Known.emplace(UuidOf(m_Scenario, iId), Known{index, {}});
    return index;
  }

  // Marks the object removed, a set with its members, and frees the place that kept a set.
  void RemoveObject(uint32_t iObject, PlayStep& ioStep) {
    const ObjectId id = Id(iObject);
    // Records the removal both for later lookups and in the step, where a set comes ahead of its
    // members.
    auto mark = [&](uint32_t iIndex) {
      m_Known.at(UuidOf(m_Scenario, Id(iIndex))).removedAt = ioStep.where;
      ioStep.removed.push_back(iIndex);
    };
    mark(iObject);
    // An annotation occupies no place, so there is nothing more to free.
    if (!id.IsSet()) return;
    // The members, the tree's own and any added since.
    for (uint32_t i = 0; i < m_Scenario.playObjects.size(); ++i) {
      // The whole list is searched because members added by the play sit at its end, away from
      // their set. Those removed earlier are skipped, which keeps the path of their own removal
      // and avoids listing them twice.
      const ObjectId& member = Id(i);
      if (member.rep == id.rep && member.set == id.set && !member.IsSet() &&
          m_Known.at(UuidOf(m_Scenario, member)).removedAt.empty())
        mark(i);
    }
    // A freed place can take another set in a later add-set step.
    if (m_Scenario.representations[id.rep].way == SetWay::Instance) {
      if (m_KeptByRep[id.rep] == iObject) m_KeptByRep[id.rep] = kNone;
    } else {
      m_KeptAt.erase(SetOf(m_Scenario, id).site);
    }
  }

  void AddAnnotation(PlayStep& ioStep) {
    const uint32_t setObject = LiveObject(ioStep.set, ioStep.where + "/set");
    const ObjectId set = Id(setObject);
    if (!set.IsSet())
      Fail(ioStep.where + "/set", "UUID " + Quoted(ioStep.set) + " is an annotation, not a set");
    NewUuid(ioStep.uuid, ioStep.where + "/uuid");
    // Appending leaves the numbers of the existing members as they are: in a list of 3 the new
    // annotation becomes member 3. The step's list must be from 0 to kMemberLists - 1 by now, as
    // it is not tested here.
    std::vector<Annotation>& list =
        m_Scenario.representations[set.rep].sets[set.set].members[ioStep.list];
    list.push_back(ioStep.annotationRead);
    ioStep.object =
        AddObject({set.rep, set.set, ioStep.list, static_cast<uint32_t>(list.size() - 1)});
    ioStep.added = 1;
  }

  // The checks come first and the set is appended only once they have passed. The place it will be
  // kept at is looked up in the structure as it is at this step, not as the file's tree gives it.
  void AddSet(PlayStep& ioStep) {
    auto rep = m_Reps.find(ioStep.representation);
    if (rep == m_Reps.end())
      Fail(ioStep.where + "/representation",
           "no representation named " + Quoted(ioStep.representation));
    const std::size_t r = rep->second;
    Representation& representation = m_Scenario.representations[r];
    // A copy, so setRead stays as read while the label and site are filled in below.
    Set set = ioStep.setRead;
    NewUuid(set.uuid, ioStep.where + "/uuid");
    {
      // NewUuid knows only the objects already in the play, so repeats inside this set, its own
      // UUID included, are caught with a table of their own.
      std::map<std::string, std::string> inStep{{set.uuid, ioStep.where + "/uuid"}};
      for (int list = 0; list < kMemberLists; ++list)
        for (std::size_t m = 0; m < set.members[list].size(); ++m) {
          const std::string where =
              ioStep.where + "/members/" + ListName(list) + "/" + std::to_string(m) + "/uuid";
          NewUuid(set.members[list][m].uuid, where);
          auto entry = inStep.emplace(set.members[list][m].uuid, where);
          if (!entry.second)
            Fail(where, "duplicate UUID " + Quoted(set.members[list][m].uuid) +
                            ", first given at " + entry.first->second);
        }
    }
    if (representation.way == SetWay::Instance) {
      if (!set.at.empty())
        Fail(ioStep.where + "/at", "\"at\" names an occurrence, and representation " +
                                       Quoted(representation.name) +
                                       " keeps its sets at its instance");
      // Earlier steps may have placed the representation again or taken it off, so both 0 and 2
      // instances are refused here.
      if (m_Structure.Aggregations(r) != 1)
        Fail(ioStep.where, "representation " + Quoted(representation.name) +
                               " keeps its sets at its one representation instance, but it has " +
                               std::to_string(m_Structure.Aggregations(r)) + " now");
      if (m_KeptByRep[r] != kNone)
        Fail(ioStep.where, "the instance of representation " + Quoted(representation.name) +
                               " already keeps set " +
                               Quoted(UuidOf(m_Scenario, Id(m_KeptByRep[r]))) +
                               ", and a place keeps one set");
      // The one instance, wherever it is now.
      for (std::size_t p = 0; p < m_Scenario.products.size(); ++p)
        for (const Structure::Child& child : m_Structure.Reps(p))
          if (child.target == r) m_InstanceSite[r] = {p, child.name};
      // The instance may have another name or parent than in the tree, if it was removed and
      // placed again, so the name is written anew.
      representation.instanceName = m_InstanceSite[r].second;
      ioStep.parent = m_InstanceSite[r].first;
      ioStep.name = m_InstanceSite[r].second;
    } else {
      // A label that was given is blamed at its own path, a missing one at the step.
      const std::string where = set.at.empty() ? ioStep.where : ioStep.where + "/at";
      std::size_t site = SIZE_MAX;
      std::vector<std::string> labels;
      for (std::size_t o = 0; o < m_Scenario.occurrences.size(); ++o) {
        const Occurrence& occurrence = m_Scenario.occurrences[o];
        if (!m_Structure.Live(o) || !occurrence.isRepresentation || occurrence.target != r)
          continue;
        labels.push_back(Quoted(occurrence.label));
        // Without "at", the first live occurrence is taken, even if it already keeps a set, which
        // then fails below. The loop goes on after a match only to gather labels for the message.
        if (site == SIZE_MAX && (set.at.empty() || set.at == occurrence.label)) site = o;
      }
      if (site == SIZE_MAX)
        Fail(where, labels.empty() ? "representation " + Quoted(representation.name) +
                                         " has no occurrence below the root product to keep a set"
                                   : "no occurrence " + Quoted(set.at) + " of representation " +
                                         Quoted(representation.name) +
                                         " (its occurrences: " + JoinExcerpt(labels, ", ") + ")");
      set.at = m_Scenario.occurrences[site].label;
      set.site = site;
      // Looked up by occurrence index, so two sets of different UUIDs still collide when they name
      // the same place.
      auto kept = m_KeptAt.find(site);
      if (kept != m_KeptAt.end())
        Fail(where, "occurrence " + Quoted(set.at) + " already keeps set " +
                        Quoted(UuidOf(m_Scenario, Id(kept->second))) +
                        ", and a place keeps one set");
    }
    // The local set is emptied by the move; from here on it is read through the representation.
    representation.sets.push_back(std::move(set));
    const uint32_t s = static_cast<uint32_t>(representation.sets.size() - 1);
    // The set gets its number first and its members follow without a gap, so object and added
    // describe the whole range. With 40 objects so far and 3 members, the set is 40, the members
    // are 41 to 43 and added is 4.
    ioStep.object = AddObject({static_cast<uint32_t>(r), s, -1, 0});
    ioStep.added = 1;
    // Goes through the lists in the same order as AllObjects.
    for (int32_t list = 0; list < kMemberLists; ++list)
      for (uint32_t m = 0; m < representation.sets[s].members[list].size(); ++m) {
        AddObject({static_cast<uint32_t>(r), s, list, m});
        ++ioStep.added;
      }
    if (representation.way == SetWay::Instance)
      m_KeptByRep[r] = ioStep.object;
    else
      m_KeptAt[representation.sets[s].site] = ioStep.object;
  }

  std::size_t ProductNamed(const std::string& iName, const std::string& iWhere) const {
    auto found = m_Products.find(iName);
    if (found == m_Products.end()) Fail(iWhere, "no product named " + Quoted(iName));
    return found->second;
  }

  // Whether iTo is iFrom or below it, through the instances as they are now.
  bool Reaches(std::size_t iFrom, std::size_t iTo) const {
    // A search with its own stack. A product equal to iFrom counts as reached, so placing a
    // product directly in itself is refused too. The seen marks keep a product used in many places
    // from being expanded again.
    std::vector<std::size_t> stack{iFrom};
    std::vector<bool> seen(m_Scenario.products.size(), false);
    while (!stack.empty()) {
      const std::size_t product = stack.back();
      stack.pop_back();
      if (product == iTo) return true;
      if (seen[product]) continue;
      seen[product] = true;
      for (const Structure::Child& child : m_Structure.Instances(product))
        stack.push_back(child.target);
    }
    return false;
  }

  // The occurrence the host adds below iParent for a child, and the ones below it, in the
  // order the host builds them: representation instances before product instances.
  void AddOccurrences(PlayStep& ioStep, std::size_t iParent, const std::string& iName, bool iIsRep,
                      std::size_t iTarget) {
    // The index the new occurrence will have, taken before the push.
    const std::size_t index = m_Scenario.occurrences.size();
    m_Scenario.occurrences.push_back(
        {m_Scenario.occurrences[iParent].label + "/" + iName, iIsRep, iTarget, {}});
    // Recorded before the limit is tested, because the live count does not yet include this step's
    // occurrences. With 11 live ones, root included, the third one added is tested as 11 - 1 + 3 =
    // 13.
    ioStep.occurrences.push_back({index, iParent});
    // Below the root, whose own is not counted.
    if (m_Structure.LiveOccurrences() - 1 + ioStep.occurrences.size() > kMaxOccurrences)
      Fail(ioStep.where, "the product tree would give more than " +
                             std::to_string(kMaxOccurrences) + " occurrences");
    // A representation has nothing below it, and its level is not tested against the depth limit.
    if (iIsRep) return;
    // The table was sized before this step's occurrences existed, so it grows here. A child of an
    // occurrence at depth 3 gets depth 4.
    if (m_Depth.size() <= index) m_Depth.resize(index + 1, 0);
    m_Depth[index] = m_Depth[iParent] + 1;
    if (m_Depth[index] > kMaxDepth)
      Fail(ioStep.where,
           "the product tree would be more than " + std::to_string(kMaxDepth) + " levels deep");
    // The target's content is copied as it is now, edits included. The recursion ends because
    // AddInstance has ruled out a cycle beforehand.
    for (const Structure::Child& rep : m_Structure.Reps(iTarget))
      AddOccurrences(ioStep, index, rep.name, true, rep.target);
    for (const Structure::Child& instance : m_Structure.Instances(iTarget))
      AddOccurrences(ioStep, index, instance.name, false, instance.target);
  }

  void AddInstance(PlayStep& ioStep) {
    ioStep.parent = ProductNamed(ioStep.product, ioStep.where + "/product");
    const auto product = m_Products.find(ioStep.of);
    // Products and representations are looked up by the same key, so a name found in both is
    // refused instead of one being preferred.
    const auto rep = m_Reps.find(ioStep.of);
    if (product == m_Products.end() && rep == m_Reps.end())
      Fail(ioStep.where + "/of", "no product or representation named " + Quoted(ioStep.of));
    if (product != m_Products.end() && rep != m_Reps.end())
      Fail(ioStep.where + "/of", Quoted(ioStep.of) + " names both a product and a representation");
    ioStep.ofRepresentation = rep != m_Reps.end();
    ioStep.target = ioStep.ofRepresentation ? rep->second : product->second;
    // Both kinds of child are searched, since an occurrence's label is built from the instance
    // name alone and two children of one name would share a label.
    for (const auto* children :
         {&m_Structure.Reps(ioStep.parent), &m_Structure.Instances(ioStep.parent)})
      for (const Structure::Child& child : *children)
        if (child.name == ioStep.name)
          Fail(ioStep.where + "/name", "a second child named " + Quoted(ioStep.name) +
                                           " in product " + Quoted(ioStep.product));
    // Asked before any occurrence is made: with a cycle, AddOccurrences would keep descending
    // until a limit stopped it.
    if (!ioStep.ofRepresentation && Reaches(ioStep.target, ioStep.parent))
      Fail(ioStep.where + "/of", "cycle in the product tree: " + Quoted(ioStep.product) +
                                     " would be below itself through " + Quoted(ioStep.of));
    // The depth of every occurrence so far, for the limit.
    m_Depth.resize(m_Scenario.occurrences.size(), 0);
    for (std::size_t o = 0; o < m_Scenario.occurrences.size(); ++o)
      if (m_Structure.Live(o)) m_Depth[o] = m_Structure.Depth(o);
    // Fixed beforehand, as the loop appends to the list it walks and must visit only the
    // occurrences from before the step.
    const std::size_t before = m_Scenario.occurrences.size();
    for (std::size_t o = 0; o < before; ++o) {
      // This reference may dangle once AddOccurrences appends, so it is read only in the test and
      // not after the call.
      const Occurrence& occurrence = m_Scenario.occurrences[o];
      // The child appears at each live place of the parent product: if that product occurs 10
      // times, the step adds 10 occurrences of the child, each with everything below it.
      if (m_Structure.Live(o) && !occurrence.isRepresentation && occurrence.target == ioStep.parent)
        AddOccurrences(ioStep, o, ioStep.name, ioStep.ofRepresentation, ioStep.target);
    }
    // Comes last, so that the searches above read the product as it was before this step.
    m_Structure.Apply(ioStep);
  }

  void RemoveInstance(PlayStep& ioStep) {
    ioStep.parent = ProductNamed(ioStep.product, ioStep.where + "/product");
    bool found = false;
    // Representation instances are searched first, and the first match is kept.
    for (bool reps : {true, false})
      for (const Structure::Child& child :
           reps ? m_Structure.Reps(ioStep.parent) : m_Structure.Instances(ioStep.parent))
        if (!found && child.name == ioStep.name) {
          found = true;
          ioStep.ofRepresentation = reps;
          ioStep.target = child.target;
        }
    if (!found)
      Fail(ioStep.where + "/name",
           "product " + Quoted(ioStep.product) + " has no child named " + Quoted(ioStep.name));
    // The child's occurrence at each place of the product, and everything below it.
    for (std::size_t o = 0; o < m_Scenario.occurrences.size(); ++o) {
      const Occurrence& place = m_Scenario.occurrences[o];
      if (!m_Structure.Live(o) || place.isRepresentation || place.target != ioStep.parent) continue;
      // An occurrence does not store its instance name, so the child is recognised by the label it
      // was given when built. This also tells apart two instances of the same target.
      const std::string label = place.label + "/" + ioStep.name;
      for (std::size_t child : m_Structure.Children(o))
        if (m_Scenario.occurrences[child].label == label) TakeOff(ioStep, child, o);
    }
    // A set kept at the instance goes only with that very instance: taking off a second placement
    // of the representation leaves the set alone. Taking off a product instance leaves it too,
    // since the representation instance inside that product still exists.
    if (ioStep.ofRepresentation && m_InstanceSite[ioStep.target].first == ioStep.parent &&
        m_InstanceSite[ioStep.target].second == ioStep.name && m_KeptByRep[ioStep.target] != kNone)
      RemoveObject(m_KeptByRep[ioStep.target], ioStep);
    // Applied only now, because TakeOff walks the children lists as they were before the removal.
    m_Structure.Apply(ioStep);
  }

  // Records an occurrence ahead of those below it, and removes the set kept at each with its
  // members.
  void TakeOff(PlayStep& ioStep, std::size_t iOccurrence, std::size_t iParent) {
    ioStep.occurrences.push_back({iOccurrence, iParent});
    auto kept = m_KeptAt.find(iOccurrence);
    // The object number is passed by value, since RemoveObject erases the entry it comes from.
    if (kept != m_KeptAt.end()) RemoveObject(kept->second, ioStep);
    for (std::size_t child : m_Structure.Children(iOccurrence)) TakeOff(ioStep, child, iOccurrence);
  }

  Scenario& m_Scenario;
  Structure m_Structure;
  // By UUID, removed objects included.
  std::unordered_map<std::string, Known> m_Known;
  std::map<std::string, std::pair<std::size_t, std::string>> m_Scenes;  // -> index, where
  std::map<std::string, std::size_t> m_Products;
  std::map<std::string, std::size_t> m_Reps;
  std::vector<uint32_t> m_KeptByRep;                   // instance way: the set kept
  // Holds occupied places only; an entry is erased when its set is removed.
  std::unordered_map<std::size_t, uint32_t> m_KeptAt;  // occurrence way: occurrence -> set
  // By representation. Adding an instance does not change it, so it goes on naming the instance
  // that keeps the set.
  std::vector<std::pair<std::size_t, std::string>> m_InstanceSite;  // product, instance name
  // By occurrence, brought up to date at the start of each add-instance step and meaningful only
  // during it.
  std::vector<std::size_t> m_Depth;
};

}  // namespace

// The checker and its tables last for this call only; the results stay in the scenario and its
// steps.
void CheckPlay(Scenario& ioScenario) { PlayChecker(ioScenario).Run(); }

}  // namespace qovscene
