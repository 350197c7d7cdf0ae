// What the reading and the checks of a scenario share: the failure that carries the JSON path
// of the offending value, the limits of the product tree, and the checks of the product.
#pragma once

#include <string>

#include "Scenario.h"

namespace qovscene {

// The product tree may go this many levels below the root, and give that many occurrences below
// it, but no more.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxOccurrences = 100000;

struct Failure {
  std::string where;  // JSON path; empty for the whole document
  std::string message;
};

[[noreturn]] void Fail(const std::string& iWhere, const std::string& iMessage);

// A text of the file in a message: quoted, and cut short when long.
std::string Quoted(const std::string& iText);

// Checks a scenario read from its file, and fills what the checks find: the indices its names
// resolve to, the occurrence tree, the places of the sets, a play's steps resolved.
void Check(Scenario& ioScenario);

}  // namespace qovscene
