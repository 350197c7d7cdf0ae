// The STEP import: the scenario document and the views' truth that a STEP model gives, read
// from the project's own STEP texts (tests/step/), from a real model when one is at hand, and
// from bad files, each of which gives one line naming the file.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <Standard_Failure.hxx>
#include <nlohmann/json.hpp>

#include "StepImport.h"
#include "StepReasons.h"
#include "StepScenario.h"
#include "StepText.h"
#include "scenario/ScenarioInput.h"
#include "step/StepTestFiles.h"

namespace {

using nlohmann::json;
using qovscene::step::Import;

using qovtest::ModelsDir;
using qovtest::ReadText;
// A reference bound to the function itself, so the tests can write TextPath("x.stp") without
// naming the helper's namespace at each call.
const auto& TextPath = qovtest::StepTextPath;

// Uses EXPECT rather than ASSERT because gtest's fatal assertions need a function returning void.
// A failed import is therefore still returned; parsing an empty scenario from it then throws in
// json::parse, which ends the calling test as a second failure.
Import ImportOrFail(const std::string& iPath) {
  Import import;
  std::string error;
  EXPECT_TRUE(qovscene::step::ImportStep(iPath, import, error)) << error;
  EXPECT_EQ(error, "");
  return import;
}

json Document(const Import& iImport) { return json::parse(iImport.scenario); }
// The product, its representations and sets: the document without its play.
json DocumentWithoutPlay(const Import& iImport) {
  json document = Document(iImport);
  document.erase("play");
  return document;
}

// Keyed by view name, so the order of the views is lost and a second view of the same name would
// overwrite the first. The tests that care about order or unique names compare ViewNames as well.
// The order inside each presented list is kept and does count in a comparison.
std::map<std::string, std::vector<std::string>> Truth(const Import& iImport) {
  std::map<std::string, std::vector<std::string>> truth;
  for (const auto& view : iImport.views) truth[view.name] = view.presented;
  return truth;
}

std::vector<std::string> ViewNames(const Import& iImport) {
  std::vector<std::string> names;
  for (const auto& view : iImport.views) names.push_back(view.name);
  return names;
}

// ---- The mapping, file by file ----------------------------------------------------------------

TEST(StepImport, PartKeepsEachKindInItsListUnderOneSetNamedByItsProductDefinition) {
  const Import import = ImportOrFail(TextPath("part_ap242.stp"));
  const json document = DocumentWithoutPlay(import);
  EXPECT_EQ(document, R"j({
    "name": "part_ap242.stp",
    "root": "bracket",
    "products": [ { "name": "bracket",
                    "representations": [ { "name": "bracket shape", "of": "bracket shape" } ] } ],
    "representations": [ { "name": "bracket shape", "sets": [ {
      "uuid": "part_ap242#22",
      "members": {
        "A": [ { "uuid": "part_ap242#60", "alias": "thickness 10 +0.1/-0.2 (callout 1)" },
               { "uuid": "part_ap242#63", "alias": "bore position" } ],
        "B": [ { "uuid": "part_ap242#64", "alias": "flatness 0.05" } ],
        "C": [ { "uuid": "part_ap242#65", "alias": "datum A (datum feature)" },
               { "uuid": "part_ap242#66", "alias": "datum target A1" } ],
        "D": [ { "uuid": "part_ap242#67", "alias": "general note: break edges" } ] } } ] } ]
  })j"_json)
      << document.dump(2);
  // "front" lists an entity of no known type, a callout and one of its contents: the callout
  // once. "top" lists the tolerance twice. "datums" presents the datum and the target through an
  // annotation plane (and lists an empty one).
  const std::map<std::string, std::vector<std::string>> expected = {
      {"front", {"part_ap242#60", "part_ap242#63"}},
      {"top", {"part_ap242#64", "part_ap242#67", "part_ap242#60"}},
      {"datums", {"part_ap242#65", "part_ap242#66", "part_ap242#67"}}};
  EXPECT_EQ(Truth(import), expected);
  EXPECT_EQ(ViewNames(import), (std::vector<std::string>{"front", "top", "datums"}));
}

TEST(StepImport, AssemblyPlacesAPartTwiceAsTwoInstancesOfOneProduct) {
  const Import import = ImportOrFail(TextPath("assembly_ap242.stp"));
  const json document = DocumentWithoutPlay(import);
  // The bolt's product name holds "/"; both of its usages are named "bolt.1".
  EXPECT_EQ(document, R"j({
    "name": "assembly_ap242.stp",
    "root": "bracket assembly",
    "products": [
      { "name": "bracket assembly",
        "instances": [ { "name": "plate.1", "of": "plate" }, { "name": "bolt.1", "of": "bolt_M6" },
                       { "name": "bolt.1 (2)", "of": "bolt_M6" } ] },
      { "name": "plate", "representations": [ { "name": "plate", "of": "plate" } ] },
      { "name": "bolt_M6", "representations": [ { "name": "bolt", "of": "bolt" } ] } ],
    "representations": [
      { "name": "plate", "sets": [ { "uuid": "assembly_ap242#32", "members": {
          "A": [ { "uuid": "assembly_ap242#123", "alias": "plate width" } ] } } ] },
      { "name": "bolt", "sets": [ { "uuid": "assembly_ap242#42", "members": {
          "B": [ { "uuid": "assembly_ap242#154", "alias": "position 0.2" } ],
          "C": [ { "uuid": "assembly_ap242#124", "alias": "datum B" } ] } } ] } ]
  })j"_json)
      << document.dump(2);
  // The second view has no name and presents nothing; the third has the first one's name.
  EXPECT_EQ(ViewNames(import), (std::vector<std::string>{"assembly", "view 2", "view 3"}));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"assembly", {"assembly_ap242#123", "assembly_ap242#124"}},
      {"view 2", {}},
      {"view 3", {"assembly_ap242#124"}}};
  EXPECT_EQ(Truth(import), expected);
}

// Each annotation is in the set of what its element annotates: the plate's own flatness in the
// plate's set, wherever the plate is placed; the second plate's flatness (linked with a
// placeholder) and a position of a composite aspect of the second plate's faces at that placed
// instance; a thickness through two levels (a multi-level reference designator, linked by a
// complex instance with a placeholder) at the third plate, inside the fixture; the block's
// flatness, by a path from the fixture, at its one instance; a distance between the second plate
// and the block, and a datum of the cell's own shape, in the cell's set. The fixture has no
// shape of its own: its flatness joins the plate's set, which standard error says. The note,
// linked to nothing, joins the plate's set too.
TEST(StepImport, AssemblyKeepsEachAnnotationInTheSetOfThePartTheInstanceOrTheAssembly) {
  const Import import = ImportOrFail(TextPath("assembly_pmi_ap242.stp"));
  const json document = DocumentWithoutPlay(import);
  EXPECT_EQ(document, R"j({
    "name": "assembly_pmi_ap242.stp",
    "root": "cell",
    "products": [
      { "name": "cell",
        "instances": [ { "name": "plate.1", "of": "plate" }, { "name": "plate.2", "of": "plate" },
                       { "name": "fixture.1", "of": "fixture" } ],
        "representations": [ { "name": "cell shape", "of": "cell shape" } ] },
      { "name": "fixture",
        "instances": [ { "name": "block.1", "of": "block" }, { "name": "plate.3", "of": "plate" } ] },
      { "name": "plate",
        "representations": [ { "name": "plate shape", "of": "plate shape" },
                             { "name": "plate shape (placed)", "of": "plate shape (placed)" } ] },
      { "name": "block",
        "representations": [ { "name": "block shape", "of": "block shape" },
                             { "name": "block shape (placed)", "of": "block shape (placed)" } ] } ],
    "representations": [
      { "name": "cell shape", "sets": [ { "uuid": "assembly_pmi_ap242#22", "members": {
          "A": [ { "uuid": "assembly_pmi_ap242#145", "alias": "distance" } ],
          "C": [ { "uuid": "assembly_pmi_ap242#148", "alias": "datum A" } ] } } ] },
      { "name": "plate shape", "sets": [ { "uuid": "assembly_pmi_ap242#42", "members": {
          "B": [ { "uuid": "assembly_pmi_ap242#140", "alias": "flatness 0.05 (plate flatness)" },
                 { "uuid": "assembly_pmi_ap242#147",
                   "alias": "flatness 0.1 (fixture base flatness)" } ],
          "D": [ { "uuid": "assembly_pmi_ap242#149", "alias": "note: deburr" } ] } } ] },
      { "name": "plate shape (placed)", "way": "occurrence", "sets": [
          { "uuid": "assembly_pmi_ap242#61", "at": "cell/plate.2/plate shape (placed)", "members": {
              "B": [ { "uuid": "assembly_pmi_ap242#141", "alias": "flatness 0.04 (plate.2 flatness)" },
                     { "uuid": "assembly_pmi_ap242#146", "alias": "position 0.2 (faces position)" } ] } },
          { "uuid": "assembly_pmi_ap242#62/#64", "at": "cell/fixture.1/plate.3/plate shape (placed)",
            "members": { "A": [ { "uuid": "assembly_pmi_ap242#142", "alias": "plate.3 thickness" } ] } } ] },
      { "name": "block shape", "sets": [] },
      { "name": "block shape (placed)", "way": "occurrence", "sets": [
          { "uuid": "assembly_pmi_ap242#62/#63", "at": "cell/fixture.1/block.1/block shape (placed)",
            "members": { "B": [ { "uuid": "assembly_pmi_ap242#143",
                                  "alias": "flatness 0.03 (block callout)" } ] } } ] } ]
  })j"_json)
      << document.dump(2);
  // Each view presents annotations of several sets.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"cell",
       {"assembly_pmi_ap242#140", "assembly_pmi_ap242#141", "assembly_pmi_ap242#145",
        "assembly_pmi_ap242#148", "assembly_pmi_ap242#147"}},
      {"fixture", {"assembly_pmi_ap242#142", "assembly_pmi_ap242#143", "assembly_pmi_ap242#149"}},
      {"plate.2", {"assembly_pmi_ap242#141", "assembly_pmi_ap242#146"}}};
  EXPECT_EQ(Truth(import), expected);
  EXPECT_EQ(import.notes, (std::vector<std::string>{
                              "annotation #147 annotates assembly \"fixture\", which has no shape "
                              "representation: it joins the set of part \"plate\""}));
}

