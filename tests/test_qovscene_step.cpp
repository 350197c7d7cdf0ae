// The scene runner given a STEP model: it plays one scene per saved view, checks each display
// against the file's own views, writes the imported scenario with --scenario-out, and stops
// with one line on a file it cannot read.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StepImport.h"
#include "step/StepTestFiles.h"

namespace {

using nlohmann::json;

using qovtest::ModelsDir;
using qovtest::ReadText;
const auto& TextPath = qovtest::StepTextPath;

using qovtest::Outcome;
using qovtest::RunScene;

qovscene::step::Import Imported(const std::string& iPath) {
  qovscene::step::Import import;
  std::string error;
  EXPECT_TRUE(qovscene::step::ImportStep(iPath, import, error)) << error;
  return import;
}

// Plays the model and checks what the file's own views make due: 0 mismatches, and each
// scene's display showing exactly what its view presents, the rest hidden.
void ExpectModelPlaysAsItsViews(const std::string& iPath) {
  const qovscene::step::Import import = Imported(iPath);
  const Outcome run = RunScene("--json " + iPath);
  ASSERT_EQ(run.status, 0) << run.err << run.out.substr(0, 2000);
  const json document = json::parse(run.out);
  EXPECT_EQ(document["summary"]["mismatches"], 0);
  EXPECT_EQ(document["summary"]["failureReports"], 0);
  EXPECT_EQ(document["mismatches"], json::array());
  const json& scenes = document["scenes"];
  ASSERT_EQ(scenes.size(), import.views.size());
  for (std::size_t v = 0; v < import.views.size(); ++v) {
    const auto& view = import.views[v];
    SCOPED_TRACE(view.name);
    EXPECT_EQ(scenes[v]["name"], view.name);
    const std::set<std::string> presented(view.presented.begin(), view.presented.end());
    std::set<std::string> hidden;
    for (const std::string& uuid : import.annotations)
      if (presented.count(uuid) == 0) hidden.insert(uuid);
    EXPECT_EQ(scenes[v]["shown"].get<std::set<std::string>>(), presented);
    EXPECT_EQ(scenes[v]["hidden"].get<std::set<std::string>>(), hidden);
  }
}

class StepModels : public ::testing::TestWithParam<const char*> {};

TEST_P(StepModels, PlaysEachViewAsASceneShowingWhatTheViewPresents) {
  ExpectModelPlaysAsItsViews(TextPath(GetParam()));
}

// The written scenario plays with the same results but for the scenario's name and source.
TEST_P(StepModels, ScenarioOutPlaysWithTheSameResults) {
  char dir[] = "/tmp/qov_scenario_out_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string written = std::string(dir) + "/model.json";
  const Outcome fromModel =
      RunScene("--json --scenario-out=" + written + " " + TextPath(GetParam()));
  ASSERT_EQ(fromModel.status, 0) << fromModel.err;
  EXPECT_EQ(ReadText(written), Imported(TextPath(GetParam())).scenario);
  const Outcome fromFile = RunScene("--json " + written);
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  json a = json::parse(fromModel.out);
  json b = json::parse(fromFile.out);
  EXPECT_EQ(b["scenario"]["source"], written);
  EXPECT_TRUE(a["model"].is_object()) << a["model"].dump();
  EXPECT_EQ(b["model"], nullptr);
  for (json* document : {&a, &b}) {
    (*document)["scenario"].erase("name");
    (*document)["scenario"].erase("source");
    document->erase("model");
  }
  EXPECT_EQ(a, b);
  std::remove(written.c_str());
  std::remove(dir);
}

INSTANTIATE_TEST_SUITE_P(Texts, StepModels, ::testing::ValuesIn(qovtest::kStepTexts),
                         [](const auto& iInfo) { return qovtest::StepTextTestName(iInfo.param); });

// Every model the shared folder holds plays with no mismatch: one scene per saved view, in the
// file's order, each showing what its view presents; where the file counts a view's
// annotations, or the model's, the play has checked them (a difference would be a mismatch).
// The views' names and counts are also held against the list kept beside the project's texts.
json SharedModelsViews() {
  return json::parse(ReadText(TextPath("shared_models_views.json")))["models"];
}

class SharedModels : public ::testing::TestWithParam<std::string> {};

TEST_P(SharedModels, PlaysEachSavedViewAsTheFileAndTheListSay) {
  const std::string path = ModelsDir() + "/" + GetParam();
  if (!std::ifstream(path)) GTEST_SKIP() << "no model at " << path << " (QOV_MODELS_DIR)";
  ExpectModelPlaysAsItsViews(path);
  const Outcome run = RunScene("--json " + path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const json document = json::parse(run.out);
  std::vector<std::pair<std::string, std::size_t>> views;
  for (const json& scene : document["scenes"])
    views.emplace_back(scene["name"], scene["shown"].size());
  const auto listed =
      SharedModelsViews()[GetParam()].get<std::vector<std::pair<std::string, std::size_t>>>();
  EXPECT_EQ(views, listed);
  // The file's own counts, where it gives them, are the listed ones.
  const json& model = document["model"];
  ASSERT_EQ(model["views"].size(), listed.size());
  for (std::size_t v = 0; v < listed.size(); ++v)
    if (!model["views"][v]["counted"].is_null()) {
      EXPECT_EQ(model["views"][v]["counted"], listed[v].second) << listed[v].first;
    }
  EXPECT_EQ(model["camerasWithoutView"], json::array());
}

std::vector<std::string> ListedModels() {
  std::vector<std::string> names;
  const json models = SharedModelsViews();
  for (auto model = models.begin(); model != models.end(); ++model) names.push_back(model.key());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Listed, SharedModels, ::testing::ValuesIn(ListedModels()),
                         [](const auto& iInfo) {
                           std::string name = iInfo.param;
                           for (char& c : name)
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           return name;
                         });

// How many of the shared models give their own counts, which the play checks: a list that
// matched because nothing was counted would prove little.
TEST(StepRealModels, TheFilesOwnCountsAreCheckedWhereTheyAreGiven) {
  std::size_t files = 0;
  std::size_t viewsCounted = 0;
  std::size_t modelsCounted = 0;
  for (const std::string& name : ListedModels()) {
    const std::string path = ModelsDir() + "/" + name;
    if (!std::ifstream(path)) continue;
    ++files;
    const Outcome run = RunScene("--json " + path);
    ASSERT_EQ(run.status, 0) << name << run.err;
    const json model = json::parse(run.out)["model"];
    for (const json& view : model["views"]) viewsCounted += view["counted"].is_null() ? 0 : 1;
    if (!model["annotationsCounted"].is_null()) {
      ++modelsCounted;
      EXPECT_EQ(model["annotationsCounted"], json::parse(run.out)["summary"]["annotations"]);
    }
  }
  if (files == 0) GTEST_SKIP() << "no listed model in " << ModelsDir() << " (QOV_MODELS_DIR)";
  std::printf("%zu models: %zu views counted by their file, %zu models' annotations counted\n",
              files, viewsCounted, modelsCounted);
  if (files == ListedModels().size()) {
    EXPECT_EQ(viewsCounted, 5u + 13u + 3u + 4u);  // ftc_07, ftc_08, ftc_06, stc_07
    EXPECT_EQ(modelsCounted, 7u);                 // all but ftc_11
  }
}

TEST(StepRealModels, Ctc02PlaysItsThreeViewsWithNoMismatch) {
  const std::string path = ModelsDir() + "/nist_ctc_02_asme1_ap203.stp";
  if (!std::ifstream(path)) GTEST_SKIP() << "no model at " << path << " (QOV_MODELS_DIR)";
  ExpectModelPlaysAsItsViews(path);
  const Outcome run = RunScene("--quiet " + path);
  EXPECT_EQ(run.out,
            "summary: 1 representations enumerated, 1 sets, 46 annotations, 141 properties "
            "captured, 0 mismatches, 0 failure reports\n");
}

// With every property lookup failing, no capture records anything: each display keeps the
// host's own show attributes, which the last view's steps left, so only the first two scenes
// differ from their views, one mismatch per annotation shown or hidden against its view.
TEST(StepCommandLine, DisplayThatDiffersFromItsViewIsAMismatch) {
  const Outcome run = RunScene("--json --fault=QOVIVisProperties::GetPropertiesAtt@0 " +
                               TextPath("part_ap242.stp"));
  EXPECT_EQ(run.status, 1) << run.err;
  std::vector<std::string> truth;
  const json document = json::parse(run.out);
  for (const json& line : document["mismatches"])
    if (line.get<std::string>().rfind("the file's views: ", 0) == 0) truth.push_back(line);
  const auto line = [](const char* iScene, const char* iEntity, bool iShown) {
    return std::string("the file's views: scene \"") + iScene + "\": part_ap242" + iEntity +
           (iShown ? " is shown; the view does not present it"
                   : " is hidden; the view presents it");
  };
  EXPECT_EQ(
      truth,
      (std::vector<std::string>{
          line("front", "#60", false), line("front", "#63", false), line("front", "#65", true),
          line("front", "#66", true), line("front", "#67", true), line("top", "#60", false),
          line("top", "#64", false), line("top", "#65", true), line("top", "#66", true)}));
}

// A camera that saves no view is named on standard error, and counted in the JSON document.
TEST(StepCommandLine, CameraThatSavesNoViewIsNamed) {
  const std::string path = TextPath("part_ap203.stp");
  const Outcome run = RunScene("--json " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "qovscene: " + path + ": camera #89 saves no view: no draughting model holds it\n");
  const json model = json::parse(run.out)["model"];
  EXPECT_EQ(model["cameras"], 4);
  EXPECT_EQ(model["camerasWithoutView"], json::array({89}));
}

// An annotation of an assembly that has no shape of its own joins a part's set, and standard
// error names it; the play, whose views each present annotations of several sets (a part's, a
// placed instance's, the assembly's), shows each view exactly.
TEST(StepCommandLine, AnnotationOfAnAssemblyWithoutAShapeIsNamed) {
  const std::string path = TextPath("assembly_pmi_ap242.stp");
  const Outcome run = RunScene("--quiet " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "qovscene: " + path +
                         ": annotation #147 annotates assembly \"fixture\", which has no shape "
                         "representation: it joins the set of part \"plate\"\n");
  EXPECT_EQ(run.out,
            "summary: 4 representations enumerated, 5 sets, 9 annotations, 42 properties "
            "captured, 0 mismatches, 0 failure reports\n");
}

// The text with every camera taken out of the draughting models that held one.
std::string WithoutCameras(std::string iText) {
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"(#91,#63,#92,#61)", "(#63,#61)"},
                                                        {"(#94,#62,#63,#66)", "(#62,#63,#66)"},
                                                        {"(#61,#62,#90)", "(#61,#62)"}}) {
    const std::size_t at = iText.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) iText.replace(at, from.size(), to);
  }
  return iText;
}

