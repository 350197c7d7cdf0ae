// The STEP text as the import hands it to the reader, and the few facts the reader's own model
// loses, read from the text itself. No Open CASCADE type appears here.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qovscene::step {

// A plain instance as the text writes it: its number, its keyword and its parameters, each the
// text between the commas of the first level (spaces and newlines outside strings dropped).
// The reader keeps a parameter only when its type is one it knows there: a property definition
// of a draughting model, an integer item written as a real ("21."), a callout's element of a
// newer type (a placeholder) it drops, and it has no class for a model geometric view (the
// camera and the draughting model of a saved view), so the import reads those from the text.
struct RawInstance {
  int entity = 0;
  std::string keyword;
  std::vector<std::string> parameters;
};

// The keywords whose plain instances the scan keeps.
inline constexpr const char* kRawKeywords[] = {"PROPERTY_DEFINITION", "INTEGER_REPRESENTATION_ITEM",
                                               "DRAUGHTING_CALLOUT", "MODEL_GEOMETRIC_VIEW",
                                               "DEFAULT_MODEL_GEOMETRIC_VIEW"};

// A parameter's value: the text of a string ('...', '' for a quote), the number of a
// reference (#N), the references of a list ((#1,#2,...)), an integer written as an integer or
// as a real without a fraction ("21" or "21."). False when it is none.
bool StringOf(const std::string& iParameter, std::string& oText);
bool ReferenceOf(const std::string& iParameter, int& oEntity);
bool ReferencesOf(const std::string& iParameter, std::vector<int>& oEntities);
bool WholeNumberOf(const std::string& iParameter, long& oValue);

struct ScannedText {
  // The text with every long list of numbers alone emptied: "((1.,0.,0.),(0.,1.,0.),...)"
  // becomes "()", followed by the newlines it held, so that every line keeps its number. The
  // mapping reads no coordinate or index list, and the reader's time grows with the square of
  // one list's length (a tessellated shape of 10^4 points takes it seconds).
  std::string forReading;
  std::size_t listsEmptied = 0;
  std::vector<RawInstance> instances;  // of the keywords above, in file order
  // What breaks the reader, found before it reads: an entity number above 2^31 - 1, a list
  // nested deeper than kDeepestNesting, a string longer than kLongestString. Empty when there is
  // none; else the file is refused.
  std::string refusal;
};

// Lists of numbers longer than this many bytes are emptied for the reader.
constexpr std::size_t kLongestListRead = 4096;

// Lists nested deeper than this are refused: the reader's parser recurses into each level.
constexpr std::size_t kDeepestNesting = 100;

// Strings longer than this many bytes (between their quotes, as written) are refused: the
// reader's lexer keeps a token in a buffer it cannot enlarge, and fails the whole file.
constexpr std::size_t kLongestString = 16380;

// One pass over the text: strings ('...', with '' for a quote) and comments (/* ... */) are
// skipped as the format reads them. A text cut short is handed on as it is, for the reader to
// name what is wrong.
ScannedText ScanText(const std::string& iText);

}  // namespace qovscene::step