// The set that holds an annotation: its UUID, with the occurrence it is kept at, if any.
std::string SetHolding(const json& iDocument, const std::string& iAnnotation) {
  for (const json& rep : iDocument["representations"])
    for (const json& set : rep["sets"])
      for (const auto& list : set["members"].items())
        for (const json& member : list.value())
          if (member["uuid"] == iAnnotation)
            return set["uuid"].get<std::string>() +
                   (set.contains("at") ? " at " + set["at"].get<std::string>() : "");
  return "none";
}

// Edits of the assembly's text, each of one thing a component path or an assembly's aspect
// can get wrong or write otherwise, and where the annotation it concerns then goes.
struct PathEdit {
  const char* name;
  const char* from;
  const char* to;
  const char* annotation;  // after "assembly_pmi_ap242#"
  const char* set;         // what SetHolding gives, the stem left out
};
void PrintTo(const PathEdit& iEdit, std::ostream* oOut) { *oOut << iEdit.name; }

class StepPaths : public ::testing::TestWithParam<PathEdit> {};

TEST_P(StepPaths, AnnotationGoesWhereItsAspectLeads) {
  const PathEdit& edit = GetParam();
  std::string text = ReadText(TextPath("assembly_pmi_ap242.stp"));
  const std::size_t at = text.find(edit.from);
  ASSERT_NE(at, std::string::npos) << edit.from;
  text.replace(at, std::string(edit.from).size(), edit.to);
  const qovtest::Folder folder;
  const std::string path = folder.File("assembly_pmi_ap242.stp");
  std::ofstream(path, std::ios::binary) << text;
  const Import import = ImportOrFail(path);
  std::string set =
      SetHolding(Document(import), std::string("assembly_pmi_ap242#") + edit.annotation);
  for (std::size_t stem = set.find("assembly_pmi_ap242"); stem != std::string::npos;
       stem = set.find("assembly_pmi_ap242"))
    set.erase(stem, std::string("assembly_pmi_ap242").size());
  EXPECT_EQ(set, edit.set);
  // The document stays one the runner reads.
  qovscene::Scenario scenario;
  std::string error;
  EXPECT_TRUE(qovscene::LoadScenarioText(import.scenario, path, scenario, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, StepPaths,
    ::testing::Values(
        PathEdit{"AsWritten", "", "", "141", "#61 at cell/plate.2/plate shape (placed)"},
        PathEdit{
            "PathAsAComplexInstance",
            "#122=COMPONENT_PATH_SHAPE_ASPECT('plate.2 top','',#23,.T.,#61,#120);",
            "#122=(COMPONENT_PATH_SHAPE_ASPECT(#61,#120)SHAPE_ASPECT('plate.2 top','',#23,.T.));",
            "141", "#61 at cell/plate.2/plate shape (placed)"},
        // The usage is the fixture's, not the cell's: the path is the component aspect's.
        PathEdit{"UsageNotOfThePathsAssembly",
                 "#122=COMPONENT_PATH_SHAPE_ASPECT('plate.2 top','',#23,.T.,#61,#120);",
                 "#122=COMPONENT_PATH_SHAPE_ASPECT('plate.2 top','',#23,.T.,#64,#120);", "141",
                 "#42"},
        // The usage places the plate, the component aspect is the block's.
        PathEdit{"ComponentAspectOfAnotherPart",
                 "#122=COMPONENT_PATH_SHAPE_ASPECT('plate.2 top','',#23,.T.,#61,#120);",
                 "#122=COMPONENT_PATH_SHAPE_ASPECT('plate.2 top','',#23,.T.,#61,#121);", "141",
                 "#52"},
        // The designator's second usage is not of the part its first one places.
        PathEdit{"ChainThatBreaks", "'fixture.1/plate.3',(#62,#64));",
                 "'fixture.1/plate.3',(#61,#64));", "142", "#42"},
        // The composite's aspects belong to two instances: it is the assembly's.
        PathEdit{"CompositeOfTwoInstances", "#127=SHAPE_ASPECT_RELATIONSHIP('','',#126,#122);",
                 "#127=SHAPE_ASPECT_RELATIONSHIP('','',#126,#122);\n"
                 "#190=SHAPE_ASPECT_RELATIONSHIP('','',#126,#125);",
                 "146", "#22"},
        // Aspects of the assembly tied in a circle end, where the one path they lead to is.
        PathEdit{"TiesInACircle", "#127=SHAPE_ASPECT_RELATIONSHIP('','',#126,#122);",
                 "#127=SHAPE_ASPECT_RELATIONSHIP('','',#126,#122);\n"
                 "#190=SHAPE_ASPECT('ring','',#23,.T.);\n"
                 "#191=SHAPE_ASPECT_RELATIONSHIP('','',#190,#126);\n"
                 "#192=SHAPE_ASPECT_RELATIONSHIP('','',#126,#190);\n"
                 "#193=SHAPE_ASPECT_RELATIONSHIP('','',#190,#190);",
                 "146", "#61 at cell/plate.2/plate shape (placed)"},
        // A datum of the cell's shape, the cell without a shape representation of its own.
        PathEdit{"AssemblyWithoutAShape", "#25=SHAPE_DEFINITION_REPRESENTATION(#23,#24);", "",
                 "148", "#42"}),
    [](const ::testing::TestParamInfo<PathEdit>& iInfo) { return iInfo.param.name; });

// Each annotation is named by what it presents: a tolerance by its kind, magnitude and datums
// (a complex instance the reader knows, one it does not, with a measure it does not know either;
// datum compartments, a common datum, datum references in their precedence; an association with
// a placeholder), a dimension by its kind, value and bounds (plus/minus, a fit, limits; the angle
// linked by an association with a placeholder written as a complex instance), a datum, a target
// or a feature by its letter. The callout's name follows unless it is empty or the label says it
// already. A tolerance whose magnitude is no measure and a dimension without a value keep their
// names. The tolerance the reader has no class for goes to B, as the others do.
TEST(StepImport, AnnotationIsLabelledByWhatItPresentsWithTheCalloutsName) {
  const Import import = ImportOrFail(TextPath("labels_ap242.stp"));
  EXPECT_EQ(Document(import)["representations"], R"j([ { "name": "block shape", "sets": [ {
    "uuid": "labels_ap242#22",
    "members": {
      "A": [ { "uuid": "labels_ap242#510", "alias": "diameter 35 +0.1/-0.1 (Hole Dimension.1)" },
             { "uuid": "labels_ap242#512", "alias": "width 12 H9 (slot width)" },
             { "uuid": "labels_ap242#514",
               "alias": "linear distance 40 [39.95, 40.05] (Linear Size.1)" },
             { "uuid": "labels_ap242#516", "alias": "angular size 30 +0.5/-0.5 (Angle.1)" },
             { "uuid": "labels_ap242#518", "alias": "curved distance" } ],
      "B": [ { "uuid": "labels_ap242#500",
               "alias": "position 0.25 A B C; position 0.1 A (Position.1)" },
             { "uuid": "labels_ap242#502", "alias": "perpendicularity 0.05 A-B" },
             { "uuid": "labels_ap242#504", "alias": "parallelism 0.02 A B (Parallelism.1)" },
             { "uuid": "labels_ap242#506", "alias": "surface profile 0.5 (Profile.1)" },
             { "uuid": "labels_ap242#508", "alias": "straightness of the edge" } ],
      "C": [ { "uuid": "labels_ap242#520", "alias": "datum B" },
             { "uuid": "labels_ap242#521", "alias": "datum A (Datum Feature.1)" },
             { "uuid": "labels_ap242#522", "alias": "datum C (DATUM_TAG_C)" },
             { "uuid": "labels_ap242#523", "alias": "datum target B1 (Datum Target.1)" } ]
    } } ] } ])j"_json)
      << Document(import)["representations"].dump(2);
}