// The file's own counts, changed in the text: each difference is a mismatch of the play, and a
// file whose cameras save no view is not a clean run.
TEST(StepCommandLine, CountsTheFileGivesAreCheckedAndAFileOfCamerasWithoutViewsIsAMismatch) {
  const std::string views = ReadText(TextPath("views_ap242.stp"));
  const auto replaced = [&](const std::string& iFrom, const std::string& iTo) {
    std::string text = views;
    const std::size_t at = text.find(iFrom);
    EXPECT_NE(at, std::string::npos) << iFrom;
    if (at != std::string::npos) text.replace(at, iFrom.size(), iTo);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> mismatches;
  };
  const std::vector<Case> cases = {
      {"view_counted_otherwise.stp",
       replaced("#120=INTEGER_REPRESENTATION_ITEM('number of annotations',2.)",
                "#120=INTEGER_REPRESENTATION_ITEM('number of annotations',3.)"),
       {"the file's counts: scene \"MBD_A\" shows 2 annotations; the file counts 3 for its view"}},
      {"model_counted_otherwise.stp",
       replaced("COUNT_MEASURE(3.)", "COUNT_MEASURE(4.)"),
       {"the file's counts: the model holds 3 annotations; the file counts 4"}},
      {"cameras_without_views.stp",
       WithoutCameras(views),
       {"the file's views: the file holds 5 camera models, and none saves a view"}},
  };
  const qovtest::Folder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File(c.name);
    std::ofstream(path, std::ios::binary) << c.text;
    const Outcome run = RunScene("--json " + path);
    EXPECT_EQ(run.status, 1) << run.err;
    const json document = json::parse(run.out);
    EXPECT_EQ(document["mismatches"], json(c.mismatches));
  }
}

