// The scene runner, run as a program: the built-in scenario and the examples play without
// mismatch, --json gives the same results, a host fault shows as mismatches, and a module that
// cannot serve or a bad scenario file stops the run with one line that says why and where.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cctype>
#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using ::testing::ContainsRegex;
using ::testing::Each;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

std::string ProgramPath() {
  const char* path = std::getenv("QOV_TEST_QOVSCENE_PATH");
  return path != nullptr ? path : "";
}

std::string Example(const std::string& iName) {
  return std::string(QOV_EXAMPLES_DIR) + "/" + iName;
}

std::string ReadFile(const std::string& iPath) {
  std::ifstream file(iPath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& iText) {
  std::vector<std::string> lines;
  std::istringstream stream(iText);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

struct Outcome {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
  std::string LastLine() const {
    const std::vector<std::string> lines = Lines(out);
    return lines.empty() ? std::string() : lines.back();
  }
  // The tables of the step whose heading begins with iHeading ("9. Apply"), up to the next
  // step's heading; empty when there is none.
  std::string Step(const std::string& iHeading) const {
    const std::size_t begin = out.find("\n" + iHeading);
    if (begin == std::string::npos) return {};
    std::size_t end = begin + 1;
    do {
      end = out.find("\n\n", end + 1);
    } while (end != std::string::npos && end + 2 < out.size() && out[end + 2] == ' ');
    return out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
};

// Runs the scene runner with the arguments, its standard streams caught in files and its
// standard input read from iInput (by default an empty file). The two switches of the module
// are taken out of its environment: only --trace may set one. A run that has not ended after
// 20 seconds is killed (status -1).
Outcome RunProgram(const std::string& iProgram, const std::vector<std::string>& iArgs,
                   const std::string& iInput = "/dev/null") {
  Outcome run;
  char outPath[] = "/tmp/qovscene-out-XXXXXX";
  char errPath[] = "/tmp/qovscene-err-XXXXXX";
  const int out = mkstemp(outPath);
  const int err = mkstemp(errPath);
  if (out < 0 || err < 0) {
    ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
    return run;
  }

  const std::string& program = iProgram;
  std::vector<std::string> args{program};
  args.insert(args.end(), iArgs.begin(), iArgs.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (std::strncmp(*entry, "QOV_KOR_DMU_SLIDE", 17) != 0) envp.push_back(*entry);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, iInput.c_str(), O_RDONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out);
  close(err);
  if (spawned == 0) {
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (waited == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the run did not end within 20 seconds";
    } else if (waited == pid && WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
    }
  } else {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  unlink(outPath);
  unlink(errPath);
  return run;
}

Outcome RunScene(const std::vector<std::string>& iArgs, const std::string& iInput = "/dev/null") {
  return RunProgram(ProgramPath(), iArgs, iInput);
}

// A temporary file holding a text, removed at the end of the scope.
class TextFile {
 public:
  explicit TextFile(const std::string& iText) {
    char path[] = "/tmp/qovscene-text-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) ADD_FAILURE() << "no temporary file: " << std::strerror(errno);
    if (fd >= 0) close(fd);
    m_Path = path;
    std::ofstream(m_Path, std::ios::binary) << iText;
  }
  ~TextFile() { unlink(m_Path.c_str()); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

std::string Summary(int iReps, int iSets, int iAnnotations, int iProperties, int iMismatches,
                    int iReports) {
  return "summary: " + std::to_string(iReps) + " representations enumerated, " +
         std::to_string(iSets) + " sets, " + std::to_string(iAnnotations) + " annotations, " +
         std::to_string(iProperties) + " properties captured, " + std::to_string(iMismatches) +
         " mismatches, " + std::to_string(iReports) + " failure reports";
}

// The row of a results array that is about the object with that UUID, or null.
const nlohmann::json* WithUuid(const nlohmann::json& iRows, const std::string& iUuid) {
  for (const nlohmann::json& row : iRows)
    if (row.value("uuid", "") == iUuid) return &row;
  return nullptr;
}

class SceneRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ProgramPath().empty()) << "QOV_TEST_QOVSCENE_PATH is not set";
  }
};

// ---------------------------------------------------------------------------------------------
// Scenarios that play through
// ---------------------------------------------------------------------------------------------
TEST_F(SceneRunner, BuiltInScenarioPlaysWithoutMismatchOrReport) {
  const Outcome run = RunScene({});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Body, Rim and Tyre carry sets (Frame none); 4 sets and 13 annotations, each of the 17
  // objects recorded once in each scene.
  EXPECT_EQ(run.LastLine(), Summary(3, 4, 13, 34, 0, 0));
  EXPECT_THAT(run.err, IsEmpty());
  // The play its changes stand for: enumerate, capture "A", the five changes, capture "B",
  // apply "A" (displayed under "A") and the display under "B".
  const std::string apply = run.Step("9. Apply of scene \"A\"");
  const std::string underB = run.Step("10. Show attribute the display filter gives under \"B\"");
  ASSERT_FALSE(apply.empty()) << run.out;
  ASSERT_FALSE(underB.empty()) << run.out;
  // The disabled rim set, enabled between the scenes, is switched off again by the apply.
  EXPECT_THAT(apply, ContainsRegex("\n +Rim +Rim tolerances +7a91d3c4-rim-tolerances +0 +0\n"));
  // The annotation hidden in "A" and shown before "B": the attribute given under each.
  EXPECT_THAT(apply,
              ContainsRegex("\n +Body +Body notes +Flatness 0.2 +A +5f0c1a2e-flatness +1\n"));
  EXPECT_THAT(underB,
              ContainsRegex("\n +Body +Body notes +Flatness 0.2 +A +5f0c1a2e-flatness +0\n"));
}

TEST_F(SceneRunner, TraceSendsTheModuleLinesToStandardError) {
  const Outcome run = RunScene({"--trace"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.LastLine(), Summary(3, 4, 13, 34, 0, 0));
  EXPECT_THAT(run.err,
              HasSubstr("QOVEUSMEnumeratorIteratorVorex::Init RepRef containing Sets Nb = 3\n"));
  EXPECT_THAT(run.err, HasSubstr("QOVEUSMGrabberRep::Grab Grabber call:\n\n"));
  EXPECT_THAT(run.err, HasSubstr("QOVEUSMUpdaterRep::Update Updater call:\n\n"));
  EXPECT_THAT(run.err, HasSubstr("QOVTPSUSMToolbox::GetPropertiesAtt Name = Tread depth\n"));
}

struct ExampleCase {
  std::string file;
  std::string summary;
  std::vector<std::string> listed;  // lines the tables must list
};

std::ostream& operator<<(std::ostream& oStream, const ExampleCase& iCase) {
  return oStream << iCase.file;
}

class ExampleScenario : public SceneRunner, public ::testing::WithParamInterface<ExampleCase> {};

TEST_P(ExampleScenario, PlaysWithoutMismatch) {
  const Outcome run = RunScene({Example(GetParam().file)});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.LastLine(), GetParam().summary);
  for (const std::string& line : GetParam().listed) EXPECT_THAT(run.out, HasSubstr(line));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleScenario,
    ::testing::Values(
        // Plate and Thread carry sets (Label none): 2 sets, 6 annotations, 8 objects per scene.
        ExampleCase{"two-level.json", Summary(2, 2, 6, 16, 0, 0), {}},
        // Door, Shelf and Pin: 4 sets, 7 annotations, 11 objects per scene. The hinge, a product
        // child on the cabinet's occurrence-way level, gets its report by design.
        ExampleCase{"occurrence-way.json",
                    Summary(3, 4, 7, 22, 0, 1),
                    {"[step 1 (enumerate)] >> ASSERTION FAILED ON POINTER : NULL handler [File: "
                     "QOVTPSLightModelBase/QOVTPSLightUSM.m/src/QOVTPSUSMToolbox.cpp:",
                     "\n    step 1 (enumerate)  1    1\n"}},
        // Objects without alias at every level; without tracing nothing asks for one, so the
        // only report is the hinge-like lid's, by design. Box and Panel: 2 sets, 3
        // annotations, 5 objects per scene.
        // The stack annotation, hidden between the scenes, is recorded 2 in "A" and 3 in "B".
        ExampleCase{"no-alias.json",
                    Summary(2, 2, 3, 10, 0, 1),
                    {"Codes recorded in \"A\" (1 disabled, 2 shown, 3 hidden, - none)\n"
                     "    representation  set                   alias                 list   "
                     "uuid                  code\n"
                     "    Box             (none)                (none)                (set)  "
                     "0b5e11a2-box-notes    2\n"
                     "    Box             (none)                (none)                A      "
                     "0b5e11a2-stack        2\n",
                     "\n    hide    0b5e11a2-stack  (none)\n",
                     "Codes recorded in \"B\" (1 disabled, 2 shown, 3 hidden, - none)\n"
                     "    representation  set                   alias                 list   "
                     "uuid                  code\n"
                     "    Box             (none)                (none)                (set)  "
                     "0b5e11a2-box-notes    2\n"
                     "    Box             (none)                (none)                A      "
                     "0b5e11a2-stack        3\n"}},
        // Three scenes of a gearbox and edits between them (4 sets and 9 annotations over the
        // play); the cover placed a second time makes its updates and the last enumeration
        // fail with the reports due.
        // The cabinet reworked between its scenes: shelves and hinges taken out and put in,
        // sets removed, so that applies load a set the host does not have, with the reports due.
        ExampleCase{"cabinet-rework.json",
                    Summary(2, 5, 8, 24, 0, 24),
                    {"    step 12 (apply \"B\")  9    9\n"}},
        ExampleCase{"review.json",
                    Summary(2, 4, 9, 32, 0, 18),
                    {"    step 12 (apply \"as-designed\")  5    5\n"}}),
    [](const ::testing::TestParamInfo<ExampleCase>& iInfo) {
      std::string name = iInfo.param.file.substr(0, iInfo.param.file.find('.'));
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST_F(SceneRunner, JsonDocumentGivesTheSameResults) {
  const Outcome tables = RunScene({Example("occurrence-way.json")});
  const Outcome json = RunScene({"--json", Example("occurrence-way.json")});
  ASSERT_EQ(json.status, 0) << json.out << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;

  EXPECT_THAT(json.out, StartsWith("{\n  \"format\": 6,\n"));
  EXPECT_THAT(json.out, EndsWith("}\n"));
  const nlohmann::json& summary = document["summary"];
  EXPECT_EQ(tables.LastLine(),
            Summary(summary["representations"], summary["sets"], summary["annotations"],
                    summary["properties"], summary["mismatches"], summary["failureReports"]));
  EXPECT_EQ(document["mismatches"].size(), 0u);
  ASSERT_EQ(document["reports"].size(), 1u);
  EXPECT_EQ(document["reports"][0]["step"], "step 1 (enumerate)");
  EXPECT_EQ(document["reports"][0]["kind"], "ON POINTER ");
  EXPECT_EQ(document["reports"][0]["message"], "NULL handler");

  // The play its changes stand for, step by step: the steps of its own have no path, the
  // changes keep theirs; failure reports are counted by step, none compared.
  const nlohmann::json& steps = document["steps"];
  std::vector<std::string> kinds;
  for (const nlohmann::json& step : steps) {
    kinds.push_back(step["step"]);
    EXPECT_TRUE(step["reports"]["expected"].is_null()) << step;
  }
  EXPECT_THAT(kinds, ::testing::ElementsAre("enumerate", "capture", "hide", "hide", "enable",
                                            "disable", "capture", "apply", "display"));
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_TRUE(steps[1]["path"].is_null());
  EXPECT_EQ(steps[2]["path"], "/changes/0/hide");
  EXPECT_EQ(steps[5]["path"], "/changes/3/disable");
  EXPECT_EQ(steps[0]["reports"]["got"], 1);
  EXPECT_EQ(steps[1]["scene"], "A");
  EXPECT_EQ(steps[6]["scene"], "B");
  EXPECT_EQ(steps[7]["scene"], "A");
  EXPECT_EQ(steps[8]["scene"], "B");

  // One row per set and annotation in each capture; the lower shelf, disabled in "A", is
  // recorded 1 there and switched off by the apply.
  ASSERT_EQ(steps[1]["objects"].size(), 11u);
  ASSERT_EQ(steps[6]["objects"].size(), 11u);
  const nlohmann::json* shelfA = WithUuid(steps[1]["objects"], "a63c07d8-shelf-lower");
  const nlohmann::json* shelfB = WithUuid(steps[6]["objects"], "a63c07d8-shelf-lower");
  ASSERT_NE(shelfA, nullptr);
  ASSERT_NE(shelfB, nullptr);
  EXPECT_EQ((*shelfA)["code"]["got"], 1);
  EXPECT_EQ((*shelfB)["code"]["got"], 2);
  const nlohmann::json* restored = WithUuid(steps[7]["sets"], "a63c07d8-shelf-lower");
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ((*restored)["enable"]["got"], 0);
  EXPECT_EQ((*restored)["visu"]["got"], 0);
  std::vector<std::string> enumerated;
  for (const nlohmann::json& row : steps[0]["enumeration"]) enumerated.push_back(row["got"]);
  EXPECT_THAT(enumerated, ::testing::ElementsAre("Door", "Shelf", "Pin"));
}

// The "scenes" list holds, for each display, the annotations whose attribute came back 0 and
// 1: the same values as the objects' own rows, sets left out.
TEST_F(SceneRunner, ScenesListTheAnnotationsShownAndHidden) {
  const Outcome json = RunScene({"--json", Example("occurrence-way.json")});
  ASSERT_EQ(json.status, 0) << json.out << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << json.out;
  const nlohmann::json& scenes = document["scenes"];
  ASSERT_EQ(scenes.size(), 2u);
  // The apply's display under "A", then the display under "B": the last two steps.
  const nlohmann::json& steps = document["steps"];
  ASSERT_GE(steps.size(), 2u);
  for (std::size_t s = 0; s < 2; ++s) {
    const nlohmann::json& step = steps[steps.size() - 2 + s];
    EXPECT_EQ(scenes[s]["name"], s == 0 ? "A" : "B");
    EXPECT_EQ(step["scene"], scenes[s]["name"]);
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    for (const nlohmann::json& row : step["objects"]) {
      if (row["kind"] != "annotation") continue;
      if (row["shown"]["got"]["show"] == 0) shown.push_back(row["uuid"]);
      if (row["shown"]["got"]["show"] == 1) hidden.push_back(row["uuid"]);
    }
    EXPECT_EQ(scenes[s]["shown"], nlohmann::json(shown)) << s;
    EXPECT_EQ(scenes[s]["hidden"], nlohmann::json(hidden)) << s;
  }
  // The flush annotation, hidden in "A" and changed before "B".
  EXPECT_THAT(scenes[0]["hidden"], ::testing::ElementsAre("4e0f9b13-flush"));
}

// ---------------------------------------------------------------------------------------------
// A play of named scenes, the product edited between captures and applies
// ---------------------------------------------------------------------------------------------
// The review example: three scenes; after them a note is added to the housing, one removed
// from the cover, a set added at the second bearing, and the cover placed a second time.
class ReviewPlay : public SceneRunner {
 protected:
  static void SetUpTestSuite() {
    s_Run = new Outcome(RunScene({"--json", Example("review.json")}));
    s_Document = new nlohmann::json(nlohmann::json::parse(s_Run->out, nullptr, false));
  }
  static void TearDownTestSuite() {
    delete s_Run;
    delete s_Document;
  }
  // The steps of a kind, in play order.
  static std::vector<const nlohmann::json*> Steps(const std::string& iKind) {
    std::vector<const nlohmann::json*> steps;
    for (const nlohmann::json& step : (*s_Document)["steps"])
      if (step["step"] == iKind) steps.push_back(&step);
    return steps;
  }
  static Outcome* s_Run;
  static nlohmann::json* s_Document;
};
Outcome* ReviewPlay::s_Run = nullptr;
nlohmann::json* ReviewPlay::s_Document = nullptr;

TEST_F(ReviewPlay, GivesOneEntryPerStepAndOneSceneEntryPerDisplay) {
  ASSERT_EQ(s_Run->status, 0) << s_Run->out << s_Run->err;
  ASSERT_FALSE(s_Document->is_discarded());
  const nlohmann::json& steps = (*s_Document)["steps"];
  // The first enumeration, then the fifteen steps of the file.
  ASSERT_EQ(steps.size(), 16u);
  EXPECT_TRUE(steps[0]["path"].is_null());
  EXPECT_EQ(steps[15]["path"], "/play/14/enumerate");
  std::vector<std::string> scenes;
  for (const nlohmann::json& scene : (*s_Document)["scenes"]) scenes.push_back(scene["name"]);
  EXPECT_THAT(scenes, ::testing::ElementsAre("as-designed", "inspection", "review", "inspection"));
  EXPECT_EQ((*s_Document)["mismatches"].size(), 0u);
}

TEST_F(ReviewPlay, SetAddedAfterACaptureIsSwitchedOffByItsApply) {
  // The bearing's second set, added after "inspection": off after "as-designed" and
  // "inspection" (their overloads of the bearing hold nothing for it), on after "review".
  const std::vector<const nlohmann::json*> applies = Steps("apply");
  ASSERT_EQ(applies.size(), 3u);
  const int expected[] = {0, 0, 1};
  for (std::size_t a = 0; a < 3; ++a) {
    const nlohmann::json* set = WithUuid((*applies[a])["sets"], "3c9e7a40-bearing-2");
    ASSERT_NE(set, nullptr) << a;
    EXPECT_EQ((*set)["enable"]["expected"], expected[a]) << a;
    EXPECT_EQ((*set)["enable"]["got"], expected[a]) << a;
  }
}

TEST_F(ReviewPlay, AnnotationAddedAfterACaptureKeepsTheDisplaysValue) {
  const nlohmann::json& asDesigned = (*s_Document)["scenes"][0];
  const nlohmann::json& inspection = (*s_Document)["scenes"][1];
  EXPECT_THAT(asDesigned["shown"], ::testing::Contains("6a1f0c3e-flatness"));
  // Datum B, hidden before "inspection", is hidden there and shown in "as-designed".
  EXPECT_THAT(asDesigned["shown"], ::testing::Contains("6a1f0c3e-datum-b"));
  EXPECT_THAT(inspection["hidden"], ::testing::Contains("6a1f0c3e-datum-b"));
  // The removed seal face is asked about no more.
  for (const nlohmann::json& scene : (*s_Document)["scenes"]) {
    EXPECT_THAT(scene["shown"], Not(::testing::Contains("b83d52e1-seal")));
    EXPECT_THAT(scene["hidden"], Not(::testing::Contains("b83d52e1-seal")));
  }
}

TEST_F(ReviewPlay, RemovedAnnotationsRecordStaysInTheScenesThatHoldIt) {
  const std::vector<const nlohmann::json*> applies = Steps("apply");
  ASSERT_EQ(applies.size(), 3u);
  // Captured in "as-designed" and "inspection", removed before "review".
  for (std::size_t a = 0; a < 2; ++a) {
    const nlohmann::json* kept = WithUuid((*applies[a])["kept"], "b83d52e1-seal");
    ASSERT_NE(kept, nullptr) << a;
    EXPECT_EQ((*kept)["code"]["got"], 2);
  }
  EXPECT_EQ(WithUuid((*applies[2])["kept"], "b83d52e1-seal"), nullptr);
}

TEST_F(ReviewPlay, PartPlacedOnceMoreFailsItsLookupsWithTheirReports) {
  // The cover, placed a second time on the instance way: each apply's update of it fails
  // with five reports, and the last enumeration leaves it out after three.
  for (const nlohmann::json* apply : Steps("apply")) {
    const nlohmann::json* cover = nullptr;
    for (const nlohmann::json& call : (*apply)["calls"])
      if (call["representation"] == "Cover") cover = &call;
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ((*cover)["result"]["expected"], "E_UNEXPECTED");
    EXPECT_EQ((*cover)["result"]["got"], "E_UNEXPECTED");
    EXPECT_EQ((*apply)["reports"]["expected"], 5);
    EXPECT_EQ((*apply)["reports"]["got"], 5);
  }
  const nlohmann::json& last = (*s_Document)["steps"][15];
  std::vector<std::string> enumerated;
  for (const nlohmann::json& row : last["enumeration"]) enumerated.push_back(row["got"]);
  EXPECT_THAT(enumerated, ::testing::ElementsAre("Housing", "Bearing"));
  EXPECT_EQ(last["reports"]["got"], 3);
  EXPECT_EQ((*s_Document)["summary"]["failureReports"], 18);
}

// A set added at a representation that carried none is found only by the next enumeration: a
// scene captured before holds no overload for it, so its apply leaves the set alone and the
// display filter gives E_FAIL, which puts its annotation in neither list of that scene.
TEST_F(SceneRunner, SetAddedWhereNoSceneLooksIsLeftAlone) {
  const TextFile file(R"({"root": "P", "products": [{"name": "P", "representations": [
      {"name": "r.1", "of": "R"}, {"name": "t.1", "of": "T"}]}],
    "representations": [{"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a"}]}}]},
                        {"name": "T"}],
    "play": [{"capture": "A"},
             {"add-set": {"representation": "T", "uuid": "u", "members": {"A": [{"uuid": "b"}]}}},
             {"enumerate": true}, {"capture": "B"}, {"apply": "A"}, {"apply": "B"}]})");
  const Outcome run = RunScene({"--json", file.Path()});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  const nlohmann::json& applyA = document["steps"][5];
  ASSERT_EQ(applyA["scene"], "A");
  const nlohmann::json* added = WithUuid(applyA["objects"], "b");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ((*added)["shown"]["got"], nlohmann::json::parse(R"({"result": "E_FAIL", "show": 0})"));
  EXPECT_EQ((*added)["shown"]["expected"], (*added)["shown"]["got"]);
  const nlohmann::json* set = WithUuid(applyA["sets"], "u");
  ASSERT_NE(set, nullptr);
  EXPECT_EQ((*set)["enable"]["got"], 1);
  EXPECT_EQ(document["scenes"][0]["shown"], nlohmann::json({"a"}));
  EXPECT_EQ(document["scenes"][0]["hidden"], nlohmann::json::array());
  EXPECT_EQ(document["scenes"][1]["shown"], nlohmann::json({"a", "b"}));
}