TEST(StepImport, PresentationOnlyModelTakesEachKindFromTheOccurrencesName) {
  const Import import = ImportOrFail(TextPath("part_ap203.stp"));
  EXPECT_EQ(Document(import)["representations"], R"j([ { "name": "bracket shape", "sets": [ {
    "uuid": "part_ap203#22",
    "members": {
      "A": [ { "uuid": "part_ap203#60", "alias": "linear dimension" },
             { "uuid": "part_ap203#65", "alias": "angular dimension" } ],
      "B": [ { "uuid": "part_ap203#61", "alias": "fcf" },
             { "uuid": "part_ap203#66", "alias": "position tolerance" } ],
      "C": [ { "uuid": "part_ap203#62", "alias": "datum" },
             { "uuid": "part_ap203#63", "alias": "datum target" } ],
      "D": [ { "uuid": "part_ap203#64", "alias": "note" } ] } } ] } ])j"_json)
      << Document(import)["representations"].dump(2);
  // The presented lists keep an order that is not sorted by entity number: in MBD_B, #60 comes
  // after #65. Sorting them in the import would break this comparison.
  const std::map<std::string, std::vector<std::string>> expected = {
      {"MBD_A", {"part_ap203#60", "part_ap203#61", "part_ap203#64"}},
      {"MBD_B",
       {"part_ap203#62", "part_ap203#63", "part_ap203#65", "part_ap203#60", "part_ap203#66"}},
      {"view 3", {}}};
  EXPECT_EQ(Truth(import), expected);
}

// Draughting models written plainly and as complex instances with shape parts, their cameras in
// another order; one without a camera; a camera held by nothing and a second camera of a view;
// the file's own counts given three ways; placeholders, alone in a callout and beside an
// occurrence; a camera whose view volume is of the wrong type, which the library's read flags
// (and on which its transfer into shapes crashed), and a direction of zero length.
TEST(StepImport, ViewsOfEveryFormComeInTheOrderOfTheirDraughtingModels) {
  const Import import = ImportOrFail(TextPath("views_ap242.stp"));
  EXPECT_EQ(ViewNames(import), (std::vector<std::string>{"MBD_A", "MBD_C", "MBD_B"}));
  const std::map<std::string, std::vector<std::string>> expected = {
      {"MBD_A", {"views_ap242#63", "views_ap242#61"}},
      {"MBD_C", {"views_ap242#62", "views_ap242#63"}},
      {"MBD_B", {"views_ap242#61", "views_ap242#62"}}};
  EXPECT_EQ(Truth(import), expected);
  std::vector<std::pair<int, long>> counted;
  for (const auto& view : import.views) counted.emplace_back(view.entity, view.counted);
  EXPECT_EQ(counted, (std::vector<std::pair<int, long>>{{95, 2}, {96, 2}, {98, -1}}));
  EXPECT_EQ(import.annotationsCounted, 3);
  EXPECT_EQ(import.cameras, 5u);
  EXPECT_EQ(import.camerasWithoutView, (std::vector<int>{92, 93}));
  EXPECT_EQ(import.notes,
            (std::vector<std::string>{
                "camera #92 saves no view: its draughting model #95 saves its view with camera #91",
                "camera #93 saves no view: no draughting model holds it"}));
  // Neither placeholder is an annotation: the one in the width's callout is presented as the
  // callout, the callout of a placeholder alone presents nothing.
  EXPECT_EQ(Document(import)["representations"][0]["sets"][0]["members"], R"j({
    "A": [ { "uuid": "views_ap242#63", "alias": "width" } ],
    "C": [ { "uuid": "views_ap242#61", "alias": "datum A" } ],
    "D": [ { "uuid": "views_ap242#62", "alias": "note" } ] })j"_json);
}

TEST(StepImport, ModelWithoutAnnotationsHasNoSetAndNoScene) {
  const Import import = ImportOrFail(TextPath("no_annotations.stp"));
  const json document = Document(import);
  // The key "sets" has to be present and hold an empty array, because operator[] on a const json
  // does not create a missing key. The loop would also pass with no representations at all, so the
  // count of 2 below is part of the check.
  for (const json& rep : document["representations"]) EXPECT_EQ(rep["sets"], json::array());
  EXPECT_EQ(Document(import)["representations"].size(), 2u);
  EXPECT_EQ(Document(import)["products"].size(), 3u);
  EXPECT_TRUE(import.views.empty());
  // Without views nothing is captured, so the play holds no steps at all, not even ones that
  // enable or show something.
  EXPECT_EQ(Document(import)["play"], json::array());
}

// ---- The play and the document, for every text ------------------------------------------------

// What the play leaves shown at each capture, worked out from its steps alone; it must be
// exactly what the view presents, with every set enabled, and each scene applied once after
// all captures, in view order. A view is one show-only step of what it presents (each once,
// in the view's order), so the play's length is the views' own and not views x annotations.
void ExpectPlayCapturesEachViewAsTheFileSays(const Import& iImport) {
  const json document = Document(iImport);
  for (const json& rep : document["representations"])
    for (const json& set : rep["sets"]) {
      EXPECT_TRUE(set.value("enable", true)) << set.dump();
      EXPECT_TRUE(set.value("visu", true)) << set.dump();
    }
  const json& play = document["play"];
  json due = json::array();
  for (const qovscene::ViewTruth& view : iImport.views) {
    const std::set<std::string> presented(view.presented.begin(), view.presented.end());
    EXPECT_EQ(presented.size(), view.presented.size()) << "listed twice";
    due.push_back({{"show-only", view.presented}});
    due.push_back({{"capture", view.name}});
  }
  for (const qovscene::ViewTruth& view : iImport.views) due.push_back({{"apply", view.name}});
  EXPECT_EQ(play, due) << play.dump(1);
}

// The parameter is a bare file name, which TextPath turns into a path. A text added to kStepTexts
// is thereby run through both tests below.
class StepTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(StepTexts, PlayShowsAtEachCaptureExactlyWhatTheViewPresents) {
  ExpectPlayCapturesEachViewAsTheFileSays(ImportOrFail(TextPath(GetParam())));
}

// The runner's scenario reader takes the document as it stands, apart from the play (which
// its reader learns separately).
TEST_P(StepTexts, DocumentIsAScenarioTheRunnerReads) {
  const Import import = ImportOrFail(TextPath(GetParam()));
  const json document = DocumentWithoutPlay(import);
  qovscene::Scenario scenario;
  std::string error;
  EXPECT_TRUE(qovscene::LoadScenarioText(document.dump(), GetParam(), scenario, error)) << error;
}

// The name generator is needed because gtest does not accept dots in test names, and the
// parameters are file names such as part_ap242.stp.
INSTANTIATE_TEST_SUITE_P(Texts, StepTexts, ::testing::ValuesIn(qovtest::kStepTexts),
                         [](const auto& iInfo) { return qovtest::StepTextTestName(iInfo.param); });

// ---- Naming, on a model given directly ------------------------------------------------------

TEST(StepMapping, NamesAreMadeUniqueAndFreeOfSlashesAndControlCharacters) {
  qovscene::step::StepModel model;
  // Top-level parts (so the file gets a root of its own), two named alike once cleaned; letters
  // beyond ASCII (U+00C0, U+00A0) are kept, a C1 control (U+0085) is not.
  model.definitions = {{10, "a/b", ""},
                       {11, "a_b", "shape\x01"},
                       {12, "", "\xC2\x85x"},
                       {13, "\xC3\x80 \xC2\xA0", ""}};
  model.usages = {};
  // The last number is an index into definitions, not an entity number, and -1 stands for no known
  // part. Annotation 21 is on index 1, that is entity 11, so its set gets the UUID "m_#11".
  model.annotations = {{20, "note", qovscene::step::Kind::Other, -1},
                       {21, "size", qovscene::step::Kind::Dimension, 1}};
  // The numbers in braces are indexes into annotations. The unnamed first view takes "view 1" from
  // its position, so the third, which really bears that name, finds it taken and falls back to its
  // own position, "view 3".
  model.views = {{30, "", {0}}, {31, "v\x02", {}}, {32, "view 1", {1}}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m\x03", "m.stp", import, error)) << error;
  // The cleaning replaces each unwanted character by one underscore, even the C1 control that
  // takes two bytes. Cleaning comes before the check for duplicates: "a/b" becomes "a_b", so the
  // real "a_b" gets " (2)". An empty shape name falls back to the product's name, and an empty
  // product name to "product #12".
  EXPECT_EQ(Document(import)["products"], R"j([
    { "name": "a_b", "representations": [ { "name": "a_b", "of": "a_b" } ] },
    { "name": "a_b (2)", "representations": [ { "name": "shape_", "of": "shape_" } ] },
    { "name": "product #12", "representations": [ { "name": "_x", "of": "_x" } ] },
    { "name": "\u00c0 \u00a0", "representations": [ { "name": "\u00c0 \u00a0", "of": "\u00c0 \u00a0" } ] },
    { "name": "m_", "instances": [ { "name": "a_b", "of": "a_b" },
                                   { "name": "a_b (2)", "of": "a_b (2)" },
                                   { "name": "product #12", "of": "product #12" },
                                   { "name": "\u00c0 \u00a0", "of": "\u00c0 \u00a0" } ] } ])j"_json)
      << Document(import)["products"].dump(2);
  // With four parts that no usage places there is no single top, so a product named after the
  // cleaned stem is added last and holds an instance of each.
  EXPECT_EQ(Document(import)["root"], "m_");
  // The note's part is unknown: it joins the first part that the file names for any annotation.
  EXPECT_EQ(Document(import)["representations"][0]["sets"], json::array());
  EXPECT_EQ(Document(import)["representations"][1]["sets"], R"j([ { "uuid": "m_#11", "members": {
    "A": [ { "uuid": "m_#21", "alias": "size" } ],
    "D": [ { "uuid": "m_#20", "alias": "note" } ] } } ])j"_json);
  EXPECT_EQ(ViewNames(import), (std::vector<std::string>{"view 1", "v_", "view 3"}));
}

