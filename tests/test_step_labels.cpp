// The labels of the STEP import's annotations: how a number is written, how the callout's name
// joins a label, what a malformed entity leaves (its name, never a failure of the file), and,
// over the real models, that every annotation linked to a tolerance or dimension with a value
// carries that value, the value worked out here from the file's text alone.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <STEPControl_Reader.hxx>
#include <StepData_StepModel.hxx>
#include <XSControl_WorkSession.hxx>
#include <nlohmann/json.hpp>

#include "StepImport.h"
#include "StepLabelText.h"
#include "StepLabels.h"
#include "step/StepTestFiles.h"

namespace {

using nlohmann::json;
using qovscene::step::Import;
using qovscene::step::LabelWithName;
using qovscene::step::NumberText;
using qovscene::step::SignedNumberText;

// ---- The text of a label ----------------------------------------------------------------------

TEST(StepLabelText, NumberIsRoundedToTenDigitsWithoutTrailingZeros) {
  // The expected values are compared as text, so the NaN case can be checked like the others,
  // although NaN as a number equals nothing, not even itself.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The cases fix that the form is chosen after rounding to ten digits, not before. 9999999999.9
  // rounds to 10000000000, which has left the range of plain decimals, so 1e10 is expected;
  // 0.00000099999999999 rounds up to 0.000001, which is back inside it, so no exponent is
  // expected.
  const std::vector<std::pair<double, const char*>> cases = {
      // the binary noise of real files
      {0.0500000000002, "0.05"},
      {0.012000000000048, "0.012"},
      {1.250000000005, "1.25"},
      {0.499999999998, "0.5"},
      {39.950000000000003, "39.95"},
      {35.000000000001, "35"},
      // integers, negatives, zero
      {35, "35"},
      {120, "120"},
      {-0.1, "-0.1"},
      {-12.5, "-12.5"},
      {0, "0"},
      {-0.0, "0"},
      // ten significant digits, rounded, and the carry that rounding makes
      {0.1234567890123, "0.123456789"},
      {197.92033717615698, "197.9203372"},
      {9.99999999996, "10"},
      {999999999.99, "1000000000"},
      // very small and very large: decimals from 0.000001 to below 10^10
      {0.000001, "0.000001"},
      {0.00000123, "0.00000123"},
      {0.00000099999999999, "0.000001"},
      {1e-7, "1e-7"},
      {-2.5e-12, "-2.5e-12"},
      {9999999999, "9999999999"},
      {9999999999.9, "1e10"},
      {12345678901, "1.23456789e10"},
      {-2.5e12, "-2.5e12"},
      {1e300, "1e300"},
      {nan, "nan"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text) << value;
}

// The sign goes in front of the same rounded text: 0.1000000000003 gives +0.1. Only a true zero
// goes without one, negative zero included; 1e-13 is tiny but still positive and keeps its plus.
TEST(StepLabelText, BoundHasItsSignAndZeroNone) {
  const std::vector<std::pair<double, const char*>> cases = {
      {0.1, "+0.1"}, {0.1000000000003, "+0.1"}, {-0.05, "-0.05"}, {0, "0"},
      {-0.0, "0"},   {1e-13, "+1e-13"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(SignedNumberText(value), text) << value;
}

// Outer spaces are dropped before the name is judged, so a name of three spaces counts as empty.
// Said already means found in the label whatever the case of the letters: Diameter is in "diameter
// 35" and adds nothing, while "datum A1" is longer than "datum A" and so is appended in brackets.
TEST(StepLabelText, CalloutsNameFollowsUnlessEmptyOrSaidAlready) {
  struct Case {
    const char* label;
    const char* name;
    const char* alias;
  };
  const std::vector<Case> cases = {
      {"position 0.25 A B C", "Position.1", "position 0.25 A B C (Position.1)"},
      {"diameter 35", "  Hole Dimension (6) ", "diameter 35 (Hole Dimension (6))"},
      {"diameter 35", "", "diameter 35"},
      {"diameter 35", "   ", "diameter 35"},
      {"diameter 35", "Diameter", "diameter 35"},
      {"datum target A1", "target", "datum target A1"},
      {"datum A", "datum A1", "datum A (datum A1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(LabelWithName(c.label, c.name), c.alias) << c.name;
}

// Every annotation's alias in an import, by its UUID.
std::map<std::string, std::string> Aliases(const Import& iImport) {
  std::map<std::string, std::string> aliases;
  // The parsed document is const, so operator[] cannot insert a missing key: each key used below
  // has to exist in the scenario. Text that is no JSON makes parse throw, which fails the calling
  // test.
  const json document = json::parse(iImport.scenario);
  for (const json& rep : document["representations"])
    for (const json& set : rep["sets"])
      for (const auto& list : set["members"].items())
        for (const json& member : list.value()) aliases[member["uuid"]] = member["alias"];
  return aliases;
}

// ---- What a malformed entity leaves -----------------------------------------------------------

// labels_ap242.stp with one entity changed: the file still imports, and the annotation named
// keeps what can be read (another element's label, or the name it had without labels).
TEST(StepLabelsOfAChangedText, AnEntityThatCannotBeReadGivesNoLabelAndTheFileStillImports) {
  struct Case {
    const char* what;
    // Must occur in the test file letter for letter; its first occurrence is the one replaced.
    const char* from;
    // An empty text takes the entity out of the file altogether.
    const char* to;
    // The instance number with its hash sign; put after the file's stem it gives the UUID, as in
    // labels_ap242#500.
    const char* annotation;
    const char* alias;
  };
  const std::vector<Case> cases = {
      {"a measure without a value: the other frame of the callout keeps its label",
       "#200=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.2500000000001),#7);",
       "#200=LENGTH_MEASURE_WITH_UNIT($,#7);", "#500", "position 0.1 A (Position.1)"},
      {"a common datum made of itself is left out",
       "#211=DATUM_REFERENCE_ELEMENT('',$,#23,.F.,#400,$);",
       "#211=DATUM_REFERENCE_ELEMENT('',$,#23,.F.,COMMON_DATUM_LIST((#211,#212)),$);", "#502",
       "perpendicularity 0.05"},
      {"a datum reference without its datum is left out", "#222=DATUM_REFERENCE(1,#400);",
       "#222=DATUM_REFERENCE(1,$);", "#504", "parallelism 0.02 B (Parallelism.1)"},
      {"a tolerance of no known type without its magnitude: the tolerance's name",
       "GEOMETRIC_TOLERANCE('parallelism per length','',#220,#31)",
       "GEOMETRIC_TOLERANCE('parallelism per length','')", "#504", "parallelism per length"},
      {"a dimension whose representation is a point: the dimension's name",
       "#305=DIMENSIONAL_CHARACTERISTIC_REPRESENTATION(#300,#304);",
       "#305=DIMENSIONAL_CHARACTERISTIC_REPRESENTATION(#300,#10);", "#510", "diameter"},
      {"bounds that are no measures are left out", "#308=TOLERANCE_VALUE(#306,#307);",
       "#308=TOLERANCE_VALUE(#10,#13);", "#510", "diameter 35 (Hole Dimension.1)"},
      {"a datum feature that no relationship ties to a datum: its name",
       "#404=SHAPE_ASPECT_RELATIONSHIP('',$,#403,#400);",
       "#404=SHAPE_ASPECT_RELATIONSHIP('',$,#403,#30);", "#521", "Datum Feature.1"},
      {"a target numbered only, without its datum",
       "#408=SHAPE_ASPECT_RELATIONSHIP('',$,#407,#401);", "", "#523",
       "datum target 1 (Datum Target.1)"},
      {"an association with a placeholder identifying a list links each item",
       "#604=DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER('','',#231,#700,#506,#620);",
       "#604=DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER('','',#231,#700,(#506,#508),#620);",
       "#508", "surface profile 0.5"},
      {"an association with a placeholder that links nothing: the callout's own name",
       "#604=DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER('','',#231,#700,#506,#620);",
       "#604=DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER('','',$,#700,#506,#620);", "#506",
       "Profile.1"},
  };
  // Read once and copied for each case, so a case starts from the unchanged text and changes never
  // add up.
  const std::string text = qovtest::ReadText(qovtest::StepTextPath("labels_ap242.stp"));
  // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/qov_step_labels_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The copy keeps the original file name, since the UUIDs looked up below begin with its stem.
  const std::string path = std::string(dir) + "/labels_ap242.stp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = text;
    const std::size_t at = changed.find(c.from);
    // Without this check a case whose text is no longer in the file would import an unchanged
    // model and test nothing.
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string(c.from).size(), c.to);
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the import opens it. Opening truncates, so nothing of the
    // previous case remains.
    std::ofstream(path, std::ios::binary) << changed;
    Import import;
    std::string error;
    ASSERT_TRUE(qovscene::step::ImportStep(path, import, error)) << error;
    // A UUID the import lacks yields an empty alias here, which fails the comparison because no
    // case expects an empty one.
    EXPECT_EQ(Aliases(import)[std::string("labels_ap242") + c.annotation], c.alias);
  }
  // The file goes first, as a directory can be removed only when it is empty.
  std::remove(path.c_str());
  std::remove(dir);
}

// ---- The real models --------------------------------------------------------------------------

// A STEP file's data section read here, apart from the reader: each record by its instance
// number, with the spaces outside strings taken out; each part of a record (one for a simple
// entity, several for a complex one) with its parameters.
class StepText {
 public:
  // One pass over the characters gathers a record until a semicolon outside quotes ends it.
  // Without a DATA section the index starts at the end of the text and no record is stored.
  explicit StepText(const std::string& iText) {
    const std::size_t data = iText.find("DATA;");
    std::string record;
    bool quoted = false;
    for (std::size_t i = data == std::string::npos ? iText.size() : data + 5; i < iText.size();
         ++i) {
      const char c = iText[i];
      // An apostrophe inside a STEP string is written twice, so it flips the flag twice and leaves
      // the state as it was.
      if (c == '\'') quoted = !quoted;
      // Line breaks count as spaces too, so a record spread over several lines is gathered as one
      // piece.
      if (!quoted && std::isspace(static_cast<unsigned char>(c))) continue;
      if (!quoted && c == ';') {
        const std::size_t equals = record.find('=');
        // Only records of the form #12=... are kept, and atoi stops at the equals sign to give 12.
        // ENDSEC and other text without a number is dropped.
        if (record.size() > 1 && record[0] == '#' && equals != std::string::npos)
          mRecords[std::atoi(record.c_str() + 1)] = record.substr(equals + 1);
        record.clear();
        continue;
      }
      record += c;
    }
  }

  const std::map<int, std::string>& Records() const { return mRecords; }

  // An unknown number gives an empty text, from which Parts makes no parts and MeasureIn no value,
  // so callers can follow a dangling reference without a check of their own.
  std::string Record(int iNumber) const {
    const auto found = mRecords.find(iNumber);
    return found == mRecords.end() ? std::string() : found->second;
  }

  // The parts of a record: its type names, each with the text of its parameter list.
  static std::vector<std::pair<std::string, std::string>> Parts(const std::string& iRecord) {
    // A simple record such as A(1) gives one pair, (A, 1). A complex one such as (A(1)B(2)) is
    // entered after its outer bracket and gives (A, 1) and (B, 2); the loop then meets the outer
    // closing bracket and stops.
    std::vector<std::pair<std::string, std::string>> parts;
    const bool complex = !iRecord.empty() && iRecord[0] == '(';
    std::size_t i = complex ? 1 : 0;
    while (i < iRecord.size() && iRecord[i] != ')') {
      const std::size_t open = iRecord.find('(', i);
      if (open == std::string::npos) break;
      const std::size_t close = Matching(iRecord, open);
      parts.emplace_back(iRecord.substr(i, open - i), iRecord.substr(open + 1, close - open - 1));
      i = close + 1;
      if (!complex) break;
    }
    return parts;
  }

  // The parameters of a list, split at its top-level commas.
  static std::vector<std::string> Params(const std::string& iList) {
    // Starts with one parameter, so an empty list gives one empty text rather than none. The list
    // '',(#1,#2),$ gives three, because the comma between #1 and #2 lies at depth one and stays in
    // the text.
    std::vector<std::string> params(1);
    int depth = 0;
    bool quoted = false;
    for (const char c : iList) {
      if (c == '\'') quoted = !quoted;
      if (!quoted && c == '(') ++depth;
      if (!quoted && c == ')') --depth;
      if (!quoted && depth == 0 && c == ',') {
        params.emplace_back();
        continue;
      }
      params.back() += c;
    }
    return params;
  }

  // The instance numbers a text names.
  static std::vector<int> Refs(const std::string& iText) {
    // The numbers come in the order of the text, whether it is a single reference or a list: #506
    // gives one and (#506,#508) two. A $ gives none, which callers take as an absent parameter.
    std::vector<int> refs;
    for (std::size_t at = iText.find('#'); at != std::string::npos; at = iText.find('#', at + 1))
      refs.push_back(std::atoi(iText.c_str() + at + 1));
    return refs;
  }

 private:
  // iOpen has to be the position of an opening bracket. Brackets inside strings are not counted,
  // so a name like 'Hole (6' does not upset the depth. An unclosed list gives the length of the
  // text, which ends the loop in Parts.
  static std::size_t Matching(const std::string& iText, std::size_t iOpen) {
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = iOpen; i < iText.size(); ++i) {
      if (iText[i] == '\'') quoted = !quoted;
      if (quoted) continue;
      if (iText[i] == '(') ++depth;
      if (iText[i] == ')' && --depth == 0) return i;
    }
    return iText.size();
  }

  std::map<int, std::string> mRecords;
};

// The typed value a measure's record holds: LENGTH_MEASURE(0.25), POSITIVE_LENGTH_MEASURE(1.).
std::optional<double> MeasureIn(const std::string& iRecord) {
  // The bracket must follow _MEASURE directly, so in
  // LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(0.25),#7) the outer name is passed over and 0.25 is
  // found. With $ in place of the typed value there is no match and so no value.
  static const std::regex kTyped(R"(_MEASURE\(([-+]?[0-9]*\.?[0-9]*(E[-+]?[0-9]+)?)\))");
  std::smatch match;
  if (!std::regex_search(iRecord, match, kTyped)) return std::nullopt;
  return std::strtod(match[1].str().c_str(), nullptr);
}

// What the file's text says of its semantic elements: the value of each tolerance with a
// magnitude and of each dimension whose representation holds a nominal value; and for each
// annotation (a callout, or an occurrence outside any), the elements its associations link it
// to.
struct Linked {
  std::map<int, double> values;              // element -> its magnitude or nominal value
  std::map<int, std::vector<int>> elements;  // annotation -> the elements it presents
  std::set<int> placeholders;  // callouts of placeholder occurrences alone: no annotations
};

// Two passes are needed: records come in the order of their numbers, and an association or a
// dimension may have a lower number than the callout or representation it depends on. The first
// pass collects those two lookups, the second uses them.
Linked LinkedInText(const StepText& iText) {
  // Matched by whole type name, so a tolerance whose only type is GEOMETRIC_TOLERANCE gets no
  // value here and is not demanded of the labels.
  static const std::set<std::string> kToleranceKinds = {
      "ANGULARITY_TOLERANCE",      "CIRCULAR_RUNOUT_TOLERANCE", "COAXIALITY_TOLERANCE",
      "CONCENTRICITY_TOLERANCE",   "CYLINDRICITY_TOLERANCE",    "FLATNESS_TOLERANCE",
      "LINE_PROFILE_TOLERANCE",    "PARALLELISM_TOLERANCE",     "PERPENDICULARITY_TOLERANCE",
      "POSITION_TOLERANCE",        "ROUNDNESS_TOLERANCE",       "STRAIGHTNESS_TOLERANCE",
      "SURFACE_PROFILE_TOLERANCE", "SYMMETRY_TOLERANCE",        "TOTAL_RUNOUT_TOLERANCE"};
  Linked linked;
  std::map<int, int> calloutOf;
  std::map<int, int> representationOf;  // dimension -> its shape dimension representation
  for (const auto& [number, record] : iText.Records()) {
    const auto parts = StepText::Parts(record);
    if (parts.size() != 1) continue;
    const auto params = StepText::Params(parts[0].second);
    if (parts[0].first == "DRAUGHTING_CALLOUT" && params.size() == 2) {
      // Becomes false at the first content that is not a placeholder occurrence, so a callout
      // mixing both kinds remains an annotation. The test on the type name is by prefix, which
      // takes in longer names that begin the same way.
      bool placeholders = true;
      for (const int content : StepText::Refs(params[1])) {
        calloutOf[content] = number;
        const auto contentParts = StepText::Parts(iText.Record(content));
        placeholders = placeholders && !contentParts.empty() &&
                       contentParts[0].first.rfind("ANNOTATION_PLACEHOLDER_OCCURRENCE", 0) == 0;
      }
      if (placeholders) linked.placeholders.insert(number);
    } else if (parts[0].first == "DIMENSIONAL_CHARACTERISTIC_REPRESENTATION" &&
               params.size() == 2) {
      // Maps the dimension to its representation. at(0) throws when a parameter holds no
      // reference, so an unexpected form fails the test instead of being passed over.
      representationOf[StepText::Refs(params[0]).at(0)] = StepText::Refs(params[1]).at(0);
    }
  }
  for (const auto& [number, record] : iText.Records()) {
    const auto parts = StepText::Parts(record);
    // The parts are keyed by type name because in a complex record the tolerance's kind and its
    // magnitude stand in different parts.
    std::map<std::string, std::vector<std::string>> params;
    for (const auto& [type, list] : parts) params[type] = StepText::Params(list);
    for (const auto& [type, list] : params) {
      if (kToleranceKinds.count(type) != 0) {
        // (name, description, magnitude, ...) in GEOMETRIC_TOLERANCE's part or the simple record
        const auto& tolerance =
            params.count("GEOMETRIC_TOLERANCE") != 0 ? params["GEOMETRIC_TOLERANCE"] : list;
        const std::vector<int> magnitude =
            tolerance.size() > 2 ? StepText::Refs(tolerance[2]) : std::vector<int>();
        // A tolerance without a magnitude is left out of the values, so nothing is expected of its
        // label.
        if (magnitude.empty()) continue;
        if (const auto value = MeasureIn(iText.Record(magnitude[0])))
          linked.values[number] = *value;
      } else if (type.rfind("DIMENSIONAL_SIZE", 0) == 0 ||
                 type.rfind("DIMENSIONAL_LOCATION", 0) == 0 ||
                 type == "DIRECTED_DIMENSIONAL_LOCATION" || type == "ANGULAR_SIZE" ||
                 type == "ANGULAR_LOCATION") {
        const auto representation = representationOf.find(number);
        if (representation == representationOf.end()) continue;
        const auto items =
            StepText::Params(StepText::Parts(iText.Record(representation->second)).at(0).second);
        // The second parameter of the representation lists its items. Only one named exactly
        // 'nominal value', quotes included, supplies the number, so items under other names, such
        // as limits, cannot replace it.
        for (const int item : StepText::Refs(items.at(1))) {
          const std::string itemRecord = iText.Record(item);
          if (itemRecord.find("'nominal value'") == std::string::npos) continue;
          if (const auto value = MeasureIn(itemRecord)) linked.values[number] = *value;
        }
      }
    }
    if (parts.size() == 1 &&
        (parts[0].first == "DRAUGHTING_MODEL_ITEM_ASSOCIATION" ||
         parts[0].first == "DRAUGHTING_MODEL_ITEM_ASSOCIATION_WITH_PLACEHOLDER")) {
      // (name, description, definition, used representation, identified item, ...)
      const auto& association = params[parts[0].first];
      // The definition is the third parameter and the identified item the fifth, so a shorter list
      // cannot be used.
      if (association.size() < 5) continue;
      const std::vector<int> element = StepText::Refs(association[2]);
      if (element.empty()) continue;
      // The fifth parameter may be one item or a list; each item is linked to the element.
      for (const int item : StepText::Refs(association[4])) {
        const auto callout = calloutOf.find(item);
        // An occurrence inside a callout is credited to the callout, which carries the alias; with
        // occurrence 40 in callout 50 the element goes under 50. Any other item stands for itself.
        linked.elements[callout == calloutOf.end() ? item : callout->second].push_back(element[0]);
      }
    }
  }
  return linked;
}

// The words of a label, the "; " between the labels of several elements taken out.
std::set<std::string> Words(const std::string& iText) {
  // Whole words are compared later, not parts of the text, so 0.5 is not taken as present in a
  // label that says 10.5 or 0.52.
  std::set<std::string> words;
  std::istringstream in(iText);
  for (std::string word; in >> word;) {
    // Extraction with >> never yields an empty word, so back() is valid. In "position 0.5;
    // flatness 0.1" the first number becomes 0.5 and can be matched.
    if (word.back() == ';') word.pop_back();
    words.insert(word);
  }
  return words;
}

class StepRealModels : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    mPath = qovtest::ModelsDir() + "/" + GetParam();
    // Skipping in SetUp keeps the test body from running, so a machine without the models reports
    // skipped tests rather than failures.
    if (!std::ifstream(mPath)) GTEST_SKIP() << "no model at " << mPath << " (QOV_MODELS_DIR)";
    mLinked = LinkedInText(StepText(qovtest::ReadText(mPath)));
  }
  std::string mPath;
  Linked mLinked;
};

// The labels of the model as the library reads it, element by element.
TEST_P(StepRealModels, LabelOfEveryToleranceAndDimensionWithAValueCarriesIt) {
  // The messenger is shared by the whole process, so the printers stay removed for the tests that
  // run after this one.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  STEPControl_Reader reader;
  // The file is only read and no shapes are transferred, as the labels are built from the model's
  // entities.
  ASSERT_EQ(reader.ReadFile(mPath.c_str()), IFSelect_RetDone);
  const auto model = Handle(StepData_StepModel)::DownCast(reader.WS()->Model());
  ASSERT_FALSE(model.IsNull());
  // Value(i) counts entities from 1 to NbEntities, which is not the numbering of the file.
  // IdentLabel gives the instance number, so the numbers found in the text can be looked up here.
  std::map<int, Handle(Standard_Transient)> entities;
  for (int i = 1; i <= model->NbEntities(); ++i)
    entities[model->IdentLabel(model->Value(i))] = model->Value(i);
  const qovscene::step::StepLabels labels(model);
  // A set, so an element presented by several annotations is checked and counted once. Elements
  // without a value in the text are left out.
  std::set<int> linked;
  for (const auto& [annotation, elements] : mLinked.elements)
    for (const int element : elements)
      if (mLinked.values.count(element) != 0) linked.insert(element);
  // With no linked element the loop below would check nothing and the test would pass for no
  // reason.
  ASSERT_FALSE(linked.empty());
  std::size_t carried = 0;
  for (const int element : linked) {
    const std::string label = labels.LabelOf(entities[element]);
    const bool carries = Words(label).count(NumberText(mLinked.values[element])) == 1;
    carried += carries ? 1 : 0;
    // An expectation rather than an assertion, so one run lists every label that lacks its value.
    EXPECT_TRUE(carries) << "#" << element << ": \"" << label << "\" lacks "
                         << NumberText(mLinked.values[element]);
  }
  std::cout << GetParam() << ": " << linked.size()
            << " linked tolerances and dimensions with a value, " << carried
            << " labels carry it\n";
}

// The aliases of the imported model, annotation by annotation: every value of what it presents.
TEST_P(StepRealModels, AliasOfEveryAnnotationLinkedToAValueCarriesEachValue) {
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::ImportStep(mPath, import, error)) << error;
  std::map<std::string, std::string> aliases = Aliases(import);
  std::string stem = GetParam();
  // Cuts the extension at the last dot, leaving the stem with which the UUIDs begin.
  stem.resize(stem.rfind('.'));
  std::size_t linked = 0;
  std::size_t carried = 0;
  for (const auto& [annotation, elements] : mLinked.elements) {
    std::vector<std::string> values;
    for (const int element : elements)
      if (mLinked.values.count(element) != 0) values.push_back(NumberText(mLinked.values[element]));
    // Annotations without a value have nothing to carry, and callouts made of placeholders alone
    // are not looked for in the import.
    if (values.empty() || mLinked.placeholders.count(annotation) != 0) continue;
    ++linked;
    const std::string uuid = stem + "#" + std::to_string(annotation);
    // Has to come before the lookups by operator[], which would add an empty alias for a missing
    // UUID and blur an absent annotation with a label lacking its value.
    ASSERT_EQ(aliases.count(uuid), 1u) << uuid << " is no annotation of the import";
    const std::set<std::string> words = Words(aliases[uuid]);
    bool carries = true;
    // An annotation may present several elements, and it counts as carrying only when each of
    // their values is in its alias.
    for (const std::string& value : values) {
      EXPECT_EQ(words.count(value), 1u) << uuid << ": \"" << aliases[uuid] << "\" lacks " << value;
      carries = carries && words.count(value) == 1;
    }
    carried += carries ? 1 : 0;
  }
  EXPECT_GT(linked, 0u);
  std::cout << GetParam() << ": " << linked
            << " annotations linked to a tolerance or dimension with a value, " << carried
            << " carry each value\n";
}

const char* const kAp242Models[] = {
    "nist_ftc_06_asme1_ap242-e2.stp", "nist_ftc_07_asme1_ap242-e2.stp",
    "nist_ftc_08_asme1_ap242-e1.stp", "nist_ftc_11_asme1_ap242-e2.stp",
    "nist_stc_07_asme1_ap242-e3.stp"};

INSTANTIATE_TEST_SUITE_P(Models, StepRealModels, ::testing::ValuesIn(kAp242Models),
                         [](const auto& iInfo) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so dots and hyphens are replaced:
                           // nist_stc_07_asme1_ap242-e3.stp becomes
                           // nist_stc_07_asme1_ap242_e3_stp. The results must also differ from one
                           // another.
                           std::string name = iInfo.param;
                           for (char& c : name)
                             if (c == '.' || c == '-') c = '_';
                           return name;
                         });

}  // namespace
