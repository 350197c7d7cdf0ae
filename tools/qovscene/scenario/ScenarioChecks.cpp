// The checks of a scenario as a whole, once it is read: every name resolves, the product tree
// has no cycle and stays within its limits, every UUID is present and unique, every set has the
// one place where the host keeps it, and every step of the play names what it acts on.
#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

#include "PlayChecks.h"
#include "ScenarioChecks.h"
#include "text/Text.h"

namespace qovscene {

// Runs the whole-scenario checks in a fixed order, each pass relying on what earlier ones stored
// in the shared Scenario. Names become indices first; the tree walk follows those indices and
// refuses cycles; only then can the recursive expansion into occurrences end; the sets are then
// placed on those occurrences, and the play is checked last. Every problem goes through Fail,
// which throws, so the first one found ends the run and is the only one reported.
void Fail(const std::string& iWhere, const std::string& iMessage) {
  throw Failure{iWhere, iMessage};
}

std::string Quoted(const std::string& iText) { return "\"" + Excerpt(iText) + "\""; }

namespace {

// Products and representations have separate name spaces, so a product and a representation may
// share a name. The indices stored here are positions in the scenario's vectors, so they hold only
// while those vectors keep their order.
void ResolveNames(Scenario& ioScenario) {
  std::map<std::string, std::size_t> products;
  std::map<std::string, std::size_t> reps;
  for (std::size_t i = 0; i < ioScenario.products.size(); ++i) {
    const Product& product = ioScenario.products[i];
    // emplace leaves an existing entry alone and returns false, so the failure points at the later
    // of the two products.
    if (!products.emplace(product.name, i).second)
      Fail(product.where + "/name", "a second product named " + Quoted(product.name));
  }
  for (std::size_t i = 0; i < ioScenario.representations.size(); ++i) {
    const Representation& rep = ioScenario.representations[i];
    if (!reps.emplace(rep.name, i).second)
      Fail(rep.where + "/name", "a second representation named " + Quoted(rep.name));
  }

  // The maps are complete before anything is looked up, so a product may refer to one that stands
  // further down in the file.
  auto found = products.find(ioScenario.rootName);
  if (found == products.end()) Fail("/root", "no product named " + Quoted(ioScenario.rootName));
  ioScenario.root = found->second;

  for (Product& product : ioScenario.products) {
    // One set of names covers both kinds of children, because an instance and a representation of
    // the same name under one parent would give two occurrences the same label.
    std::set<std::string> childNames;
    for (Child& child : product.representations) {
      auto rep = reps.find(child.of);
      if (rep == reps.end())
        Fail(child.where + "/of", "no representation named " + Quoted(child.of));
      child.target = rep->second;
      if (!childNames.insert(child.name).second)
        Fail(child.where + "/name",
             "a second child named " + Quoted(child.name) + " in product " + Quoted(product.name));
    }
    for (Child& child : product.instances) {
      auto target = products.find(child.of);
      if (target == products.end())
        Fail(child.where + "/of", "no product named " + Quoted(child.of));
      child.target = target->second;
      if (!childNames.insert(child.name).second)
        Fail(child.where + "/name",
             "a second child named " + Quoted(child.name) + " in product " + Quoted(product.name));
    }
  }
}

// A depth-first walk of the instance graph, without recursion. A cycle, of any length, stops
// it at the instance that closes it; once the graph is known to be a tree, the depth below the
// root is checked.
void CheckProductTree(const Scenario& iScenario) {
  // kOnPath marks a product whose instances are still being walked: meeting it again means a
  // cycle. kDone marks one that is fully walked, whose height is final.
  enum Mark { kNew, kOnPath, kDone };
  const std::size_t count = iScenario.products.size();
  std::vector<Mark> marks(count, kNew);
  std::vector<std::size_t> height(count, 1);  // levels from a product down to its deepest leaf
  struct Step {
    std::size_t product;
    // Index of the next instance to look at when the walk comes back to this product.
    std::size_t next;
  };
  // Starting from every product, not just the root, also finds cycles among products that the root
  // never reaches.
  for (std::size_t start = 0; start < count; ++start) {
    if (marks[start] != kNew) continue;
    std::vector<Step> path{{start, 0}};
    marks[start] = kOnPath;
    while (!path.empty()) {
      Step& step = path.back();
      const Product& product = iScenario.products[step.product];
      if (step.next == product.instances.size()) {
        marks[step.product] = kDone;
        // The index is copied because pop_back destroys the element that step refers to.
        const std::size_t done = step.product;
        path.pop_back();
        if (!path.empty())
          height[path.back().product] = std::max(height[path.back().product], height[done] + 1);
        continue;
      }
      // The position moves on before the walk goes down, so that coming back continues with the
      // following instance. The increment must also precede the push_back below, which can move
      // the steps and leave this reference dangling.
      const Child& instance = product.instances[step.next++];
      if (marks[instance.target] == kOnPath) {
        // The path may begin with products outside the cycle, which are skipped. With the path A,
        // B, C and an instance of B in C, the list becomes B, C and then the closing B.
        std::vector<std::string> cycle;
        bool inCycle = false;
        for (const Step& on : path) {
          inCycle = inCycle || on.product == instance.target;
          if (inCycle) cycle.push_back(iScenario.products[on.product].name);
        }
        cycle.push_back(iScenario.products[instance.target].name);
        // The closing name repeats the first, so B -> C -> B counts two products.
        const std::size_t length = cycle.size() - 1;
        Fail(instance.where + "/of",
             "cycle in the product tree: " + JoinExcerpt(cycle, " -> ") +
                 (length > 4 ? " (" + std::to_string(length) + " products)" : std::string()));
      }
      // A product used in several places is walked once; later uses just read its final height.
      if (marks[instance.target] == kDone) {
        height[step.product] = std::max(height[step.product], height[instance.target] + 1);
        continue;
      }
      marks[instance.target] = kOnPath;
      path.push_back({instance.target, 0});
    }
  }
  // Follow the deepest instances from the root to the one that goes past the limit.
  std::size_t product = iScenario.root;
  // The height includes the root's own level, so one is taken off. A root of height 65 has 64
  // levels below it and passes; 66 is refused.
  if (height[product] - 1 <= kMaxDepth) return;
  // The loop needs no end condition: the height falls by exactly one per level, and a root that
  // gets here is high enough for the walk to reach level kMaxDepth + 1, where it fails.
  for (std::size_t level = 1;; ++level) {
    for (const Child& instance : iScenario.products[product].instances) {
      if (height[instance.target] + 1 != height[product]) continue;
      if (level > kMaxDepth)
        Fail(instance.where + "/of", "the product tree below " + Quoted(iScenario.rootName) +
                                         " is more than " + std::to_string(kMaxDepth) +
                                         " levels deep");
      product = instance.target;
      break;
    }
  }
}

// The occurrences below a product's, counted until they pass the limit.
std::size_t CountOccurrences(const Scenario& iScenario, std::size_t iProduct,
                             std::vector<std::size_t>& ioMemo) {
  // Zero stands for "not counted yet". A product without children also counts zero and is counted
  // again each time, which costs nothing as its lists are empty.
  if (ioMemo[iProduct] != 0) return ioMemo[iProduct];
  const Product& product = iScenario.products[iProduct];
  std::size_t count = product.representations.size();
  for (const Child& instance : product.instances) {
    // One for the instance itself, plus all that lies below it. Four instances of a product with
    // two representations give 4 * (1 + 2) = 12.
    count += 1 + CountOccurrences(iScenario, instance.target, ioMemo);
    // Without this stop the sum could overflow: products that each hold two instances of the next
    // double the count at every level. A count cut short is already past the limit, and so is that
    // of every product above it.
    if (count > kMaxOccurrences) break;
  }
  ioMemo[iProduct] = count;
  return count;
}

void AddOccurrences(Scenario& ioScenario, std::size_t iOccurrence) {
  // A copy, not a reference: the push_back calls below can reallocate the occurrences. For the
  // same reason the parent is indexed anew each time a child is added to it.
  const Occurrence parent = ioScenario.occurrences[iOccurrence];
  if (parent.isRepresentation) return;
  const Product& product = ioScenario.products[parent.target];
  for (const Child& rep : product.representations) {
    ioScenario.occurrences[iOccurrence].children.push_back(ioScenario.occurrences.size());
    ioScenario.occurrences.push_back({parent.label + "/" + rep.name, true, rep.target, {}});
  }
  for (const Child& instance : product.instances) {
    // The index is taken before the push_back, when the size is still the position the new
    // occurrence will get. Its whole subtree follows it directly, so the vector is in depth-first
    // order, representations before instances.
    const std::size_t child = ioScenario.occurrences.size();
    ioScenario.occurrences[iOccurrence].children.push_back(child);
    ioScenario.occurrences.push_back(
        {parent.label + "/" + instance.name, false, instance.target, {}});
    AddOccurrences(ioScenario, child);
  }
}

void BuildOccurrenceTree(Scenario& ioScenario) {
  // Counting comes before building, so a tree that is too large is refused before any occurrence
  // is stored.
  std::vector<std::size_t> memo(ioScenario.products.size(), 0);
  if (CountOccurrences(ioScenario, ioScenario.root, memo) > kMaxOccurrences)
    Fail("/root", "the product tree below " + Quoted(ioScenario.rootName) + " gives more than " +
                      std::to_string(kMaxOccurrences) + " occurrences");
  ioScenario.occurrences.clear();
  // The root is occurrence 0 and its label is the bare product name, so labels read like
  // "Car/Wheel/Shape". It is not part of the limited count, but it is included in treeOccurrences.
  ioScenario.occurrences.push_back(
      {ioScenario.products[ioScenario.root].name, false, ioScenario.root, {}});
  AddOccurrences(ioScenario, 0);
  ioScenario.treeOccurrences = ioScenario.occurrences.size();
}

// Every UUID present and unique among all sets and annotations.
void CheckUuids(const Scenario& iScenario) {
  const std::vector<ObjectId> objects = AllObjects(iScenario);
  // The keys are views that copy no text, so the strings passed to check must outlive this map.
  std::unordered_map<std::string_view, ObjectId> seen;
  seen.reserve(objects.size());
  auto check = [&seen](const std::string& iUuid, const ObjectId& iId) {
    if (iUuid.empty()) Fail(ObjectPath(iId) + "/uuid", "empty UUID");
    // The entry of the first holder is kept, which lets the message name both places.
    auto entry = seen.emplace(iUuid, iId);
    if (!entry.second)
      Fail(ObjectPath(iId) + "/uuid", "duplicate UUID " + Quoted(iUuid) + ", first given at " +
                                          ObjectPath(entry.first->second) + "/uuid");
  };
  for (const ObjectId& id : objects) check(UuidOf(iScenario, id), id);
}

// Each set needs the one place where the host keeps it: the representation's single
// representation instance, or one of its occurrences below the root. A place keeps one set.
void PlaceSets(Scenario& ioScenario) {
  // This counts the children that products list, not occurrences: a representation listed once in
  // a product that is itself instanced four times still counts as one.
  std::vector<std::size_t> aggregations(ioScenario.representations.size(), 0);
  std::vector<const std::string*> instanceNames(ioScenario.representations.size(), nullptr);
  for (const Product& product : ioScenario.products)
    for (const Child& child : product.representations) {
      ++aggregations[child.target];
      instanceNames[child.target] = &child.name;
    }
  // The occurrences of each representation, in the order of the tree.
  std::vector<std::vector<std::size_t>> occurrencesOf(ioScenario.representations.size());
  for (std::size_t o = 0; o < ioScenario.occurrences.size(); ++o)
    if (ioScenario.occurrences[o].isRepresentation)
      occurrencesOf[ioScenario.occurrences[o].target].push_back(o);

  for (std::size_t r = 0; r < ioScenario.representations.size(); ++r) {
    Representation& rep = ioScenario.representations[r];
    // A representation without sets needs no place, so it may be aggregated any number of times,
    // or not at all.
    if (rep.sets.empty()) continue;
    if (rep.way == SetWay::Instance) {
      if (aggregations[r] != 1)
        Fail(rep.where + "/sets",
             "representation " + Quoted(rep.name) + " keeps its sets at its one representation " +
                 "instance, but products aggregate it " + std::to_string(aggregations[r]) +
                 " times (way \"occurrence\" keeps them at occurrences)");
      for (std::size_t s = 0; s < rep.sets.size(); ++s)
        if (!rep.sets[s].at.empty())
          Fail(SetPath(r, s) + "/at", "\"at\" names an occurrence, and representation " +
                                          Quoted(rep.name) + " keeps its sets at its instance");
      // The pointer is set and unambiguous here, since the count above was found to be exactly
      // one.
      rep.instanceName = *instanceNames[r];
      if (rep.sets.size() > 1)
        Fail(SetPath(r, 1), "representation " + Quoted(rep.name) +
                                " keeps its sets at its one representation instance, " +
                                "which keeps one set (way \"occurrence\" keeps one per " +
                                "occurrence)");
      continue;
    }
    const std::vector<std::size_t>& labels = occurrencesOf[r];
    if (labels.empty())
      Fail(rep.where + "/sets", "representation " + Quoted(rep.name) +
                                    " has no occurrence below the root product " +
                                    Quoted(ioScenario.rootName) + " to keep its sets");
    std::unordered_map<std::string_view, std::size_t> byLabel;  // label -> occurrence
    for (std::size_t o : labels) byLabel.emplace(ioScenario.occurrences[o].label, o);
    std::unordered_map<std::size_t, std::size_t> kept;  // occurrence -> set kept there
    for (std::size_t s = 0; s < rep.sets.size(); ++s) {
      Set& set = rep.sets[s];
      // The path is chosen before "at" gets its default, so that a failure never points at a key
      // the file does not have.
      const std::string where = set.at.empty() ? SetPath(r, s) : SetPath(r, s) + "/at";
      // The default is the first occurrence in tree order. Two sets without "at" therefore land on
      // the same place, and the second is refused below.
      if (set.at.empty()) set.at = ioScenario.occurrences[labels.front()].label;
      auto found = byLabel.find(set.at);
      if (found == byLabel.end()) {
        std::vector<std::string> list;
        for (std::size_t o : labels) list.push_back(Quoted(ioScenario.occurrences[o].label));
        Fail(where, "no occurrence " + Quoted(set.at) + " of representation " + Quoted(rep.name) +
                        " (its occurrences: " + JoinExcerpt(list, ", ") + ")");
      }
      set.site = found->second;
      auto entry = kept.emplace(found->second, s);
      if (!entry.second)
        Fail(where, "occurrence " + Quoted(set.at) + " already keeps set " +
                        Quoted(rep.sets[entry.first->second].uuid) + ", and a place keeps one set");
    }
  }
}

}  // namespace

// A Failure thrown on the way leaves the scenario partly filled, so it is usable only after a
// normal return.
void Check(Scenario& ioScenario) {
  ResolveNames(ioScenario);
  CheckProductTree(ioScenario);
  BuildOccurrenceTree(ioScenario);
  CheckUuids(ioScenario);
  PlaceSets(ioScenario);
  CheckPlay(ioScenario);
}

}  // namespace qovscene