// A repeat takes the first number free after the repeats before it, around a name that is
// already taken as written.
TEST(StepMapping, RepeatedNamesTakeTheNextFreeNumber) {
  qovscene::step::StepModel model;
  model.definitions = {{1, "top", ""}, {2, "p", ""}};
  model.usages = {{7, 0, 1, "u"},  {8, 0, 1, "u (3)"},  {9, 0, 1, "u"},
                  {10, 0, 1, "u"}, {11, 0, 1, "u (2)"}, {12, 0, 1, "u"}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  const json document = Document(import);
  std::vector<std::string> names;
  for (const json& instance : document["products"][0]["instances"])
    names.push_back(instance["name"]);
  EXPECT_EQ(names,
            (std::vector<std::string>{"u", "u (3)", "u (2)", "u (4)", "u (2) (2)", "u (5)"}));
}

// A file's strings are bytes: what is not UTF-8 in a name, an alias, a view's name or the
// file's own name becomes U+FFFD, and the scene keeps the name the truth gives it.
TEST(StepMapping, TextThatIsNotUtf8BecomesTheReplacementCharacter) {
  qovscene::step::StepModel model;
  model.definitions = {{1, "caf\xE9", "shape \xC3"}};
  model.annotations = {{20, "\xFF note \xC3\xA9", qovscene::step::Kind::Other, 0}};
  model.views = {{30, "vue \xE9", {0}}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "\xE9.stp", import, error)) << error;
  const json document = Document(import);
  EXPECT_EQ(document["name"], "\xEF\xBF\xBD.stp");
  EXPECT_EQ(document["products"][0]["name"], "caf\xEF\xBF\xBD");
  EXPECT_EQ(document["representations"][0]["name"], "shape \xEF\xBF\xBD");
  EXPECT_EQ(document["representations"][0]["sets"][0]["members"]["D"][0]["alias"],
            "\xEF\xBF\xBD note \xC3\xA9");
  EXPECT_EQ(ViewNames(import), (std::vector<std::string>{"vue \xEF\xBF\xBD"}));
  EXPECT_EQ(document["play"].back(), json({{"apply", "vue \xEF\xBF\xBD"}}));
}

// The root that the file gets when several products are placed nowhere is named after the
// stem as a product must be: no "/" in it, though the UUIDs keep the stem as it is.
TEST(StepMapping, RootNamedAfterTheStemHoldsNoSlash) {
  qovscene::step::StepModel model;
  model.definitions = {{1, "a", ""}, {2, "b", ""}};
  model.annotations = {{20, "note", qovscene::step::Kind::Other, 0}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "x/y", "x.stp", import, error)) << error;
  EXPECT_EQ(Document(import)["root"], "x_y");
  EXPECT_EQ(import.annotations, (std::vector<std::string>{"x/y#20"}));
  qovscene::Scenario scenario;
  EXPECT_TRUE(qovscene::LoadScenarioText(import.scenario, "x.stp", scenario, error)) << error;
}

TEST(StepMapping, AnnotationWithoutAPartOrOnAnAssemblyJoinsTheFirstPart) {
  qovscene::step::StepModel model;
  // The assembly comes first; one annotation is on it, one names no part.
  model.definitions = {{1, "top", ""}, {2, "left", ""}, {3, "right", ""}};
  model.usages = {{7, 0, 1, "l"}, {8, 0, 2, "r"}};
  model.annotations = {{20, "on the assembly", qovscene::step::Kind::Other, 0},
                       {21, "nowhere", qovscene::step::Kind::Datum, -1},
                       {22, "right size", qovscene::step::Kind::Dimension, 2},
                       {23, "left size", qovscene::step::Kind::Dimension, 1}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  // "right" is the first part that the file names for an annotation.
  EXPECT_EQ(Document(import)["representations"], R"j([
    { "name": "left", "sets": [ { "uuid": "m#2", "members": {
        "A": [ { "uuid": "m#23", "alias": "left size" } ] } } ] },
    { "name": "right", "sets": [ { "uuid": "m#3", "members": {
        "A": [ { "uuid": "m#22", "alias": "right size" } ],
        "C": [ { "uuid": "m#21", "alias": "nowhere" } ],
        "D": [ { "uuid": "m#20", "alias": "on the assembly" } ] } } ] } ])j"_json);
  EXPECT_EQ(Document(import)["root"], "top");
  // The assembly has no shape representation of its own to keep a set: standard error says so.
  EXPECT_EQ(import.notes, (std::vector<std::string>{
                              "annotation #20 annotates assembly \"top\", which has no shape "
                              "representation: it joins the set of part \"right\""}));

  // When no annotation names a part, they all join the first part.
  model.annotations = {{20, "nowhere", qovscene::step::Kind::Other, -1}};
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  EXPECT_EQ(Document(import)["representations"], R"j([
    { "name": "left", "sets": [ { "uuid": "m#2", "members": {
        "D": [ { "uuid": "m#20", "alias": "nowhere" } ] } } ] },
    { "name": "right", "sets": [] } ])j"_json);
}

// Sets at placed instances and at an assembly, on a model given directly, with two tops (so the
// occurrences' labels begin at a root of the file's own): a path below an assembly placed twice
// is kept at its first placement, and standard error says so; two paths to one placement share
// its set; a path that does not lead down from its definition is none (the definition's own
// shape); a path to an assembly without a shape joins the first part, as an annotation of it
// does. The assembly's representation instance is named apart from its instance of that name.
TEST(StepMapping, PlacedInstancesAndAssembliesKeepSetsOfTheirOwn) {
  using qovscene::step::Kind;
  qovscene::step::StepModel model;
  model.definitions = {{1, "top", "s1", true},
                       {2, "sub", "", false},
                       {3, "leaf", "leaf shape", true},
                       {4, "spare", "", true}};
  model.usages = {{10, 0, 1, "s1"}, {11, 0, 1, "s2"}, {12, 1, 2, "l"}};
  model.annotations = {{20, "below the sub placed twice", Kind::Tolerance, 1, {2}},
                       {21, "path not from its definition", Kind::Dimension, 0, {2}},
                       {22, "on the shapeless sub", Kind::Datum, 0, {0}},
                       {23, "on the leaf", Kind::Other, 2},
                       {24, "the same placement from the top", Kind::Dimension, 0, {0, 2}}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  const json document = Document(import);
  EXPECT_EQ(document["root"], "m");
  EXPECT_EQ(document["products"], R"j([
    { "name": "top", "instances": [ { "name": "s1", "of": "sub" }, { "name": "s2", "of": "sub" } ],
      "representations": [ { "name": "s1 (2)", "of": "s1" } ] },
    { "name": "sub", "instances": [ { "name": "l", "of": "leaf" } ] },
    { "name": "leaf", "representations": [
        { "name": "leaf shape", "of": "leaf shape" },
        { "name": "leaf shape (placed)", "of": "leaf shape (placed)" } ] },
    { "name": "spare", "representations": [ { "name": "spare", "of": "spare" } ] },
    { "name": "m", "instances": [ { "name": "top", "of": "top" },
                                  { "name": "spare", "of": "spare" } ] } ])j"_json)
      << document["products"].dump(2);
  EXPECT_EQ(document["representations"], R"j([
    { "name": "s1", "sets": [ { "uuid": "m#1", "members": {
        "A": [ { "uuid": "m#21", "alias": "path not from its definition" } ] } } ] },
    { "name": "leaf shape", "sets": [ { "uuid": "m#3", "members": {
        "C": [ { "uuid": "m#22", "alias": "on the shapeless sub" } ],
        "D": [ { "uuid": "m#23", "alias": "on the leaf" } ] } } ] },
    { "name": "leaf shape (placed)", "way": "occurrence", "sets": [
        { "uuid": "m#10/#12", "at": "m/top/s1/l/leaf shape (placed)", "members": {
            "A": [ { "uuid": "m#24", "alias": "the same placement from the top" } ],
            "B": [ { "uuid": "m#20", "alias": "below the sub placed twice" } ] } } ] },
    { "name": "spare", "sets": [] } ])j"_json)
      << document["representations"].dump(2);
  EXPECT_EQ(import.notes,
            (std::vector<std::string>{
                "annotation #22 annotates assembly \"sub\", which has no shape representation: it "
                "joins the set of part \"leaf\"",
                "annotation #20 annotates one placed instance below assembly \"sub\", which is "
                "placed 2 times: it is kept at the first, m/top/s1/l/leaf shape (placed)"}));
  qovscene::Scenario scenario;
  EXPECT_TRUE(qovscene::LoadScenarioText(import.scenario, "m.stp", scenario, error)) << error;
}