// A show-only step leaves every annotation as the show and hide steps of each would: listed
// ones shown, the rest hidden, an annotation added during the play included; a set keeps its
// own show attribute. The two plays give the same codes, displays and summary.
TEST_F(SceneRunner, ShowOnlyStepPlaysAsAShowOrHideOfEveryAnnotation) {
  const auto play = [](const std::string& iSteps) {
    return R"({"root": "P", "products": [{"name": "P", "representations": [{"name": "r.1", "of": "R"}]}],
 "representations": [{"name": "R", "sets": [{"uuid": "s", "shown": false, "members": {
   "A": [{"uuid": "a"}], "B": [{"uuid": "b", "shown": false}], "C": [{"uuid": "c"}]}}]}],
 "play": [{"add-annotation": {"set": "s", "list": "D", "uuid": "d", "shown": false}}, )" +
           iSteps + R"(, {"apply": "A"}, {"apply": "B"}]})";
  };
  const TextFile only(play(R"({"show-only": ["d", "b"]}, {"capture": "A"},
    {"remove": "c"}, {"show-only": []}, {"capture": "B"})"));
  const TextFile each(play(R"({"hide": "a"}, {"show": "b"}, {"hide": "c"}, {"show": "d"},
    {"capture": "A"}, {"remove": "c"}, {"hide": "a"}, {"hide": "b"}, {"hide": "d"},
    {"capture": "B"})"));
  const Outcome runOnly = RunScene({"--json", only.Path()});
  const Outcome runEach = RunScene({"--json", each.Path()});
  ASSERT_EQ(runOnly.status, 0) << runOnly.out << runOnly.err;
  ASSERT_EQ(runEach.status, 0) << runEach.out << runEach.err;
  const nlohmann::json documentOnly = nlohmann::json::parse(runOnly.out);
  const nlohmann::json documentEach = nlohmann::json::parse(runEach.out);
  // The captures' codes: the show-only play's steps 3 and 6, the other's 6 and 11.
  const auto codes = [](const nlohmann::json& iStep) {
    std::map<std::string, int> byUuid;
    for (const nlohmann::json& object : iStep["objects"])
      byUuid[object["uuid"]] = object["code"]["got"];
    return byUuid;
  };
  const nlohmann::json& steps = documentOnly["steps"];
  ASSERT_EQ(steps.size(), 9u);
  EXPECT_EQ(steps[2]["step"], "show-only");
  EXPECT_EQ(steps[2]["shown"], nlohmann::json({"d", "b"}));
  EXPECT_EQ(codes(steps[3]),
            (std::map<std::string, int>{{"s", 3}, {"a", 3}, {"b", 2}, {"c", 3}, {"d", 2}}));
  EXPECT_EQ(codes(steps[6]), (std::map<std::string, int>{{"s", 3}, {"a", 3}, {"b", 3}, {"d", 3}}));
  EXPECT_EQ(codes(steps[3]), codes(documentEach["steps"][6]));
  EXPECT_EQ(codes(steps[6]), codes(documentEach["steps"][11]));
  EXPECT_EQ(documentOnly["scenes"], documentEach["scenes"]);
  EXPECT_EQ(documentOnly["summary"], documentEach["summary"]);
  EXPECT_EQ(documentOnly["summary"]["mismatches"], 0);
}

// With --trace, the module asks every object for its alias; the reports that may add are not
// worked out, so a play's report counts are shown and not compared.
TEST_F(SceneRunner, TraceLeavesAPlaysReportCountsUncompared) {
  const Outcome run = RunScene({"--trace", "--json", Example("review.json")});
  ASSERT_EQ(run.status, 0) << run.out;
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  for (const nlohmann::json& step : document["steps"])
    EXPECT_TRUE(step["reports"]["expected"].is_null()) << step["path"];
  EXPECT_EQ(document["summary"]["mismatches"], 0);
}

TEST_F(SceneRunner, HostFaultInAPlayShowsAtItsStep) {
  // The third value written in "as-designed" is Datum B's.
  const Outcome run = RunScene({"--fault=QOVUSMProperty::SetValue@3", Example("review.json")});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n  step 2 (capture \"as-designed\"): code of Housing / Datum B "
                                 "(6a1f0c3e-datum-b): expected 2, got 0\n"));
  EXPECT_THAT(run.out, HasSubstr("\n  step 2 (capture \"as-designed\"): failure reports: "
                                 "expected 0, got 3\n"));
}

// Tracing is diagnostics only: on objects without alias, with a host fault or without, the
// runner's whole document is the same with and without --trace but for the reports.
nlohmann::json WithoutReports(const Outcome& iRun) {
  nlohmann::json document = nlohmann::json::parse(iRun.out, nullptr, false);
  if (document.is_discarded()) return document;
  for (const char* key : {"reports", "trace"}) document.erase(key);
  for (nlohmann::json& step : document["steps"]) step.erase("reports");
  document["summary"].erase("failureReports");
  return document;
}

class TraceSwitch : public SceneRunner, public ::testing::WithParamInterface<std::string> {};

TEST_P(TraceSwitch, ChangesNothingButTheReports) {
  std::vector<std::string> args = {"--json", Example("no-alias.json")};
  if (!GetParam().empty()) args.insert(args.begin(), {"--fault", GetParam()});
  const Outcome off = RunScene(args);
  args.insert(args.begin(), "--trace");
  const Outcome on = RunScene(args);

  EXPECT_EQ(on.status, off.status) << on.out << off.out;
  EXPECT_EQ(WithoutReports(on), WithoutReports(off));
  EXPECT_FALSE(WithoutReports(off).is_discarded()) << off.out;
  // Tracing asks every object for its alias, and none has one: more reports, same results.
  const nlohmann::json reportsOff = nlohmann::json::parse(off.out, nullptr, false)["reports"];
  const nlohmann::json reportsOn = nlohmann::json::parse(on.out, nullptr, false)["reports"];
  EXPECT_GT(reportsOn.size(), reportsOff.size());
}

INSTANTIATE_TEST_SUITE_P(NoAlias, TraceSwitch,
                         ::testing::Values("", "QOVUSMProperty::SetValue@3",
                                           "QOVITPSSetEnable::SetEnable@1"),
                         [](const ::testing::TestParamInfo<std::string>& iInfo) {
                           std::string name = iInfo.param.empty() ? "NoFault" : iInfo.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// ---------------------------------------------------------------------------------------------
// A host that misbehaves: the comparison shows what went wrong
// ---------------------------------------------------------------------------------------------
struct FaultCase {
  std::string fault;
  std::string mismatch;  // a mismatch line the tables must list
  bool reported;         // whether the module reports the failure
};

std::ostream& operator<<(std::ostream& oStream, const FaultCase& iCase) {
  return oStream << iCase.fault;
}

class HostFault : public SceneRunner, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostFault, ShowsAsMismatches) {
  const Outcome run = RunScene({"--fault", GetParam().fault});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr(GetParam().mismatch));
  EXPECT_THAT(run.LastLine(), Not(HasSubstr(" 0 mismatches")));
  if (GetParam().reported) {
    EXPECT_THAT(run.LastLine(), Not(HasSubstr(" 0 failure reports")));
  } else {
    EXPECT_THAT(run.LastLine(), HasSubstr(" 0 failure reports"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostFault,
    ::testing::Values(
        // The third value written in "A" is the hidden Flatness annotation's.
        FaultCase{"QOVUSMProperty::SetValue@3",
                  "step 2 (capture \"A\"): code of Body / Flatness 0.2 (5f0c1a2e-flatness): "
                  "expected 3, got 0",
                  true},
        FaultCase{"QOVITPSSetEnable::SetEnable@0",
                  "step 9 (apply \"A\"): set flags of Tyre / Tyre front (c2e8b610-tyre-front) "
                  "enable: expected 1, got 0",
                  true},
        // The module does not look at the result of the notification: nothing to report.
        FaultCase{"QOVIModelEvents::Dispatch@0",
                  "step 9 (apply \"A\"): notifications of Body: expected 1, got 0", false}),
    [](const ::testing::TestParamInfo<FaultCase>& iInfo) {
      std::string name = iInfo.param.fault.substr(iInfo.param.fault.find("::") + 2);
      return name.substr(0, name.find('@'));
    });

TEST_F(SceneRunner, FaultThatNeverFiresIsAMismatch) {
  // The runner never sets an alias: a fault on it cannot fire.
  const Outcome run = RunScene({"--fault=QOVIAlias::SetAlias@0"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n  fault QOVIAlias::SetAlias@0: never fired"));
  EXPECT_EQ(run.LastLine(), Summary(3, 4, 13, 34, 1, 0));
}

// ---------------------------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------------------------
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;  // a regular expression the whole of standard output matches
  std::string err;  // the whole of standard error
};

std::ostream& operator<<(std::ostream& oStream, const CommandCase& iCase) {
  return oStream << iCase.name;
}

class CommandLine : public SceneRunner, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandLine, FollowsTheConventions) {
  const Outcome run = RunScene(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_THAT(run.out, ::testing::MatchesRegex(GetParam().out));
  EXPECT_EQ(run.err, GetParam().err);
}

const char kTry[] = "\nTry 'qovscene --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLine,
    ::testing::Values(
        CommandCase{"Version", {"--version"}, 0, "qovscene [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
        CommandCase{"Quiet", {"--quiet"}, 0, Summary(3, 4, 13, 34, 0, 0) + "\n", ""},
        CommandCase{"OptionsEnd",
                    {"--quiet", "--", Example("two-level.json")},
                    0,
                    Summary(2, 2, 6, 16, 0, 0) + "\n",
                    ""},
        CommandCase{"ModuleWithEquals",
                    {"--module=/nonexistent/libQOVTPSLightUSM.so"},
                    2,
                    "",
                    "qovscene: cannot load the module: /nonexistent/libQOVTPSLightUSM.so: cannot "
                    "open shared object file: No such file or directory\n"},
        CommandCase{"UnknownOption",
                    {"--colour"},
                    2,
                    "",
                    std::string("qovscene: unknown option --colour") + kTry},
        CommandCase{"MissingValue",
                    {"--fault"},
                    2,
                    "",
                    std::string("qovscene: option --fault needs a value") + kTry},
        CommandCase{"UnknownOperation",
                    {"--fault=QOVUSMProperty::SetValues@3"},
                    2,
                    "",
                    std::string("qovscene: --fault: the stand-in host has no operation "
                                "\"QOVUSMProperty::SetValues\" (--help lists them)") +
                        kTry},
        CommandCase{"BadCallNumber",
                    {"--fault", "QOVUSMProperty::SetValue@-1"},
                    2,
                    "",
                    std::string("qovscene: --fault takes OPERATION or OPERATION@N (N from 0), "
                                "not \"QOVUSMProperty::SetValue@-1\"") +
                        kTry},
        CommandCase{"NoScene",
                    {"--generate=10", "--scenes=0"},
                    2,
                    "",
                    std::string("qovscene: --scenes takes a number of scenes from 1 to 1000, not "
                                "\"0\"") +
                        kTry},
        CommandCase{"EditsWithoutGenerate",
                    {"--edits=3", Example("two-level.json")},
                    2,
                    "",
                    std::string("qovscene: --scenes and --edits shape the play of --generate, "
                                "which is not given") +
                        kTry},
        // A switch given a value is named, whichever switch it is.
        CommandCase{"JsonWithValue",
                    {"--json=yes"},
                    2,
                    "",
                    std::string("qovscene: option --json takes no value") + kTry},
        CommandCase{"QuietWithValue",
                    {"--quiet=1"},
                    2,
                    "",
                    std::string("qovscene: option --quiet takes no value") + kTry},
        CommandCase{"TraceWithValue",
                    {"--trace=x"},
                    2,
                    "",
                    std::string("qovscene: option --trace takes no value") + kTry},
        CommandCase{"VersionWithValue",
                    {"--version=1"},
                    2,
                    "",
                    std::string("qovscene: option --version takes no value") + kTry},
        CommandCase{"HelpWithValue",
                    {"--help=1"},
                    2,
                    "",
                    std::string("qovscene: option --help takes no value") + kTry},
        CommandCase{"AbbreviatedSwitchWithValue",
                    {"--js=yes"},
                    2,
                    "",
                    std::string("qovscene: option --json takes no value") + kTry},
        CommandCase{"UnknownShortOption",
                    {"-\x01"},
                    2,
                    "",
                    std::string("qovscene: unknown option -\\x01") + kTry},
        // After the scenario file, the option is still the one named.
        CommandCase{"FaultWithoutValueAfterTheFile",
                    {"a.json", "--fault"},
                    2,
                    "",
                    std::string("qovscene: option --fault needs a value") + kTry},
        CommandCase{"ModuleWithoutValueAfterTheFile",
                    {"a.json", "--module"},
                    2,
                    "",
                    std::string("qovscene: option --module needs a value") + kTry},
        CommandCase{"GenerateWithoutValueAfterTheFile",
                    {"a.json", "--generate"},
                    2,
                    "",
                    std::string("qovscene: option --generate needs a value") + kTry},
        CommandCase{"UnknownOptionAfterTheFile",
                    {"a.json", "--colour"},
                    2,
                    "",
                    std::string("qovscene: unknown option --colour") + kTry},
        CommandCase{"ReportWithoutValue",
                    {"--report"},
                    2,
                    "",
                    std::string("qovscene: option --report needs a value") + kTry},
        CommandCase{"ReportWithAnEmptyValue",
                    {"--report=", "--quiet"},
                    2,
                    "",
                    std::string("qovscene: --report takes a file's path, not \"\"") + kTry},
        CommandCase{"ReportWithGenerate",
                    {"--generate=10", "--report=r.html"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but "
                                "--report was given") +
                        kTry},
        CommandCase{"JsonWithGenerate",
                    {"--json", "--generate=10"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but "
                                "--json was given") +
                        kTry},
        CommandCase{"FaultWithGenerate",
                    {"--generate=10", "--fault=QOVUSMProperty::SetValue@3"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but "
                                "--fault was given") +
                        kTry},
        CommandCase{"PlayOptionsWithGenerateTheFirstNamed",
                    {"--generate=10", "--scenario-out=s.json", "--quiet", "--trace"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but "
                                "--quiet was given") +
                        kTry},
        CommandCase{"GenerateWithAScenarioFile",
                    {"--generate=10", "a.json"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but a "
                                "scenario file was given: \"a.json\"") +
                        kTry},
        CommandCase{"EmptyModulePath",
                    {"--module=", "--quiet"},
                    2,
                    "",
                    std::string("qovscene: --module takes the module's path, not \"\"") + kTry},
        CommandCase{"EmptyModulePathApart",
                    {"--module", "", "--quiet"},
                    2,
                    "",
                    std::string("qovscene: --module takes the module's path, not \"\"") + kTry}),
    [](const ::testing::TestParamInfo<CommandCase>& iInfo) { return iInfo.param.name; });

TEST_F(SceneRunner, DashReadsTheScenarioFromStandardInput) {
  const Outcome run = RunScene({"--quiet", "-"}, Example("two-level.json"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, Summary(2, 2, 6, 16, 0, 0) + "\n");
}

TEST_F(SceneRunner, GeneratedProductPlaysWithoutMismatch) {
  const Outcome generated = RunScene({"--generate=2000"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const TextFile product(generated.out);
  const Outcome run = RunScene({"--quiet", product.Path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // 20 sets of 100 annotations: 18 at their instance, 2 at occurrences of one representation;
  // 19 representations, each object recorded once in each scene.
  EXPECT_EQ(run.out, Summary(19, 20, 2000, 4040, 0, 0) + "\n");
}

// Scenes and edits: a play whose scenes each show another subset of the annotations, its
// edits' failure reports due (parts placed a second time), the same file for the same
// arguments.
TEST_F(SceneRunner, GeneratedPlayPlaysWithoutMismatch) {
  const std::vector<std::string> args = {"--generate=2000", "--scenes=10", "--edits=50"};
  const Outcome generated = RunScene(args);
  ASSERT_EQ(generated.status, 0) << generated.err;
  EXPECT_EQ(RunScene(args).out, generated.out);
  EXPECT_NE(RunScene({"--generate=2000", "--scenes=10", "--edits=49"}).out, generated.out);
  const TextFile product(generated.out);
  const Outcome run = RunScene({"--json", product.Path()});
  EXPECT_EQ(run.status, 0) << run.LastLine() << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded());
  // Every set and annotation the play had: the product's 20 sets and 2000 annotations, and 8
  // sets and 41 annotations added (9 alone, 32 with the sets).
  EXPECT_EQ(document["summary"]["sets"], 28);
  EXPECT_EQ(document["summary"]["annotations"], 2041);
  EXPECT_EQ(document["summary"]["mismatches"], 0);
  EXPECT_GT(document["summary"]["failureReports"], 0);
  std::set<nlohmann::json> subsets;
  for (const nlohmann::json& scene : document["scenes"]) subsets.insert(scene["hidden"]);
  EXPECT_EQ(document["scenes"].size(), 10u);
  EXPECT_EQ(subsets.size(), 10u);
}

// ---------------------------------------------------------------------------------------------
// Runs that cannot start: one line, exit 2
// ---------------------------------------------------------------------------------------------
struct ModuleCase {
  std::string name;
  std::string module;
  std::string message;
};

std::ostream& operator<<(std::ostream& oStream, const ModuleCase& iCase) {
  return oStream << iCase.name;
}

class UnusableModule : public SceneRunner, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(UnusableModule, StopsWithTheLoaderMessage) {
  const Outcome run = RunScene({"--module", GetParam().module});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, IsEmpty());
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_THAT(lines[0], StartsWith("qovscene: "));
  EXPECT_THAT(lines[0], HasSubstr(GetParam().message));
}

std::string HostLibrary() {
  const std::string program = ProgramPath();
  return program.substr(0, program.find_last_of('/')) + "/libQOVHostSim.so";
}

INSTANTIATE_TEST_SUITE_P(
    Modules, UnusableModule,
    ::testing::Values(
        ModuleCase{"Missing", "/nonexistent/libQOVTPSLightUSM.so",
                   "cannot load the module: /nonexistent/libQOVTPSLightUSM.so: cannot open shared "
                   "object file"},
        ModuleCase{"NotALibrary", "/etc/hostname", "cannot load the module: /etc/hostname: "},
        // A library that loads but gives no display filter.
        ModuleCase{"WithoutDisplayFilter", HostLibrary(),
                   "undefined symbol: _ZN16QOVTPSUSMToolbox16GetPropertiesAtt"}),
    [](const ::testing::TestParamInfo<ModuleCase>& iInfo) { return iInfo.param.name; });

// A module with one planted mistake plays the built-in scenario to its end: the mistake is a
// named violation on the contract line, with exit 1, in every build; never a crash, nor a pass.
struct PlantedModule {
  const char* name;
  const char* module;
  const char* violation;  // every violation line holds it
  const char* first;      // the first one holds it too
};
void PrintTo(const PlantedModule& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class PlantedModules : public SceneRunner, public ::testing::WithParamInterface<PlantedModule> {};

TEST_P(PlantedModules, AreNamedOnTheContractLine) {
  const Outcome run = RunScene({"--module", GetParam().module});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> violations;
  std::string contract;
  for (const std::string& line : Lines(run.out)) {
    if (line.rfind("  contract violation: ", 0) == 0) violations.push_back(line);
    if (line.rfind("contract: ", 0) == 0) contract = line;
  }
  ASSERT_FALSE(violations.empty()) << run.out;
  EXPECT_THAT(violations, Each(HasSubstr(GetParam().violation)));
  EXPECT_THAT(violations.front(), HasSubstr(GetParam().first));
  EXPECT_EQ(contract, "contract: " + std::to_string(violations.size()) +
                          " violations (listed under the mismatches)");
  EXPECT_EQ(run.LastLine().find("summary: "), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, PlantedModules,
    ::testing::Values(
        PlantedModule{"UuidFreedWithScalarDelete", QOV_PLANTED_UUID_SCALAR_DELETE,
                      "is freed with scalar delete; the contract expects array delete",
                      "operator delete: the buffer QOVITPSLightObj::GetUUID gave ("},
        PlantedModule{"UuidNeverFreed", QOV_PLANTED_UUID_NEVER_FREED,
                      "QOVITPSLightObj::GetUUID: the buffer it gave (",
                      "is not freed at the end of the call"},
        PlantedModule{"ValueBufferTooShort", QOV_PLANTED_SHORT_VALUE,
                      ") is 2 bytes long; the contract expects 4 bytes long, 4 for each of its "
                      "iNumber (1) codes",
                      "QOVUSMProperty::SetValue: the value buffer ("},
        // Every call through the service's shell, then through what it no longer lends.
        PlantedModule{"ServiceUsedAfterItsRelease", QOV_PLANTED_SERVICE_AFTER_RELEASE,
                      "is dead: the references taken through it were given back, or what lent it "
                      "ended",
                      "FindLightSet: the interface pointer (stream service) is dead"},
        PlantedModule{"OverloadKeptPastItsCall", QOV_PLANTED_OVERLOAD_KEPT,
                      "is dead: the references taken through it were given back, or what lent it "
                      "ended",
                      "GetPhysicalObject: the interface pointer (A:Body) is dead"},
        PlantedModule{"InterfaceEnteredTwice", QOV_PLANTED_ENTERED_TWICE,
                      "QOVFillDictionary: iDescription is QOVITPSLightSet, entered a second time; "
                      "the contract expects each interface entered once",
                      "QOVFillDictionary: iDescription is QOVITPSLightSet"},
        PlantedModule{"FlagOfTwo", QOV_PLANTED_FLAG_OF_TWO,
                      "QOVIKORSetVisuForDisplay::SetVisuForDisplay: iVisu is 2; the contract "
                      "expects 0 or 1, a flag",
                      "iVisu is 2"}),
    [](const ::testing::TestParamInfo<PlantedModule>& iInfo) { return iInfo.param.name; });

struct BadFile {
  std::string name;
  std::string text;
  std::string place;    // ":line:column:" or ": at <JSON path>:"
  std::string message;  // what is wrong
};

std::ostream& operator<<(std::ostream& oStream, const BadFile& iCase) {
  return oStream << iCase.name;
}

// A valid scenario around one representation with one set, for the cases to break.
std::string WithRep(const std::string& iRep, const std::string& iChanges = "[]") {
  return R"({"root": "P", "products": [{"name": "P", "representations": [{"name": "r.1", "of": "R"}]}],
 "representations": [)" +
         iRep + R"(], "changes": )" + iChanges + "}";
}

// Products P0 to P<n-1>, each instantiating the next; the last instantiates P0 when iClosed.
std::string Chain(int iProducts, bool iClosed) {
  std::string text = "{\"root\": \"P0\", \"products\": [";
  for (int i = 0; i < iProducts; ++i) {
    const int next = i + 1 < iProducts ? i + 1 : (iClosed ? 0 : -1);
    text += std::string(i == 0 ? "" : ", ") + "{\"name\": \"P" + std::to_string(i) + "\"";
    if (next >= 0)
      text += ", \"instances\": [{\"name\": \"p\", \"of\": \"P" + std::to_string(next) + "\"}]";
    text += "}";
  }
  return text + "]}";
}
// A valid scenario with a play: P holds an instance of Q and the representation R, whose set s
// holds the annotation a.
std::string WithPlay(const std::string& iSteps) {
  return R"({"root": "P", "products": [
  {"name": "P", "instances": [{"name": "q.1", "of": "Q"}], "representations": [{"name": "r.1", "of": "R"}]},
  {"name": "Q"}],
 "representations": [{"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a"}]}}]}],
 "play": [)" +
         iSteps + "]}";
}

std::string LongCycle(int iProducts) { return Chain(iProducts, true); }
std::string LongChain(int iProducts) { return Chain(iProducts, false); }

// The representation R with a set of one annotation, as the end of a scenario's top level.
const char kOneSet[] =
    R"("representations": [{"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a"}]}}]}]})";

// The chain of iProducts products, the last holding R: iProducts - 1 levels below the root.
std::string ChainToASet(int iProducts) {
  std::string text = Chain(iProducts, false);
  const std::string last = "{\"name\": \"P" + std::to_string(iProducts - 1) + "\"";
  text.insert(text.rfind(last) + last.size(),
              R"(, "representations": [{"name": "r.1", "of": "R"}])");
  text.pop_back();
  return text + ", " + kOneSet;
}

// iCount instances of the product iOf.
std::string Instances(const std::string& iOf, int iCount) {
  std::string list;
  for (int i = 0; i < iCount; ++i)
    list += (i == 0 ? "" : ", ") +
            ("{\"name\": \"" + iOf + std::to_string(i) + "\", \"of\": \"" + iOf + "\"}");
  return list;
}

// A root holding R, 999 instances of T (itself and 99 instances of the leaf L: 100 occurrences
// each) and iLeaves instances of L: 99,901 + iLeaves occurrences below the root.
std::string Wide(int iLeaves) {
  return R"({"root": "Top", "products": [{"name": "Top", "representations": [{"name": "r.1", "of": "R"}], "instances": [)" +
         Instances("T", 999) + (iLeaves > 0 ? ", " : "") + Instances("L", iLeaves) +
         R"(]}, {"name": "T", "instances": [)" + Instances("L", 99) + R"(]}, {"name": "L"}], )" +
         kOneSet;
}

class BadScenarioFile : public SceneRunner, public ::testing::WithParamInterface<BadFile> {
 protected:
  void SetUp() override {
    SceneRunner::SetUp();
    char dir[] = "/tmp/qovscene-files-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_Dir = dir;
    m_Path = m_Dir + "/" + GetParam().name + ".json";
    std::ofstream(m_Path, std::ios::binary) << GetParam().text;
  }
  void TearDown() override {
    unlink(m_Path.c_str());
    rmdir(m_Dir.c_str());
  }
  std::string m_Dir;
  std::string m_Path;
};

TEST_P(BadScenarioFile, StopsWithOneLineNamingThePlace) {
  const Outcome run = RunScene({m_Path});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, IsEmpty());
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 1u) << run.err;
  EXPECT_THAT(lines[0], StartsWith("qovscene: " + m_Path + GetParam().place));
  EXPECT_THAT(lines[0], HasSubstr(GetParam().message));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadScenarioFile,
    ::testing::Values(
        BadFile{"NotJson", "{\n  \"root\": \"P\",\n  \"products\": [ { \"name\": \"P\" ]\n}\n",
                ":3:31: not JSON: ", "unexpected ']'"},
        BadFile{"Empty", "", ":1:1: not JSON: ", "unexpected end of input"},
        BadFile{"TopLevelArray", "[]", ": at the top level: ", "expected an object, found array"},
        BadFile{"UnknownKey", R"({"root": "P", "products": [{"name": "P", "colour": "red"}]})",
                ": at /products/0/colour: ", "unknown key \"colour\""},
        BadFile{"WrongType", R"({"root": "P", "products": [{"name": "P", "way": 1}]})",
                ": at /products/0/way: ", "expected a string, found number"},
        BadFile{"WrongTypeOfFlag",
                WithRep(R"({"name": "R", "sets": [{"uuid": "s", "enable": "yes"}]})"),
                ": at /representations/0/sets/0/enable: ", "expected true or false"},
        BadFile{"MissingKey", R"({"products": [{"name": "P"}]})",
                ": at the top level: ", "missing key \"root\""},
        BadFile{"UndefinedRoot", R"({"root": "Q", "products": [{"name": "P"}]})",
                ": at /root: ", "no product named \"Q\""},
        BadFile{
            "UndefinedProduct",
            R"({"root": "P", "products": [{"name": "P", "instances": [{"name": "w", "of": "W"}]}]})",
            ": at /products/0/instances/0/of: ", "no product named \"W\""},
        BadFile{"UndefinedRepresentation", WithRep(R"({"name": "S"})"),
                ": at /products/0/representations/0/of: ", "no representation named \"R\""},
        BadFile{"UndefinedChangeTarget", WithRep(R"({"name": "R"})", R"([{"hide": "ghost"}])"),
                ": at /changes/0/hide: ", "no set or annotation with UUID \"ghost\""},
        BadFile{
            "AnnotationEnabled",
            WithRep(R"({"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a"}]}}]})",
                    R"([{"enable": "a"}])"),
            ": at /changes/0/enable: ", "is an annotation"},
        BadFile{
            "DuplicateUuid",
            WithRep(R"({"name": "R", "sets": [{"uuid": "s", "members": {"C": [{"uuid": "s"}]}}]})"),
            ": at /representations/0/sets/0/members/C/0/uuid: ",
            "duplicate UUID \"s\", first given at /representations/0/sets/0/uuid"},
        BadFile{
            "EmptyUuid",
            WithRep(R"({"name": "R", "sets": [{"uuid": "s", "members": {"B": [{"uuid": ""}]}}]})"),
            ": at /representations/0/sets/0/members/B/0/uuid: ", "empty UUID"},
        BadFile{
            "Cycle",
            R"({"root": "P", "products": [{"name": "P", "instances": [{"name": "q", "of": "Q"}]},
                    {"name": "Q", "instances": [{"name": "p", "of": "P"}]}]})",
            ": at /products/1/instances/0/of: ", "cycle in the product tree: P -> Q -> P"},
        BadFile{
            "ProductInstantiatesItself",
            R"({"root": "P", "products": [{"name": "P", "instances": [{"name": "p", "of": "P"}]}]})",
            ": at /products/0/instances/0/of: ", "cycle in the product tree: P -> P"},
        BadFile{"SetWithoutOneInstance",
                R"({"root": "P", "products": [{"name": "P", "representations": [
                    {"name": "r.1", "of": "R"}, {"name": "r.2", "of": "R"}]}],
                    "representations": [{"name": "R", "sets": [{"uuid": "s"}]}]})",
                ": at /representations/0/sets: ", "aggregate it 2 times"},
        BadFile{
            "UnknownOccurrence",
            WithRep(R"({"name": "R", "way": "occurrence", "sets": [{"uuid": "s", "at": "P/x"}]})"),
            ": at /representations/0/sets/0/at: ", "no occurrence \"P/x\""},
        BadFile{"ChangeWithTwoKeys", WithRep(R"({"name": "R"})", R"([{"hide": "a", "show": "b"}])"),
                ": at /changes/0: ", "exactly one key"},
        // Files that are not what they claim.
        BadFile{
            "NulInUuid",
            WithRep(
                R"({"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a\u0000b"}]}}]})"),
            ": at /representations/0/sets/0/members/A/0/uuid: ",
            "a control character (\\x00) in a UUID"},
        BadFile{"EscapeInName", R"({"root": "P", "products": [{"name": "P\u001b[2J"}]})",
                ": at /products/0/name: ", "a control character (\\x1B) in a name"},
        BadFile{"NewlineInChangedUuid", WithRep(R"({"name": "R"})", R"([{"hide": "a\nb"}])"),
                ": at /changes/0/hide: ", "a control character (\\x0A) in a UUID"},
        BadFile{"DuplicateKey", R"({"root": "P", "products": [{"name": "P", "name": "Q"}]})",
                ": at /products/0/name: ", "duplicate key \"name\""},
        BadFile{"NumberOutOfRange",
                R"({"root": "P", "products": [{"name": "P", "way": 1)" + std::string(400, '0') +
                    R"(e999}]})",
                ": at /products/0/way: ", "number out of range: 1" + std::string(39, '0') + "..."},
        BadFile{"DeepNesting", std::string(100000, '[') + std::string(100000, ']'),
                ": at /0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: ",
                "nested more than 32 levels deep"},
        BadFile{"LongCycle", LongCycle(1000), ": at /products/999/instances/0/of: ",
                "cycle in the product tree: P0 -> P1 -> P2 -> P3 -> ... -> P0 (1000 products)"},
        BadFile{"TooDeep", LongChain(66), ": at /products/64/instances/0/of: ",
                "the product tree below \"P0\" is more than 64 levels deep"},
        BadFile{"TooManyOccurrences", Wide(100), ": at /root: ",
                "the product tree below \"Top\" gives more than 100000 occurrences"},
        BadFile{
            "C1ControlInUuid",
            WithRep(
                R"({"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a\u0085b"}]}}]})"),
            ": at /representations/0/sets/0/members/A/0/uuid: ",
            "a control character (\\xC2\\x85) in a UUID"},
        // Invisible format characters, which would make a text display as another.
        BadFile{
            "RightToLeftOverrideInName",
            R"({"root": "P", "products": [{"name": "P\u202Egpj.exe"}]})",
            ": at /products/0/name: ", "an invisible format character (\\xE2\\x80\\xAE) in a name"},
        BadFile{"ZeroWidthSpaceInUuid",
                WithRep(R"({"name": "R", "sets": [{"uuid": "s\u200B", "members": {}}]})"),
                ": at /representations/0/sets/0/uuid: ",
                "an invisible format character (\\xE2\\x80\\x8B) in a UUID"},
        BadFile{
            "ByteOrderMarkInsideAName", R"({"root": "P", "products": [{"name": "P\uFEFF"}]})",
            ": at /products/0/name: ", "an invisible format character (\\xEF\\xBB\\xBF) in a name"},
        // Plays.
        BadFile{"StepOfNoKnownKind", WithPlay(R"({"capture": "A"}, {"restore": "A"})"),
                ": at /play/1/restore: ", "unknown key \"restore\""},
        BadFile{"StepWithTwoKinds", WithPlay(R"({"capture": "A", "apply": "A"})"),
                ": at /play/0: ", "a step has exactly one key"},
        BadFile{"ApplyNeverCaptured", WithPlay(R"({"capture": "A"}, {"apply": "B"})"),
                ": at /play/1/apply: ", "scene \"B\" was never captured before this step"},
        BadFile{"ApplyListNeverCaptured", WithPlay(R"({"capture": "A"}, {"apply": ["A", "B"]})"),
                ": at /play/1/apply/1: ", "scene \"B\" was never captured before this step"},
        BadFile{"ApplyOfNoScene", WithPlay(R"({"capture": "A"}, {"apply": []})"),
                ": at /play/1/apply: ", "an apply lists one scene at least"},
        BadFile{"ApplyListOfANumber", WithPlay(R"({"capture": "A"}, {"apply": ["A", 7]})"),
                ": at /play/1/apply/1: ", "expected a scene name, found number"},
        BadFile{"ApplyListOfAnEmptyName", WithPlay(R"({"capture": "A"}, {"apply": ["A", ""]})"),
                ": at /play/1/apply/1: ", "empty scene name"},
        BadFile{"DisplayBeforeItsCapture", WithPlay(R"({"display": "A"}, {"capture": "A"})"),
                ": at /play/0/display: ", "scene \"A\" was never captured before this step"},
        BadFile{"CapturedTwice", WithPlay(R"({"capture": "A"}, {"hide": "a"}, {"capture": "A"})"),
                ": at /play/2/capture: ",
                "scene \"A\" is captured a second time (first at /play/0/capture)"},
        BadFile{"ShowOnlyOfASet", WithPlay(R"({"show-only": ["a", "s"]})"),
                ": at /play/0/show-only/1: ",
                "UUID \"s\" is a set; show-only lists annotations (a set is shown or hidden with "
                "show or hide)"},
        BadFile{"ShowOnlyListsTwice", WithPlay(R"({"show-only": ["a", "a"]})"),
                ": at /play/0/show-only/1: ",
                "UUID \"a\" is listed a second time (first at /play/0/show-only/0)"},
        BadFile{"ShowOnlyOfNoObject", WithPlay(R"({"show-only": ["ghost"]})"),
                ": at /play/0/show-only/0: ", "no set or annotation with UUID \"ghost\""},
        BadFile{"ShowOnlyOfANumber", WithPlay(R"({"show-only": [7]})"),
                ": at /play/0/show-only/0: ", "expected a UUID, found number"},
        BadFile{"ShowOnlyOfOneUuid", WithPlay(R"({"show-only": "a"})"),
                ": at /play/0/show-only: ", "expected an array, found string"},
        BadFile{"EditOfNoObject", WithPlay(R"({"remove": "ghost"})"),
                ": at /play/0/remove: ", "no set or annotation with UUID \"ghost\""},
        BadFile{"EditOfARemovedObject", WithPlay(R"({"remove": "s"}, {"hide": "a"})"),
                ": at /play/1/hide: ", "the object with UUID \"a\" was removed at /play/0/remove"},
        BadFile{"AnnotationAddedToNoSet",
                WithPlay(R"({"add-annotation": {"set": "t", "list": "B", "uuid": "b"}})"),
                ": at /play/0/add-annotation/set: ", "no set or annotation with UUID \"t\""},
        BadFile{"InstanceOfNoProduct",
                WithPlay(R"({"add-instance": {"product": "X", "name": "x.1", "of": "Q"}})"),
                ": at /play/0/add-instance/product: ", "no product named \"X\""},
        BadFile{"RemovedInstanceNotThere",
                WithPlay(R"({"remove-instance": {"product": "P", "name": "q.2"}})"),
                ": at /play/0/remove-instance/name: ", "product \"P\" has no child named \"q.2\""},
        BadFile{"AddedUuidInUse",
                WithPlay(R"({"add-annotation": {"set": "s", "list": "B", "uuid": "a"}})"),
                ": at /play/0/add-annotation/uuid: ", "UUID \"a\" is already used"},
        BadFile{
            "AddedUuidRemoved",
            WithPlay(
                R"({"remove": "a"}, {"add-annotation": {"set": "s", "list": "C", "uuid": "a"}})"),
            ": at /play/1/add-annotation/uuid: ",
            "UUID \"a\" is already used (by an object removed at /play/0/remove)"},
        BadFile{"AddedSetMemberUuidInUse",
                WithPlay(R"({"remove": "s"}, {"add-set": {"representation": "R", "uuid": "t",
                             "members": {"D": [{"uuid": "a"}]}}})"),
                ": at /play/1/add-set/members/D/0/uuid: ", "UUID \"a\" is already used"},
        BadFile{"InstanceMakesACycle",
                WithPlay(R"({"add-instance": {"product": "Q", "name": "p.1", "of": "P"}})"),
                ": at /play/0/add-instance/of: ",
                "cycle in the product tree: \"Q\" would be below itself through \"P\""},
        BadFile{"ProductPlacedInItself",
                WithPlay(R"({"add-instance": {"product": "Q", "name": "q", "of": "Q"}})"),
                ": at /play/0/add-instance/of: ", "cycle in the product tree"},
        BadFile{"PlayWithChanges",
                R"({"root": "P", "products": [{"name": "P"}], "changes": [], "play": []})",
                ": at /changes: ", "gives its changes as steps of the play"}),
    [](const ::testing::TestParamInfo<BadFile>& iInfo) { return iInfo.param.name; });

