// The product structure as a play leaves it at one moment: each product's children in the
// order the host lists them, the occurrences still in the tree with their children, and how
// many representation instances each representation has. The checks resolve the edits with
// it, and what is due is worked out walking it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Scenario.h"

namespace qovscene {

class Structure {
 public:
  struct Child {
    std::string name;
    std::size_t target = 0;  // product or representation
  };

  explicit Structure(const Scenario& iScenario);

  const std::vector<Child>& Reps(std::size_t iProduct) const { return m_Reps[iProduct]; }
  const std::vector<Child>& Instances(std::size_t iProduct) const { return m_Instances[iProduct]; }
  const std::vector<std::size_t>& Children(std::size_t iOccurrence) const {
    return m_Children[iOccurrence];
  }
  bool Live(std::size_t iOccurrence) const {
    return iOccurrence < m_Live.size() && m_Live[iOccurrence];
  }
  std::size_t Depth(std::size_t iOccurrence) const { return m_Depth[iOccurrence]; }
  std::size_t LiveOccurrences() const { return m_LiveCount; }
  // Representation instances of the representation, in every product.
  std::size_t Aggregations(std::size_t iRep) const { return m_Aggregations[iRep]; }

  // The representations the enumeration of the root walks through, in the order it collects
  // them, and the product children it meets on occurrence-way levels.
  struct Walked {
    std::vector<uint32_t> reps;
    std::size_t productChildren = 0;
  };
  Walked Walk(const Scenario& iScenario) const;

  // The effect of an add-instance or remove-instance step, as the checks resolved it.
  void Apply(const PlayStep& iStep);

 private:
  std::vector<std::vector<Child>> m_Reps;       // by product
  std::vector<std::vector<Child>> m_Instances;  // by product
  std::vector<std::vector<std::size_t>> m_Children;
  std::vector<bool> m_Live;
  std::vector<std::size_t> m_Depth;
  std::size_t m_LiveCount = 0;
  std::vector<std::size_t> m_Aggregations;
};

}  // namespace qovscene