TEST(StepMapping, NestedAssemblyListsEachUsageUnderItsParentWhereverTheRootComes) {
  qovscene::step::StepModel model;
  // The root comes last in the file; the sub-assembly's usage comes before the root's.
  model.definitions = {{1, "sub", ""}, {2, "leaf", ""}, {3, "top", ""}};
  // Usage 7 has no name, so its instance is called after the product it places, "leaf". The root
  // is index 2, the one definition that no usage has as a child; neither its place in the file nor
  // the order of the usages may decide this.
  model.usages = {{7, 0, 1, ""}, {8, 2, 0, "sub.1"}, {9, 2, 1, "leaf.1"}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  EXPECT_EQ(Document(import)["root"], "top");
  EXPECT_EQ(Document(import)["products"], R"j([
    { "name": "sub", "instances": [ { "name": "leaf", "of": "leaf" } ] },
    { "name": "leaf", "representations": [ { "name": "leaf", "of": "leaf" } ] },
    { "name": "top", "instances": [ { "name": "sub.1", "of": "sub" },
                                    { "name": "leaf.1", "of": "leaf" } ] } ])j"_json)
      << Document(import)["products"].dump(2);
}

TEST(StepMapping, StructureThatContainsItselfIsNamedByTheUsageThatClosesIt) {
  qovscene::step::StepModel model;
  // The cycle is not reachable from the first definitions.
  model.definitions = {{1, "top", ""}, {2, "leaf", ""}, {3, "a", ""}, {4, "b", ""}};
  // Index 2 holds 3 through usage 8, and 3 holds 2 through usage 9. "top" is a proper root that
  // never leads there, so a search for cycles starting from the root alone would miss this one.
  // Entering at "a", usage 8 leads on to "b" and usage 9 returns to "a", hence the 9 in the
  // message.
  model.usages = {{7, 0, 1, "l"}, {8, 2, 3, "b"}, {9, 3, 2, "back"}};
  Import import;
  std::string error;
  EXPECT_FALSE(qovscene::step::BuildImport(model, "m", "m.stp", import, error));
  EXPECT_EQ(error, "entity #9: the product structure contains itself");
}

// ---- What a play can hold -------------------------------------------------------------------

// A model of parts in a chain (each placed once in the one before; usages #1000 on, in order),
// more tops, a bolt placed that many times in an assembly, annotations and views.
qovscene::step::StepModel LimitModel(std::size_t iChain, std::size_t iTops, std::size_t iPlaced,
                                     std::size_t iAnnotations, std::size_t iViews) {
  qovscene::step::StepModel model;
  int entity = 1;
  for (std::size_t d = 0; d < iChain; ++d) {
    model.definitions.push_back({entity++, "p" + std::to_string(d), ""});
    if (d > 0) model.usages.push_back({999 + static_cast<int>(d), d - 1, d, ""});
  }
  for (std::size_t t = 1; t < iTops; ++t)
    model.definitions.push_back({entity++, "top" + std::to_string(t), ""});
  if (iPlaced > 0) {
    const std::size_t assembly = model.definitions.size();
    model.definitions.push_back({entity++, "assembly", ""});
    model.definitions.push_back({entity++, "bolt", ""});
    for (std::size_t u = 0; u < iPlaced; ++u)
      model.usages.push_back({2000000 + static_cast<int>(u), assembly, assembly + 1, ""});
  }
  for (std::size_t a = 0; a < iAnnotations; ++a)
    model.annotations.push_back(
        {3000000 + static_cast<int>(a), "", qovscene::step::Kind::Other, -1});
  for (std::size_t v = 0; v < iViews; ++v)
    model.views.push_back({5000000 + static_cast<int>(v), "v", {}, -1});
  return model;
}