// Hostile files through the whole runner, each a small edit of part_ap242.stp: each ends on its
// own well within 60 s, playing with no mismatch (status 0, nothing on standard error) or with
// status 2 and exactly one line naming the file, escaped as the tables print a text, and what
// is wrong at its line. A file the library's read crashes on ends the import's own process.
struct HostileFile {
  const char* name;
  const char* fileName;
  const char* from;  // replaced in the part's text ("" puts `to` in front of it)
  std::string to;
  int status;
  std::string line;  // after "qovscene: FILE: "; empty for a file that plays
  bool cut = false;  // the text ends after `to`
};
void PrintTo(const HostileFile& iFile, std::ostream* oOut) { *oOut << iFile.name; }

class HostileFiles : public ::testing::TestWithParam<HostileFile> {};

TEST_P(HostileFiles, EndWithinAMinuteInOneLineOrPlay) {
  const HostileFile& file = GetParam();
  std::string text = ReadText(TextPath("part_ap242.stp"));
  const std::size_t at = *file.from == '\0' ? 0 : text.find(file.from);
  ASSERT_NE(at, std::string::npos) << file.from;
  text.replace(at, std::string(file.from).size(), file.to);
  if (file.cut) text.resize(at + file.to.size());
  const qovtest::Folder folder;
  const std::string path = folder.File(file.fileName);
  std::ofstream(path, std::ios::binary) << text;
  const Outcome run = RunScene("--quiet '" + path + "'", 60);
  EXPECT_EQ(run.status, file.status) << run.err;
  if (file.line.empty()) {
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(", 0 mismatches, 0 failure reports\n"), std::string::npos) << run.out;
    return;
  }
  std::string shown = path;
  for (const auto& [raw, escaped] :
       std::vector<std::pair<std::string, std::string>>{{"\n", "\\x0A"}, {"\x1b", "\\x1B"}})
    for (std::size_t from = shown.find(raw); from != std::string::npos; from = shown.find(raw))
      shown.replace(from, raw.size(), escaped);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qovscene: " + shown + ": " + file.line + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HostileFiles,
    ::testing::Values(
        // Kept by the read, and left unread by the mapping: each plays as the file's views say.
        HostileFile{"TypoInAPointsKeyword", "typo.stp", "#14=CARTESIAN_POINT(",
                    "#14=CARTESIAN_POINX(", 0, ""},
        HostileFile{"TypoInAViewVolumesKeyword", "typo.stp", "#108=VIEW_VOLUME(",
                    "#108=VIEW_VOLUMX(", 0, ""},
        HostileFile{"PlacementThatNamesItself", "self.stp",
                    "#13=AXIS2_PLACEMENT_3D('',#10,#11,#12);",
                    "#13=AXIS2_PLACEMENT_3D('',#13,#11,#12);", 0, ""},
        HostileFile{"CurveSetThatHoldsItself", "self.stp", "#25=GEOMETRIC_CURVE_SET('',(#26));",
                    "#25=GEOMETRIC_CURVE_SET('',(#25,#26));", 0, ""},
        HostileFile{"CameraWithoutArguments", "camera.stp",
                    "#90=CAMERA_MODEL_D3('front',#13,#108);", "#90=CAMERA_MODEL_D3($,$,$);", 0, ""},
        HostileFile{"ByteOrderMark", "bom.stp", "", "\xEF\xBB\xBF", 0, ""},
        HostileFile{"MagicInLowerCase", "lower.stp", "ISO-10303-21;", "iso-10303-21;", 0, ""},
        // Refused before the read, at its line.
        HostileFile{"EntityNumberTooLarge", "number.stp", "#98=AN_ENTITY", "#99999999999=AN_ENTITY",
                    2,
                    "entity number #99999999999 is above 2147483647, the largest the reader "
                    "takes (line 75)"},
        HostileFile{"NestedTooDeep", "deep.stp", "#26=POLYLINE('',(#10,#14));",
                    "#26=POLYLINE(''," + std::string(100000, '(') + std::string(100000, ')') + ");",
                    2, "a list nested deeper than 100 levels (line 31)"},
        HostileFile{"StringTooLong", "long.stp", "'general note: break edges'",
                    "'" + std::string(16381, 'x') + "'", 2,
                    "a string of 16381 bytes, longer than the 16380 the reader takes (line 60)"},
        // Refused by the read, in the runner's words; the file's name escaped.
        HostileFile{"CutShort", "cut.stp", "'general note", "'gen", 2,
                    "a syntax error at line 60, in entity #67: the text ends too soon", true},
        HostileFile{"NameWithANewlineAndAnEscape", "a\nline\x1b[31m.stp", "'general note", "'gen",
                    2, "a syntax error at line 60, in entity #67: the text ends too soon", true},
        // The library's read crashes: the import's process ends, the runner says so.
        HostileFile{"ReaderCrashes", "crash.stp", "#12=DIRECTION('',(1.,0.,0.));",
                    "#12=DIRECTION('',X());", 2, "the STEP reader crashed (SIGSEGV)"},
        HostileFile{"ReaderCrashesOnANameWithANewline", "a\nline\x1b[31m.stp",
                    "#12=DIRECTION('',(1.,0.,0.));", "#12=DIRECTION('',X());", 2,
                    "the STEP reader crashed (SIGSEGV)"}),
    [](const ::testing::TestParamInfo<HostileFile>& iInfo) { return iInfo.param.name; });

TEST(StepCommandLine, ScenarioOutWithoutAModelIsRefused) {
  const Outcome run = RunScene("--scenario-out=/tmp/never-written.json");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "qovscene: --scenario-out writes the scenario of a STEP model, which is not given\n");
  EXPECT_FALSE(std::ifstream("/tmp/never-written.json"));
}

}  // namespace
