#include "World.h"

namespace qovscene {

namespace {

// The host builds the occurrence tree in the order the scenario lists it (representation
// instances before product instances), so the two trees are walked side by side.
void MatchOccurrences(const Scenario& iScenario, Built& ioBuilt) {
  // An occurrence that the walk doesn't reach keeps its null.
  ioBuilt.occurrences.assign(iScenario.treeOccurrences, nullptr);
  std::vector<std::pair<std::size_t, qovsim::Occurrence*>> stack{{0, ioBuilt.root}};
  while (!stack.empty()) {
    const auto [index, node] = stack.back();
    stack.pop_back();
    ioBuilt.occurrences[index] = node;
    const std::vector<std::size_t>& children = iScenario.occurrences[index].children;
    // Each pair carries its own scenario index, so the stack's reversed visiting order doesn't
    // matter.
    for (std::size_t c = 0; c < children.size() && c < node->children.size(); ++c)
      stack.push_back({children[c], node->children[c]});
  }
}

}  // namespace

void Build(qovsim::World& iWorld, const Scenario& iScenario, const std::vector<ObjectId>& iObjects,
           Built& oBuilt) {
  for (const Product& product : iScenario.products) {
    qovsim::Product& node = iWorld.AddProduct(product.name);
    node.SetAlias(product.alias);
    node.occurrenceWay = product.way == ProductWay::Occurrence;
    oBuilt.products.push_back(&node);
  }
  for (const Representation& rep : iScenario.representations) {
    qovsim::RepRef& node = iWorld.AddRep(rep.name);
    node.SetAlias(rep.alias);
    node.listsInstances = rep.way == SetWay::Instance;
    oBuilt.reps.push_back(&node);
  }
  oBuilt.repInstances.assign(iScenario.representations.size(), nullptr);
  // Linking needs a second pass because a product may instantiate one listed after it, as Car does
  // with Wheel in the built-in scenario.
  for (std::size_t p = 0; p < iScenario.products.size(); ++p) {
    const Product& product = iScenario.products[p];
    for (const Child& child : product.representations)
      oBuilt.repInstances[child.target] =
          &iWorld.Aggregate(*oBuilt.products[p], *oBuilt.reps[child.target], child.name);
    for (const Child& child : product.instances)
      iWorld.Instantiate(*oBuilt.products[p], *oBuilt.products[child.target], child.name);
  }
  oBuilt.root = &iWorld.BuildOccurrences(*oBuilt.products[iScenario.root]);
  MatchOccurrences(iScenario, oBuilt);
  // A product without alias: its occurrences have none either.
  for (std::size_t o = 0; o < iScenario.treeOccurrences; ++o) {
    const Occurrence& occurrence = iScenario.occurrences[o];
    // The target indexes the products only for a product occurrence, so the kind is tested first.
    if (!occurrence.isRepresentation && !iScenario.products[occurrence.target].hasAlias)
      oBuilt.occurrences[o]->SetAlias("");
  }

  // Holds the latest set across iterations, since members go into whichever set came before them.
  qovsim::LightSet* current = nullptr;
  for (const ObjectId& id : iObjects) {
    const Set& set = SetOf(iScenario, id);
    if (id.IsSet()) {
      current = &iWorld.AddSet(set.HasAlias() ? set.Alias() : set.uuid, set.uuid);
      if (!set.HasAlias()) current->SetAlias("");
      current->enable = set.enable ? 1 : 0;
      current->visu = set.visu ? 1 : 0;
      current->show = set.shown ? QOVShowAttributShow : QOVShowAttributNoShow;
      // An instance-way set sits on the representation's one recorded instance, while an
      // occurrence-way set has its own place in the tree: the two Tyre sets of the built-in
      // scenario go to different occurrences.
      qovsim::Node* site = iScenario.representations[id.rep].way == SetWay::Instance
                               ? static_cast<qovsim::Node*>(oBuilt.repInstances[id.rep])
                               : oBuilt.occurrences[set.site];
      iWorld.StoreSet(*current, *site);
      current->owner = set.owner == Owner::Representation ? oBuilt.reps[id.rep] : site;
      oBuilt.objects.push_back(current);
    } else {
      const Annotation& annotation = set.members[id.list][id.member];
      qovsim::Annotation& node = iWorld.AddAnnotation(
          *current, ListName(id.list), annotation.HasAlias() ? annotation.Alias() : annotation.uuid,
          annotation.uuid, annotation.shown ? QOVShowAttributShow : QOVShowAttributNoShow);
      if (!annotation.HasAlias()) node.SetAlias("");
      // One entry is pushed per id in either branch, so objects[i] stays the node of iObjects[i].
      oBuilt.objects.push_back(&node);
    }
  }
}

}  // namespace qovscene