struct LimitCase {
  const char* name;
  std::size_t chain, tops, placed, annotations, views;
  const char* refusal;  // empty: the model maps, and its scenario is read
};
void PrintTo(const LimitCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class StepLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(StepLimits, AModelBeyondWhatAPlayHoldsIsRefusedInOneLine) {
  Import import;
  std::string error;
  const LimitCase& limit = GetParam();
  const bool built = qovscene::step::BuildImport(
      LimitModel(limit.chain, limit.tops, limit.placed, limit.annotations, limit.views), "m",
      "m.stp", import, error);
  if (*GetParam().refusal != '\0') {
    EXPECT_FALSE(built);
    EXPECT_EQ(error, GetParam().refusal);
    return;
  }
  ASSERT_TRUE(built) << error;
  qovscene::Scenario scenario;
  EXPECT_TRUE(qovscene::LoadScenarioText(import.scenario, "m.stp", scenario, error)) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, StepLimits,
    ::testing::Values(
        // 65 parts in a chain go 64 levels below the first; a second top adds a root above.
        LimitCase{"SixtyFourLevels", 65, 1, 0, 1, 1, ""},
        LimitCase{"SixtyFiveLevels", 66, 1, 0, 1, 1,
                  "entity #1064: the product structure goes more than 64 levels deep here"},
        LimitCase{"SixtyFourLevelsUnderARootOfItsOwn", 64, 2, 0, 1, 1, ""},
        LimitCase{"SixtyFiveLevelsUnderARootOfItsOwn", 65, 2, 0, 1, 1,
                  "entity #1063: the product structure goes more than 64 levels deep here"},
        // Each bolt placed is two occurrences: its own and its representation instance's.
        LimitCase{"HundredThousandOccurrences", 0, 1, 50000, 1, 1, ""},
        LimitCase{"MoreOccurrences", 0, 1, 50001, 1, 1,
                  "the product structure gives more than 100000 occurrences (each placement of a "
                  "part or an assembly, along every usage above it)"},
        LimitCase{"TwoThousandViewsOfAThousand", 1, 1, 0, 1000, 2000, ""},
        LimitCase{"MoreViews", 1, 1, 0, 1, 10001,
                  "the file saves 10001 views; a play takes at most 10000"},
        LimitCase{"MoreAnnotations", 1, 1, 0, 1000001, 0,
                  "the file holds 1000001 annotations; a play takes at most 1000000"},
        LimitCase{"MoreRecords", 1, 1, 0, 10000, 201,
                  "the file's 201 views of 10000 annotations would keep 2010000 records in "
                  "their scenes; a play keeps at most 2000000"}),
    [](const ::testing::TestParamInfo<LimitCase>& iInfo) { return iInfo.param.name; });

// A few cameras that save no view are named one by one, more in one line with their count.
TEST(StepMapping, CamerasThatSaveNoViewAreNamedOneByOneUpToFive) {
  qovscene::step::StepModel model;
  model.definitions = {{1, "part", ""}};
  const std::string reason = "no draughting model holds it";
  for (int c = 0; c < 5; ++c) model.camerasWithoutView.push_back({10 + c, reason});
  model.failed = {{40, "the reader could not give its view: bad"}};
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  ASSERT_EQ(import.notes.size(), 6u);
  EXPECT_EQ(import.notes[4], "camera #14 saves no view: no draughting model holds it");
  EXPECT_EQ(import.notes[5], "entity #40 is left out: the reader could not give its view: bad");
  model.camerasWithoutView.push_back({15, reason});
  ASSERT_TRUE(qovscene::step::BuildImport(model, "m", "m.stp", import, error)) << error;
  EXPECT_EQ(import.notes,
            (std::vector<std::string>{
                "6 camera models save no view (#10, #11, #12, #13, #14 and 1 more): no draughting "
                "model holds them as its view's camera",
                "entity #40 is left out: the reader could not give its view: bad"}));
  EXPECT_EQ(import.camerasWithoutView, (std::vector<int>{10, 11, 12, 13, 14, 15}));
}

TEST(StepMapping, KindOfAPresentationOnlyOccurrenceComesFromItsName) {
  using qovscene::step::Kind;
  // The pairs pin down the limits of the rule: capitals do not matter ("Radial Dimension"), "fcf"
  // counts when it is the whole name but not as the start of "fcf 2", and an unknown or empty name
  // gives Other rather than an error.
  const std::vector<std::pair<std::string, Kind>> cases = {{"linear dimension", Kind::Dimension},
                                                           {"Radial Dimension", Kind::Dimension},
                                                           {"fcf", Kind::Tolerance},
                                                           {"flatness tolerance", Kind::Tolerance},
                                                           {"datum", Kind::Datum},
                                                           {"datum target", Kind::Datum},
                                                           {"note", Kind::Other},
                                                           {"pmi", Kind::Other},
                                                           {"fcf 2", Kind::Other},
                                                           {"", Kind::Other}};
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(qovscene::step::KindOfName(name), kind) << "\"" << name << "\"";
}

// ---- The text as the reader is handed it ------------------------------------------------------

std::string Numbers(std::size_t iCount) {
  std::string list = "(";
  for (std::size_t i = 0; i < iCount; ++i)
    list += (i == 0 ? "" : ",") + std::string("(1.5,-2.E-3)");
  return list + ")";
}

// Only a list of numbers alone, longer than the bound and inside an instance's parameters, is
// emptied; its newlines stay, so that every line keeps its number.
TEST(StepText, LongListsOfNumbersAloneAreEmptiedAndLinesKept) {
  const std::string longList = Numbers(400);  // 4.8 KB
  ASSERT_GT(longList.size(), qovscene::step::kLongestListRead);
  const std::string shortList = Numbers(10);
  struct Case {
    const char* what;
    std::string text;
    std::string read;
  };
  const std::vector<Case> cases = {
      {"a long list", "#1=COORDINATES_LIST('',400," + longList + ");\n",
       "#1=COORDINATES_LIST('',400,());\n"},
      {"a short one", "#1=COORDINATES_LIST('',10," + shortList + ");\n",
       "#1=COORDINATES_LIST('',10," + shortList + ");\n"},
      {"its newlines kept", "#1=X('',(\n" + longList.substr(1) + ");\n#2=Y();",
       "#1=X('',()\n);\n#2=Y();"},
      {"a reference in it", "#1=X('',(#2," + longList.substr(1) + ");",
       "#1=X('',(#2," + longList.substr(1) + ");"},
      {"an enumeration in it", "#1=X('',(.T.," + longList.substr(1) + ");",
       "#1=X('',(.T.," + longList.substr(1) + ");"},
      {"inside a list of references", "#1=X('',(#2,(" + longList + ")));", "#1=X('',(#2,()));"},
      {"an instance's own parameters", "#1=X" + longList + ";", "#1=X" + longList + ";"},
      {"a complex instance's part", "#1=(A()X" + longList + ");", "#1=(A()X" + longList + ");"},
      {"a list in a complex part", "#1=(A()X(''," + longList + "));", "#1=(A()X('',()));"},
      {"in a string", "#1=X('(" + longList + "');", "#1=X('(" + longList + "');"},
      {"in a comment", "/*#1=X(''," + longList + ");*/", "/*#1=X(''," + longList + ");*/"},
      {"cut short", "#1=X('',(" + longList.substr(1), "#1=X('',(" + longList.substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qovscene::step::ScanText(c.text).forReading, c.read);
  }
}

// Nesting up to the bound and numbers up to 2^31 - 1 are read; one more level, or one more,
// is refused at its line. References in strings and comments are text.
TEST(StepText, WhatBreaksTheReaderIsRefusedAtItsLine) {
  const auto nested = [](std::size_t iLevels) {
    return "\n#1=X" + std::string(iLevels, '(') + std::string(iLevels, ')') + ";";
  };
  using qovscene::step::kDeepestNesting;
  EXPECT_EQ(qovscene::step::ScanText(nested(kDeepestNesting)).refusal, "");
  EXPECT_EQ(qovscene::step::ScanText(nested(kDeepestNesting + 1)).refusal,
            "a list nested deeper than 100 levels (line 2)");
  EXPECT_EQ(qovscene::step::ScanText("#2147483647=X(#2147483647);").refusal, "");
  EXPECT_EQ(qovscene::step::ScanText("#1=X(\n#2147483648);").refusal,
            "entity number #2147483648 is above 2147483647, the largest the reader takes (line 2)");
  EXPECT_EQ(qovscene::step::ScanText("#1=X('#2147483648');/*#99999999999*/").refusal, "");
  using qovscene::step::kLongestString;
  EXPECT_EQ(qovscene::step::ScanText("#1=X('" + std::string(kLongestString, 'x') + "');").refusal,
            "");
  EXPECT_EQ(
      qovscene::step::ScanText("\n#1=X('" + std::string(kLongestString + 1, 'x') + "');").refusal,
      "a string of 16381 bytes, longer than the 16380 the reader takes (line 2)");
}

// The plain instances whose parameters the reader loses are kept as the text writes them.
TEST(StepText, PlainInstancesOfTheKeptKeywordsGiveTheirParameters) {
  const qovscene::step::ScannedText scanned = qovscene::step::ScanText(
      "HEADER;FILE_NAME('PROPERTY_DEFINITION(');ENDSEC;DATA;\n"
      "#7 = PROPERTY_DEFINITION ( 'pmi validation property' , 'it''s' , #95 ) ;\n"
      "#8=(PROPERTY_DEFINITION('complex','',#1)X());\n"
      "#9=DRAUGHTING_CALLOUT('c',(#1, #2,\n#3));#10=OTHER('x',#1);\n"
      "#11=INTEGER_REPRESENTATION_ITEM('number of annotations',21.);");
  ASSERT_EQ(scanned.instances.size(), 3u);
  EXPECT_EQ(scanned.instances[0].entity, 7);
  EXPECT_EQ(scanned.instances[0].keyword, "PROPERTY_DEFINITION");
  EXPECT_EQ(scanned.instances[0].parameters,
            (std::vector<std::string>{"'pmi validation property'", "'it''s'", "#95"}));
  EXPECT_EQ(scanned.instances[1].parameters, (std::vector<std::string>{"'c'", "(#1,#2,#3)"}));
  EXPECT_EQ(scanned.instances[2].entity, 11);
  std::string text;
  EXPECT_TRUE(qovscene::step::StringOf("'it''s'", text));
  EXPECT_EQ(text, "it's");
  std::vector<int> references;
  EXPECT_TRUE(qovscene::step::ReferencesOf("(#1,#2,#3)", references));
  EXPECT_EQ(references, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(qovscene::step::ReferencesOf("(#1,$)", references));
  int entity = 0;
  EXPECT_FALSE(qovscene::step::ReferenceOf("#2147483648", entity));
  EXPECT_TRUE(qovscene::step::ReferenceOf("#2147483647", entity));
  long value = 0;
  for (const char* whole : {"21.", "21"}) {
    EXPECT_TRUE(qovscene::step::WholeNumberOf(whole, value)) << whole;
    EXPECT_EQ(value, 21);
  }
  for (const char* other : {"21.5", "-1", "", ".", "2.1E1"})
    EXPECT_FALSE(qovscene::step::WholeNumberOf(other, value)) << other;
}

// ---- The file's truth against what a play displayed ------------------------------------------

// The displays a faithful play gives: each view's scene shows what the view presents.
std::vector<qovscene::SceneDisplay> FaithfulDisplays(const Import& iImport) {
  std::vector<qovscene::SceneDisplay> displays;
  for (const auto& view : iImport.views) {
    qovscene::SceneDisplay display{view.name, {}, {}};
    for (const std::string& uuid : iImport.annotations) {
      const bool presented =
          std::find(view.presented.begin(), view.presented.end(), uuid) != view.presented.end();
      (presented ? display.shown : display.hidden).push_back(uuid);
    }
    displays.push_back(display);
  }
  return displays;
}

// remove() moves the entries to keep to the front and erase() cuts off the rest. A UUID that is
// not in the list changes nothing and raises no failure, so a case must name the list that really
// holds it.
void Erase(std::vector<std::string>& ioList, const std::string& iUuid) {
  ioList.erase(std::remove(ioList.begin(), ioList.end(), iUuid), ioList.end());
}

// The line for an annotation of part_ap242.stp in neither list of a display.
std::string Neither(const std::string& iScene, const std::string& iEntity, bool iPresented) {
  return "the file's views: scene \"" + iScene + "\": part_ap242" + iEntity +
         " is neither shown nor hidden; the view " +
         (iPresented ? "presents it" : "does not present it");
}

TEST(StepTruth, EachDifferenceFromTheViewsIsOneMismatch) {
  const Import import = ImportOrFail(TextPath("part_ap242.stp"));
  ASSERT_EQ(import.annotations,
            (std::vector<std::string>{"part_ap242#60", "part_ap242#63", "part_ap242#64",
                                      "part_ap242#65", "part_ap242#66", "part_ap242#67"}));
  using Displays = std::vector<qovscene::SceneDisplay>;
  const std::vector<std::pair<std::function<void(Displays&)>, std::vector<std::string>>> cases = {
      {[](Displays&) {}, {}},
      // A display of a scene that no view saved is not the file's to judge.
      {[](Displays& d) {
         d.push_back({"review", {}, {"part_ap242#60"}});
       },
       {}},
      {[](Displays& d) {
         Erase(d[0].shown, "part_ap242#63");
         d[0].hidden.push_back("part_ap242#63");
       },
       {"the file's views: scene \"front\": part_ap242#63 is hidden; the view presents it"}},
      {[](Displays& d) {
         Erase(d[2].hidden, "part_ap242#60");
         d[2].shown.push_back("part_ap242#60");
       },
       {"the file's views: scene \"datums\": part_ap242#60 is shown; the view does not present "
        "it"}},
      {[](Displays& d) {
         Erase(d[1].shown, "part_ap242#64");
         Erase(d[1].hidden, "part_ap242#65");
       },
       {Neither("top", "#64", true), Neither("top", "#65", false)}},
      {[](Displays& d) { d.erase(d.begin() + 1); },
       {"the file's views: scene \"top\" was never displayed"}},
      // A second display of a scene is judged too.
      {[](Displays& d) {
         d.push_back({"front", {"part_ap242#60"}, {}});
       },
       {Neither("front", "#63", true), Neither("front", "#64", false),
        Neither("front", "#65", false), Neither("front", "#66", false),
        Neither("front", "#67", false)}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    Displays displays = FaithfulDisplays(import);
    cases[c].first(displays);
    EXPECT_EQ(qovscene::TruthMismatches(import, displays), cases[c].second);
  }
}

// The file's own counts: of a view against what its scene shows, of the model against the
// annotations it holds; and a file of cameras that saves no view.
TEST(StepTruth, TheFilesOwnCountsAreCheckedWhereItGivesThem) {
  using Change = std::function<void(Import&)>;
  const std::vector<std::pair<Change, std::vector<std::string>>> cases = {
      {[](Import&) {}, {}},
      {[](Import& i) { i.views[1].counted = 4; },
       {"the file's counts: scene \"top\" shows 3 annotations; the file counts 4 for its view"}},
      {[](Import& i) { i.views[0].counted = 1; },
       {"the file's counts: scene \"front\" shows 2 annotations; the file counts 1 for its view"}},
      {[](Import& i) { i.annotationsCounted = 7; },
       {"the file's counts: the model holds 6 annotations; the file counts 7"}},
      {[](Import& i) {
         i.views.clear();
         i.cameras = 2;
       },
       {"the file's views: the file holds 2 camera models, and none saves a view"}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE("case " + std::to_string(c));
    Import import = ImportOrFail(TextPath("part_ap242.stp"));
    for (auto& view : import.views) view.counted = static_cast<long>(view.presented.size());
    import.annotationsCounted = 6;
    const auto displays = FaithfulDisplays(import);
    cases[c].first(import);
    EXPECT_EQ(qovscene::TruthMismatches(import, displays), cases[c].second);
  }
}

// ---- A real model -----------------------------------------------------------------------------

TEST(StepRealModel, EveryViewOfCtc02PresentsItsAnnotationsNoteIncluded) {
  const std::string path = ModelsDir() + "/nist_ctc_02_asme1_ap203.stp";
  // The model is optional: when it cannot be opened the test is reported as skipped, not failed,
  // and GTEST_SKIP leaves the test at this point.
  if (!std::ifstream(path)) GTEST_SKIP() << "no model at " << path << " (QOV_MODELS_DIR)";
  const Import import = ImportOrFail(path);
  // Fatal because the lines below index views 0 to 2. The three views list 14 + 16 + 24 = 54
  // entries for 46 annotations, so some annotations appear in more than one view.
  ASSERT_EQ(ViewNames(import), (std::vector<std::string>{"MBD_A", "MBD_B", "MBD_C"}));
  EXPECT_EQ(import.views[0].presented.size(), 14u);
  EXPECT_EQ(import.views[1].presented.size(), 16u);
  EXPECT_EQ(import.views[2].presented.size(), 24u);
  // MBD_A's note, which no association links to a shape.
  const auto& a = import.views[0].presented;
  EXPECT_NE(std::find(a.begin(), a.end(), "nist_ctc_02_asme1_ap203#8696"), a.end());
  // One part, one set: 46 annotation occurrences, each in at least one view.
  const json document = Document(import);
  // A reference into the local document, which must therefore stay alive for as long as sets is
  // used; Document(import) written in its place would leave it dangling.
  const json& sets = document["representations"][0]["sets"];
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0]["uuid"], "nist_ctc_02_asme1_ap203#366");
  std::map<std::string, std::size_t> sizes;
  std::set<std::string> all;
  for (const char* list : {"A", "B", "C", "D"}) {
    const json members = sets[0]["members"].value(list, json::array());
    sizes[list] = members.size();
    for (const json& member : members) all.insert(member["uuid"].get<std::string>());
  }
  // 7 + 22 + 15 + 2 = 46 members, and the set of their UUIDs is also expected to have 46 entries,
  // so no annotation is listed under two kinds.
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"A", 7}, {"B", 22}, {"C", 15}, {"D", 2}}));
  std::set<std::string> presented;
  for (const auto& view : import.views)
    presented.insert(view.presented.begin(), view.presented.end());
  EXPECT_EQ(all.size(), 46u);
  EXPECT_EQ(std::set<std::string>(import.annotations.begin(), import.annotations.end()), all);
  // Equality works both ways: each annotation is presented by some view, and no view presents a
  // UUID that the document lacks.
  EXPECT_EQ(presented, all);
  ExpectPlayCapturesEachViewAsTheFileSays(import);
}