// ---------------------------------------------------------------------------------------------
// A file of changes is read as a play
// ---------------------------------------------------------------------------------------------
// The document of a run with its steps' paths and report counts due left out: what a file of
// changes and the play it stands for must give alike.
nlohmann::json StepsAndResults(const Outcome& iRun) {
  nlohmann::json document = nlohmann::json::parse(iRun.out, nullptr, false);
  if (document.is_discarded()) return document;
  nlohmann::json kept = {{"status", iRun.status},
                         {"scenes", document["scenes"]},
                         {"reports", document["reports"].size()},
                         {"summary", document["summary"]}};
  for (nlohmann::json& step : document["steps"]) {
    step.erase("path");
    step["reports"].erase("expected");
    kept["steps"].push_back(step);
  }
  return kept;
}

// The occurrence-way example's changes, and the play they stand for written out; with a fault
// on the second overload the display asks for, which is the first object's under "B".
TEST_F(SceneRunner, FileOfChangesPlaysAsThePlayItStandsFor) {
  std::ifstream in(Example("occurrence-way.json"));
  nlohmann::json file = nlohmann::json::parse(in);
  nlohmann::json play = nlohmann::json::array({{{"capture", "A"}}});
  for (const nlohmann::json& change : file["changes"]) play.push_back(change);
  play.push_back({{"capture", "B"}});
  play.push_back({{"apply", {"A", "B"}}});
  file.erase("changes");
  file["play"] = play;
  const TextFile written(file.dump());
  for (const char* fault : {"", "--fault=QOVIUSMState::GetOverload@2"}) {
    SCOPED_TRACE(fault);
    std::vector<std::string> args = {"--json"};
    if (*fault != '\0') args.emplace_back(fault);
    std::vector<std::string> ofChanges = args;
    ofChanges.push_back(Example("occurrence-way.json"));
    args.push_back(written.Path());
    const Outcome changes = RunScene(ofChanges);
    const Outcome asPlay = RunScene(args);
    EXPECT_EQ(StepsAndResults(changes), StepsAndResults(asPlay)) << changes.out << asPlay.out;
    EXPECT_EQ(changes.status, *fault == '\0' ? 0 : 1) << changes.out;
  }
}

