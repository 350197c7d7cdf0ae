// The reader's reasons for refusing a file, said in the runner's words: what is wrong and where,
// the entity and the line, found in the text the reader was given.
#pragma once

#include <string>

namespace qovscene::step {

// What the reader said when it refused iText (its first failure; "ERR StepFile : " before it or
// not), as one line of the runner's:
// - a syntax error: "a syntax error at line 32, in entity #26: a keyword where ';' belongs",
//   "a syntax error at line 60, in entity #67: the text ends too soon" ("after entity #N" when
//   the line is past the end of the last one begun; no entity before the data section);
// - an entity defined twice: "entity #26 is defined more than once (lines 32 and 33)";
// - a reference to an entity the file lacks: "entity #91 (line 70) names #999, which the file
//   does not hold";
// - anything else: "the reader says: ..." with its words as they are.
std::string ReaderReason(const std::string& iSaid, const std::string& iText);

}  // namespace qovscene::step