// ---- Bad input --------------------------------------------------------------------------------

// The reader's words turned into the runner's, on texts that place the entities around a line:
// strings and comments that hold "#N=", ";" or newlines are read as the format reads them.
TEST(StepReaderReasons, NameWhatIsWrongWithItsLineAndEntity) {
  const std::string text =
      "ISO-10303-21;\nHEADER;\nFILE_NAME('#1=;');\nENDSEC;\nDATA;\n"  // lines 1 to 5
      "#10=A('x;\n#11=B(;');\n"                                       // 6, 7: one entity
      "/* #12=C(#99);\n */#13=D(#10,\n#99);\n"                        // 8, 9, 10
      "#13=E();\n";                                                   // 11
  const struct {
    const char* said;
    const char* reason;
  } kCases[] = {
      {"ERR StepFile : Undefined Parsing: Line 4: Incorrect syntax: unexpected TYPE, expecting "
       "HEADER",
       "a syntax error at line 3: a keyword where HEADER; belongs"},
      {"Undefined Parsing: Line 8: Incorrect syntax: unexpected QUID, expecting ')' or ','",
       "a syntax error at line 7, in entity #10: a value where ')' or ',' belongs"},
      {"Undefined Parsing: Line 9: Incorrect syntax: unexpected ENDSEC",
       "a syntax error at line 8, after entity #10: ENDSEC; out of place"},
      {"Undefined Parsing: Line 11: Incorrect syntax: unexpected end of file",
       "a syntax error at line 10, in entity #13: the text ends too soon"},
      {"Ident defined SEVERAL TIMES : #13",
       "entity #13 is defined more than once (lines 9 and 11)"},
      {"Unresolved Reference, Ent.Id.#-2 Param.n0 1 (Id.#99)",
       "entity #13 (line 9) names #99, which the file does not hold"},
      {"Unresolved Reference, Ent.Id.#-2 Param.n0 1 (Id.#98)",
       "the file names #98, which it does not hold"},
      {"ERR StepFile : Something else", "the reader says: Something else"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(qovscene::step::ReaderReason(c.said, text), c.reason) << c.said;
}

struct BadFile {
  // Also the name of the file on disk. "missing.stp" is special: Write does not create a file of
  // that name.
  const char* name;
  std::string text;      // written to the file (unless missing)
  const char* expected;  // what the line says after the file's name
};

// Keeps the text before iAt and iExtra characters from it on. "#45=FLATNESS" has 12 characters, so
// an iExtra of 12 ends right after the type name and before its "(". iAt must occur in the text:
// npos plus 20 would wrap round to 19 and leave the first 19 characters.
std::string Cut(const std::string& iText, const std::string& iAt, std::size_t iExtra) {
  return iText.substr(0, iText.find(iAt) + iExtra);
}

std::string Replaced(std::string iText, const std::string& iFrom, const std::string& iTo) {
  const std::size_t at = iText.find(iFrom);
  EXPECT_NE(at, std::string::npos) << iFrom;
  if (at != std::string::npos) iText.replace(at, iFrom.size(), iTo);
  return iText;
}

// part_ap242.stp with its coordinates list (#48) made long, one point a line.
std::string LongCoordinatesList(std::string iPart) {
  std::string points;
  for (int i = 0; i < 600; ++i)
    points += (i == 0 ? "(" : ",\n(") + std::to_string(i) + ".5,0.,1.E-3)";
  const std::string from = "#48=COORDINATES_LIST('',2,((0.,0.,0.),(1.,0.,0.)));";
  const std::size_t at = iPart.find(from);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    iPart.replace(at, from.size(), "#48=COORDINATES_LIST('',600,(" + points + "));");
  return iPart;
}

std::vector<BadFile> BadFiles() {
  const std::string part = ReadText(TextPath("part_ap242.stp"));
  const std::string assembly = ReadText(TextPath("assembly_ap242.stp"));
  std::string missing = part;
  missing.replace(missing.find("(#90,#98,#60,#63,#61)"), 21, "(#90,#60,#999,#61)");
  std::string twice = part;
  twice.insert(twice.find("#46=DATUM"), "#45=DATUM('B','',#23,.F.,'B');\n");
  std::string cycle = assembly;
  cycle.replace(cycle.find("'3','bolt.1','',#22,#42"), 23, "'3','loop','',#42,#22");
  const std::string header = part.substr(0, part.find("DATA;"));
  const std::string longList = LongCoordinatesList(part);
  const std::string cutAfterList = Cut(longList, "'general note", 5);
  static const std::string lineAfterList =
      "a syntax error at line " +
      std::to_string(60 + std::count(longList.begin(), longList.end(), '\n') -
                     std::count(part.begin(), part.end(), '\n')) +
      ", in entity #67: the text ends too soon";
  return {
      // The reader's reasons, in the runner's words: what is wrong, at which line and entity.
      {"not_step.stp", "ISO-10303-21;\nthis is no exchange structure {}\n",
       "a syntax error at line 2: a keyword where HEADER; belongs"},
      {"cut_in_header.stp", Cut(part, "FILE_SCHEMA", 20),
       "a syntax error at line 5: the text ends too soon"},
      {"cut_in_entity.stp", Cut(part, "#45=FLATNESS", 12),
       "a syntax error at line 47, in entity #45: the text ends where '(' belongs"},
      {"cut_in_string.stp", Cut(part, "'general note", 5),
       "a syntax error at line 60, in entity #67: the text ends too soon"},
      {"cut_before_endsec.stp", Cut(part, "ENDSEC;\nEND-ISO", 0),
       "a syntax error at line 83, after entity #116: the text ends where ENDSEC; or an entity "
       "(#N=) belongs"},
      {"entity_without_its_end.stp", Replaced(part, "(#3));\n#21=", "(#3))\n#21="),
       "a syntax error at line 26, in entity #20: an entity (#N=) where ';' belongs"},
      {"list_without_its_end.stp", Replaced(part, "(#10,#14));\n#27=", "(#10,#14);\n#27="),
       "a syntax error at line 31, in entity #26: ';' where ')' or ',' belongs"},
      {"keyword_after_an_entity.stp", Replaced(part, "(#10,#14));\n#27=", "(#10,#14)) X;\n#27="),
       "a syntax error at line 31, in entity #26: a keyword where ';' belongs"},
      // The reader is handed the list emptied, its lines kept: it names the line of the file.
      {"cut_after_a_long_list.stp", cutAfterList, lineAfterList.c_str()},
      // What breaks the reader is refused before it reads, at its line.
      {"entity_number_too_large.stp", Replaced(part, "#98=AN_ENTITY", "#99999999999=AN_ENTITY"),
       "entity number #99999999999 is above 2147483647, the largest the reader takes (line 75)"},
      {"reference_too_large.stp", Replaced(part, "(#90,#98,", "(#90,#12345678901234567890,"),
       "entity number #12345678901234567890 is above 2147483647, the largest the reader takes "
       "(line 70)"},
      {"string_too_long.stp",
       Replaced(part, "'general note: break edges'", "'" + std::string(16381, 'x') + "'"),
       "a string of 16381 bytes, longer than the 16380 the reader takes (line 60)"},
      {"nested_too_deep.stp",
       Replaced(part, "#26=POLYLINE('',(#10,#14));",
                "#26=POLYLINE(''," + std::string(100000, '(') + std::string(100000, ')') + ");"),
       "a list nested deeper than 100 levels (line 31)"},
      {"empty_data.stp", header + "DATA;\nENDSEC;\nEND-ISO-10303-21;\n",
       "a syntax error at line 8: ENDSEC; where an entity (#N=) belongs"},
      {"view_names_nothing.stp", missing,
       "entity #91 (line 70) names #999, which the file does not hold"},
      {"entity_twice.stp", twice, "entity #45 is defined more than once (lines 47 and 48)"},
      {"assembly_in_itself.stp", cycle, "entity #70: the product structure contains itself"},
      {"not_iso.stp", "ISO-10303-22;\n",
       "not a STEP file (its text does not begin with ISO-10303-21;)"},
      {"missing.stp", "", "No such file or directory"},
  };
}

class StepFilesOnDisk : public ::testing::Test {
 protected:
  // mkdtemp writes the directory's final name over the X characters, so the pattern must be a
  // writable array and not a pointer to a literal. If it fails, the fatal assertion keeps gtest
  // from running the test body.
  void SetUp() override {
    char pattern[] = "/tmp/qov_step_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  // The files go first, because std::remove deletes a directory only when it is empty. A test that
  // creates a file without recording it in mFiles leaves the directory behind.
  void TearDown() override {
    for (const std::string& file : mFiles) std::remove(file.c_str());
    std::remove(mDir.c_str());
  }
  // The path of "missing.stp" is returned without a file and without an entry in mFiles. For the
  // others the temporary stream is closed at the end of its statement, so the text is on disk
  // before the caller imports it.
  std::string Write(const BadFile& iFile) {
    std::string path = mDir + "/" + iFile.name;
    if (std::string(iFile.name) == "missing.stp") return path;
    std::ofstream(path, std::ios::binary) << iFile.text;
    mFiles.push_back(path);
    return path;
  }
  std::string mDir;
  std::vector<std::string> mFiles;
};

TEST_F(StepFilesOnDisk, EachGivesOneLineNamingTheFileAndNothingOnStandardOutput) {
  for (const BadFile& file : BadFiles()) {
    SCOPED_TRACE(file.name);
    const std::string path = Write(file);
    Import import;
    import.scenario = "untouched";
    std::string error;
    ::testing::internal::CaptureStdout();
    const bool ok = qovscene::step::ImportStep(path, import, error);
    // The capture must end before any assertion that may leave the test, and before the next round
    // starts one of its own. That is why the result is first stored in ok and checked afterwards.
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(ok);
    EXPECT_EQ(out, "");
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    // rfind with position 0 tests for a prefix. It is fatal because substr below throws when the
    // error is shorter than the prefix it skips, the path and the two characters ": ".
    ASSERT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    const std::string said = error.substr(path.size() + 2);
    EXPECT_EQ(said, file.expected);
    // A failed import leaves the caller's object as it was; the marker set before the call would
    // be gone if a partial result had been written.
    EXPECT_EQ(import.scenario, "untouched");
  }
}

// A list of numbers the mapping never reads is not handed to the reader: the import is the same.
TEST_F(StepFilesOnDisk, LongListOfNumbersChangesNothingOfTheImport) {
  const std::string part = ReadText(TextPath("part_ap242.stp"));
  const Import plain = ImportOrFail(Write({"part_ap242.stp", part, ""}));
  const Import listed = ImportOrFail(Write({"part_ap242.stp", LongCoordinatesList(part), ""}));
  EXPECT_EQ(listed.scenario, plain.scenario);
  EXPECT_EQ(qovscene::step::ScanText(LongCoordinatesList(part)).listsEmptied, 1u);
}

// An editor's byte-order mark, and the magic in lower case, still make a STEP file that reads
// as the plain one does.
TEST_F(StepFilesOnDisk, ByteOrderMarkAndMagicInAnotherCaseAreReadAsStep) {
  const std::string part = ReadText(TextPath("part_ap242.stp"));
  const Import plain = ImportOrFail(Write({"part_ap242.stp", part, ""}));
  std::string lower = part;
  lower.replace(0, 13, "iso-10303-21;");
  for (const std::string& text : {"\xEF\xBB\xBF" + part, lower}) {
    const std::string path = Write({"part_ap242.stp", text, ""});
    EXPECT_TRUE(qovscene::step::BeginsAsStep(path));
    EXPECT_EQ(ImportOrFail(path).scenario, plain.scenario);
  }
  EXPECT_FALSE(qovscene::step::BeginsAsStep(Write({"short.stp", "\xEF\xBB\xBFISO-10303", ""})));
}

// The longest string the scan lets through is one the library reads.
TEST_F(StepFilesOnDisk, LongestStringTheScanTakesIsRead) {
  const std::string note(qovscene::step::kLongestString, 'x');
  const Import import = ImportOrFail(Write(
      {"long_note.stp",
       Replaced(ReadText(TextPath("part_ap242.stp")), "general note: break edges", note), ""}));
  EXPECT_NE(import.scenario.find(note), std::string::npos);
}

TEST(StepReader, AnExceptionOfTheReaderGivesOneLine) {
  const std::string path = TextPath("part_ap242.stp");
  // The functions are passed to ImportStep as its last argument, and the path is that of a good
  // file, so the failure can come from nothing but the exception. Both the library's own exception
  // type and a standard one have to end up as the same kind of line.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[] { throw Standard_Failure("the model is beyond repair"); },
       "the reader failed: the model is beyond repair"},
      {[] { throw std::runtime_error("out of patience"); }, "the reader failed: out of patience"}};
  for (const auto& [thrower, said] : cases) {
    Import import;
    std::string error;
    EXPECT_FALSE(qovscene::step::ImportStep(path, import, error, thrower));
    EXPECT_EQ(error, path + ": " + said);
  }
}

// A STEP file is known by its text, whatever its name; the stem names the UUIDs.
TEST_F(StepFilesOnDisk, FileWithoutAnExtensionIsReadAndItsWholeNameIsTheStem) {
  // The third field is left empty because this test does not read the expected text; BadFile
  // serves here just to carry a name and contents to Write.
  const std::string path = Write({"plate", ReadText(TextPath("part_ap203.stp")), ""});
  Import import;
  std::string error;
  ASSERT_TRUE(qovscene::step::ImportStep(path, import, error)) << error;
  EXPECT_EQ(Document(import)["name"], "plate");
  EXPECT_EQ(import.annotations.front(), "plate#60");
  EXPECT_EQ(Document(import)["representations"][0]["sets"][0]["uuid"], "plate#22");
  // A name whose only dot begins it has no extension either.
  ASSERT_TRUE(qovscene::step::ImportStep(Write({".stp", ReadText(TextPath("part_ap203.stp")), ""}),
                                         import, error))
      << error;
  // Treating ".stp" as a bare extension would leave an empty stem and UUIDs such as "#60".
  EXPECT_EQ(import.annotations.front(), ".stp#60");
}

TEST(StepReader, BeginsAsStepReadsTheFirstThirteenBytesOfARegularFileOnly) {
  EXPECT_TRUE(qovscene::step::BeginsAsStep(TextPath("part_ap203.stp")));
  EXPECT_FALSE(qovscene::step::BeginsAsStep(std::string(QOV_STEP_TEXTS_DIR)));
  Import import;
  std::string error;
  // A directory is turned away with a message of its own, which comes from the check of the file's
  // kind and not from trying to read its text.
  EXPECT_FALSE(qovscene::step::ImportStep(QOV_STEP_TEXTS_DIR, import, error));
  EXPECT_EQ(error, std::string(QOV_STEP_TEXTS_DIR) + ": not a regular file");
  EXPECT_FALSE(qovscene::step::BeginsAsStep(TextPath("no such file.stp")));
  char fifo[] = "/tmp/qov_step_fifo_XXXXXX";
  ASSERT_NE(mkdtemp(fifo), nullptr);
  const std::string path = std::string(fifo) + "/model.stp";
  // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
  // does here. If the kind of file were not checked before opening, the call below would hang
  // instead of returning false.
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(qovscene::step::BeginsAsStep(path));  // at once, without waiting for a writer
  std::remove(path.c_str());
  std::remove(fifo);
}

}  // namespace
