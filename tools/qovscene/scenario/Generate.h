// A product of a given number of annotations, written as a scenario file, for benchmarks and
// for anyone who wants to see the runner on a product of real size.
#pragma once

#include <cstddef>
#include <ostream>

namespace qovscene {

// The product: sets of 100 annotations (25 in each list); nine sets in ten at the one instance
// of their own representation, gathered 100 representations to a group product; one set in ten
// kept at an occurrence, 10 occurrences of one representation in a cell product instantiated
// 10 times. One annotation in 7 starts hidden, one set in 20 disabled; one change for every
// ten annotations (a set enabled or disabled for one change in 50, a hide or show otherwise).
void WriteGeneratedScenario(std::size_t iAnnotations, std::ostream& oOut);

// The same product with a play of iScenes scenes, each a different subset of the annotations
// shown, and iEdits edits spread between the captures and the applies: annotations added and
// removed, sets added (at spare representations) and removed, representations and cells
// placed once more and taken off again. The scenes are captured in turn, then applied in turn.
// Two scenes and no edit give the file above. The same arguments give the same file.
void WriteGeneratedScenario(std::size_t iAnnotations, std::size_t iScenes, std::size_t iEdits,
                            std::ostream& oOut);

}  // namespace qovscene
