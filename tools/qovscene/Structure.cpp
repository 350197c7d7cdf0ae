/*
 * Keeps a picture of the product tree as a play changes it: the constructor takes the starting
 * tree, and Apply adds or removes one instance with its occurrences. Child lists, live flags,
 * depths and counts move together, so steps must be applied once each, in play order.
 */
#include "Structure.h"

#include <algorithm>

namespace qovscene {

Structure::Structure(const Scenario& iScenario)
    : m_Reps(iScenario.products.size()),
      m_Instances(iScenario.products.size()),
      m_Aggregations(iScenario.representations.size(), 0) {
  for (std::size_t p = 0; p < iScenario.products.size(); ++p) {
    for (const qovscene::Child& child : iScenario.products[p].representations) {
      m_Reps[p].push_back({child.name, child.target});
      ++m_Aggregations[child.target];
    }
    for (const qovscene::Child& child : iScenario.products[p].instances)
      m_Instances[p].push_back({child.name, child.target});
  }
  const std::size_t tree = iScenario.treeOccurrences;
  m_Children.resize(tree);
  m_Live.assign(tree, true);
  m_Depth.assign(tree, 0);
  m_LiveCount = tree;
  // Depths pass down in one sweep, so a parent must precede its children: root 0, its children 1,
  // theirs 2.
  for (std::size_t o = 0; o < tree; ++o) {
    m_Children[o] = iScenario.occurrences[o].children;
    for (std::size_t child : m_Children[o]) m_Depth[child] = m_Depth[o] + 1;
  }
}

void Structure::Apply(const PlayStep& iStep) {
  std::vector<Child>& children =
      iStep.ofRepresentation ? m_Reps[iStep.parent] : m_Instances[iStep.parent];
  if (iStep.kind == StepKind::AddInstance) {
    children.push_back({iStep.name, iStep.target});
    if (iStep.ofRepresentation) ++m_Aggregations[iStep.target];
    // The step must list parents first, as depth comes from the parent's. With 5 entries,
    // occurrence 7 grows the arrays to 8, leaving 5 and 6 not live.
    for (const auto& [occurrence, parent] : iStep.occurrences) {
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
  children.erase(std::find_if(children.begin(), children.end(),
                              [&](const Child& iChild) { return iChild.name == iStep.name; }));
  if (iStep.ofRepresentation) --m_Aggregations[iStep.target];
  // No subtree is walked: an occurrence missing from the step's list would stay live and counted.
  for (const auto& [occurrence, parent] : iStep.occurrences) {
    std::vector<std::size_t>& siblings = m_Children[parent];
    siblings.erase(std::remove(siblings.begin(), siblings.end(), occurrence), siblings.end());
    m_Live[occurrence] = false;
    --m_LiveCount;
  }
}

}  // namespace qovscene