// An apply that lists scenes displays object by object, each object under every scene in
// turn; an apply and a display step display the whole product under one scene, then under the
// other. The display asks a scene for an object's overload once per query, and only there: a
// fault on its second call shows which query came second.
struct DisplayOrderCase {
  std::string name;
  std::string steps;
  std::size_t failedEntry;  // the step entry whose query failed
  std::string failedUuid;
  std::vector<std::string> paths;  // of the last two entries
};

std::ostream& operator<<(std::ostream& oStream, const DisplayOrderCase& iCase) {
  return oStream << iCase.name;
}

class DisplayOrder : public SceneRunner, public ::testing::WithParamInterface<DisplayOrderCase> {};

TEST_P(DisplayOrder, SecondQueryFallsWhereTheOrderPutsIt) {
  const TextFile file(WithPlay(GetParam().steps));
  const Outcome run = RunScene({"--json", "--fault=QOVIUSMState::GetOverload@2", file.Path()});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << run.out << run.err;
  const nlohmann::json& steps = document["steps"];
  ASSERT_EQ(steps.size(), 5u) << run.out;
  // Set s and annotation a under "A", then under "B": only one query differs from its due.
  std::vector<std::pair<std::size_t, std::string>> failed;
  for (std::size_t e = 3; e < 5; ++e)
    for (const nlohmann::json& row : steps[e]["objects"])
      if (row["shown"]["expected"] != row["shown"]["got"]) failed.emplace_back(e, row["uuid"]);
  EXPECT_THAT(failed, ::testing::ElementsAre(
                          std::make_pair(GetParam().failedEntry, GetParam().failedUuid)));
  EXPECT_EQ(steps[3]["step"], "apply");
  EXPECT_EQ(steps[4]["step"], "display");
  EXPECT_EQ(steps[4]["scene"], "B");
  EXPECT_EQ(steps[3]["path"], GetParam().paths[0]);
  EXPECT_EQ(steps[4]["path"], GetParam().paths[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Plays, DisplayOrder,
    ::testing::Values(
        DisplayOrderCase{"ApplyListingBothScenes",
                         R"({"capture": "A"}, {"capture": "B"}, {"apply": ["A", "B"]})",
                         4,
                         "s",
                         {"/play/2/apply/0", "/play/2/apply/1"}},
        DisplayOrderCase{"ApplyThenDisplay",
                         R"({"capture": "A"}, {"capture": "B"}, {"apply": "A"}, {"display": "B"})",
                         3,
                         "a",
                         {"/play/2/apply", "/play/3/display"}}),
    [](const ::testing::TestParamInfo<DisplayOrderCase>& iInfo) { return iInfo.param.name; });

// Files at the limits play: 64 levels below the root, and 100,000 occurrences below it.
struct LimitCase {
  std::string name;
  std::string text;
};

std::ostream& operator<<(std::ostream& oStream, const LimitCase& iCase) {
  return oStream << iCase.name;
}

class FileAtTheLimit : public SceneRunner, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(FileAtTheLimit, PlaysWithoutMismatch) {
  const TextFile scenario(GetParam().text);
  const Outcome run = RunScene({"--quiet", scenario.Path()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The one set is found, however deep or far it lies.
  EXPECT_EQ(run.out, Summary(1, 1, 1, 4, 0, 0) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Limits, FileAtTheLimit,
                         ::testing::Values(LimitCase{"DeepestTree", ChainToASet(65)},
                                           LimitCase{"LargestTree", Wide(99)}),
                         [](const ::testing::TestParamInfo<LimitCase>& iInfo) {
                           return iInfo.param.name;
                         });

// Inputs that are not a scenario file at all: refused at once, with what they are.
struct SpecialInput {
  std::string name;
  std::string message;  // the whole line after "qovscene: <path>: "
};

std::ostream& operator<<(std::ostream& oStream, const SpecialInput& iCase) {
  return oStream << iCase.name;
}

class NotAScenarioFile : public SceneRunner, public ::testing::WithParamInterface<SpecialInput> {
 protected:
  void SetUp() override {
    SceneRunner::SetUp();
    char dir[] = "/tmp/qovscene-special-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_Dir = dir;
    const std::string& name = GetParam().name;
    m_Path = m_Dir + "/input";
    if (name == "Directory") {
      ASSERT_EQ(mkdir(m_Path.c_str(), 0700), 0);
    } else if (name == "Fifo") {
      // Nobody ever writes to it: reading it would wait forever.
      ASSERT_EQ(mkfifo(m_Path.c_str(), 0600), 0);
    } else if (name == "DeviceOfZeros") {
      m_Path = "/dev/zero";
    } else if (name == "LargerThanTheLimit") {
      const int fd = open(m_Path.c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, (off_t{256} << 20) + 1), 0);  // sparse: no disk used
      close(fd);
    }
  }
  void TearDown() override {
    if (m_Path != "/dev/zero") {
      rmdir(m_Path.c_str());
      unlink(m_Path.c_str());
    }
    rmdir(m_Dir.c_str());
  }
  std::string m_Dir;
  std::string m_Path;
};

TEST_P(NotAScenarioFile, IsRefusedAtOnce) {
  const Outcome run = RunScene({m_Path});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err, "qovscene: " + m_Path + ": " + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NotAScenarioFile,
    ::testing::Values(
        SpecialInput{"Directory", "a directory, not a scenario file"},
        SpecialInput{"Fifo",
                     "not a regular file (a scenario is read from a regular file, or from "
                     "standard input with -)"},
        SpecialInput{"DeviceOfZeros",
                     "not a regular file (a scenario is read from a regular file, or from "
                     "standard input with -)"},
        SpecialInput{"LargerThanTheLimit", "larger than the limit of 256 MiB"}),
    [](const ::testing::TestParamInfo<SpecialInput>& iInfo) { return iInfo.param.name; });

TEST_F(SceneRunner, EndlessStandardInputStopsAtTheLimit) {
  const Outcome run = RunScene({"-"}, "/dev/zero");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qovscene: standard input: larger than the limit of 256 MiB\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define QOV_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOV_UNDER_ASAN 1
#endif
#endif

TEST_F(SceneRunner, ExhaustedMemoryEndsInOneLine) {
#ifdef QOV_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#endif
  const Outcome generated = RunScene({"--generate=300000"});
  ASSERT_EQ(generated.status, 0) << generated.err;
  const TextFile product(generated.out);
  // The product needs about a gigabyte; 100 MB of address space run out early.
  const Outcome run = RunProgram(
      "/bin/sh", {"-c", "ulimit -v 100000 && exec \"$0\" \"$1\"", ProgramPath(), product.Path()});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_THAT(run.err, ::testing::MatchesRegex("qovscene: out of memory while [a-z ]+\n"));
}

TEST_F(SceneRunner, AliasWithControlCharactersIsPrintedEscaped) {
  const TextFile scenario(WithRep(
      R"({"name": "R", "sets": [{"uuid": "s", "members": {"A": [{"uuid": "a", "alias": "\u001b[31mred\nline\u009b0m \u202Etxt\u200D"}]}}]})"));
  const Outcome tables = RunScene({scenario.Path()});
  const Outcome json = RunScene({"--json", scenario.Path()});
  EXPECT_EQ(tables.status, 0) << tables.out << tables.err;
  // A C1 control (here U+009B, which some terminals take for an escape) as its two bytes.
  // An invisible format character (U+202E, which turns the rest around) as its three; a
  // zero width joiner, which scripts need, as it is.
  EXPECT_THAT(tables.out,
              HasSubstr(" \\x1B[31mred\\x0Aline\\xC2\\x9B0m \\xE2\\x80\\xAEtxt\xE2\x80\x8D "));
  EXPECT_EQ(tables.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(tables.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(tables.out.find("\xe2\x80\xae"), std::string::npos);
  EXPECT_THAT(json.out,
              HasSubstr("\"alias\": \"\\u001b[31mred\\nline\\u009b0m \\u202etxt\xE2\x80\x8D\""));
}

TEST_F(SceneRunner, UnreadableFileStopsWithOneLine) {
  const Outcome run = RunScene({"/nonexistent/scenario.json"});
  EXPECT_EQ(run.status, 2);
  EXPECT_THAT(run.out, IsEmpty());
  EXPECT_EQ(run.err,
            "qovscene: /nonexistent/scenario.json: cannot read the file: No such file or "
            "directory\n");
}

}  // namespace
