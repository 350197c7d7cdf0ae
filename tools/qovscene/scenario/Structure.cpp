/*
 * Keeps a picture of the product structure that changes as a play's steps edit it. The constructor
 * copies the child lists and occurrence tree the scenario starts with, Apply edits them one step
 * at a time, and Walk works out from the current state which representations are reached. Product
 * lists and occurrence lists describe the same structure, so Apply updates both together. Steps go
 * in play order, since each relies on the lists left by those before it.
 */
#include "Structure.h"

#include <algorithm>
#include <utility>

namespace qovscene {

Structure::Structure(const Scenario& iScenario)
    : m_Reps(iScenario.products.size()),
      m_Instances(iScenario.products.size()),
      m_Aggregations(iScenario.representations.size(), 0) {
  for (std::size_t p = 0; p < iScenario.products.size(); ++p) {
    for (const qovscene::Child& child : iScenario.products[p].representations) {
      m_Reps[p].push_back({child.name, child.target});
      // Counts listings in products, not occurrences: a representation listed by two products has
      // 2, however often those products occur.
      ++m_Aggregations[child.target];
    }
    for (const qovscene::Child& child : iScenario.products[p].instances)
      m_Instances[p].push_back({child.name, child.target});
  }
  // Occurrences numbered from here on are not in the tree yet; Apply brings them in.
  const std::size_t tree = iScenario.treeOccurrences;
  m_Children.resize(tree);
  m_Live.assign(tree, true);
  m_Depth.assign(tree, 0);
  m_LiveCount = tree;
  // A single pass relies on parents being numbered before their children, as a child takes its
  // parent's depth plus one: root 0, its children 1, theirs 2.
  for (std::size_t o = 0; o < tree; ++o) {
    m_Children[o] = iScenario.occurrences[o].children;
    for (std::size_t child : m_Children[o]) m_Depth[child] = m_Depth[o] + 1;
  }
}

namespace {

// The walk of the product structure below a context, as the enumeration makes it: at each level
// the representations of the reference are collected before its children are entered. On the
// reference way the context stays the one the walk started from; on the occurrence way each
// child occurrence becomes the context of its level.
class Walker {
 public:
  Walker(const Scenario& iScenario, const Structure& iStructure)
      : m_Scenario(iScenario),
        m_Structure(iStructure),
        m_Seen(iScenario.representations.size(), false) {}

  void Walk(std::size_t iContext, bool iIsRep, std::size_t iReference) {
    if (iIsRep) return;  // a representation lists no children
    if (m_Scenario.products[iReference].way == ProductWay::Reference) {
      for (const Structure::Child& rep : m_Structure.Reps(iReference)) Collect(rep.target);
      // Only representations are deduplicated: a product with two instances is walked twice, and a
      // cycle of instances would never end.
      for (const Structure::Child& instance : m_Structure.Instances(iReference))
        Walk(iContext, false, instance.target);
      return;
    }
    for (std::size_t child : m_Structure.Children(iContext)) {
      const Occurrence& occurrence = m_Scenario.occurrences[child];
      if (occurrence.isRepresentation)
        Collect(occurrence.target);
      else
        ++m_Walked.productChildren;
    }
    // A second pass keeps the collecting order: for children A (representation), P (product
    // holding B) and C (representation), the result is A, C, B.
    for (std::size_t child : m_Structure.Children(iContext)) {
      const Occurrence& occurrence = m_Scenario.occurrences[child];
      Walk(child, occurrence.isRepresentation, occurrence.target);
    }
  }

  Structure::Walked m_Walked;

 private:
  void Collect(std::size_t iRep) {
    if (m_Seen[iRep]) return;
    m_Seen[iRep] = true;
    m_Walked.reps.push_back(static_cast<uint32_t>(iRep));
  }

  const Scenario& m_Scenario;
  const Structure& m_Structure;
  std::vector<bool> m_Seen;
};

}  // namespace

Structure::Walked Structure::Walk(const Scenario& iScenario) const {
  Walker walker(iScenario, *this);
  walker.Walk(0, false, iScenario.root);
  return std::move(walker.m_Walked);
}

void Structure::Apply(const PlayStep& iStep) {
  std::vector<Child>& children =
      iStep.ofRepresentation ? m_Reps[iStep.parent] : m_Instances[iStep.parent];
  if (iStep.kind == StepKind::AddInstance) {
    children.push_back({iStep.name, iStep.target});
    if (iStep.ofRepresentation) ++m_Aggregations[iStep.target];
    for (const auto& [occurrence, parent] : iStep.occurrences) {
      // With 5 slots, occurrence 7 grows the lists to 8, and 5 and 6 stay not live. A parent must
      // be listed before its children, because its depth and child list are used here.
      if (m_Live.size() <= occurrence) {
        m_Live.resize(occurrence + 1, false);
        m_Children.resize(occurrence + 1);
        m_Depth.resize(occurrence + 1, 0);
      }
      m_Live[occurrence] = true;
      m_Depth[occurrence] = m_Depth[parent] + 1;
      m_Children[parent].push_back(occurrence);
      ++m_LiveCount;
    }
    return;
  }
  if (iStep.kind != StepKind::RemoveInstance) return;
  // The name must be in the list, since erasing at end() is undefined; only the first match goes.
  children.erase(std::find_if(children.begin(), children.end(),
                              [&](const Child& iChild) { return iChild.name == iStep.name; }));
  if (iStep.ofRepresentation) --m_Aggregations[iStep.target];
  for (const auto& [occurrence, parent] : iStep.occurrences) {
    std::vector<std::size_t>& siblings = m_Children[parent];
    siblings.erase(std::remove(siblings.begin(), siblings.end(), occurrence), siblings.end());
    // The slot is kept, so the numbers of the other occurrences stay valid.
    m_Live[occurrence] = false;
    --m_LiveCount;
  }
}

}  // namespace qovscene
