// The scene runner given several files: each plays in a process of its own, one line per file
// in the order given and a total line, the worst status; a file that cannot start, crashes or
// hangs takes no other with it; the children's standard error file by file; the report folder
// and its index; the JSON document of the series; and a single file with a timeout.
//
// Each case runs in a folder of its own holding copies of the examples, so that the lines name
// short paths. Crashes, hangs and delays come from the tests' own module
// (tests/series/MisbehavingModule.cpp), given with --module: it is the real module but for a
// process that plays a file whose name begins with crash, hang or slow.
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/QOVSceneRun.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kModule = std::string("--module=") + QOV_TEST_MISBEHAVING_MODULE;
// A fault that makes review.json differ from what is due, and leaves two-level.json and the
// STEP model as they are.
const char kReviewFault[] = "--fault=QOVIPLMNavReference::ListChildEntities@0";
const char kTry[] = "\nTry 'qovscene --help'.\n";

std::vector<std::string> Lines(const std::string& iText) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = iText.find('\n', from)) != std::string::npos; from = end + 1)
    lines.push_back(iText.substr(from, end - from));
  if (from < iText.size()) lines.push_back(iText.substr(from));
  return lines;
}

// The lines with each time ("0.42 s" at a line's end) written T: times are never compared.
std::vector<std::string> Untimed(const std::string& iText) {
  static const std::regex kTime("[0-9]+\\.[0-9]{2} s$");
  std::vector<std::string> lines = Lines(iText);
  for (std::string& line : lines) line = std::regex_replace(line, kTime, "T");
  return lines;
}

// The same, as one text, its line ends kept.
std::string UntimedText(const std::string& iText) {
  const std::vector<std::string> lines = Untimed(iText);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i)
    text += lines[i] + (i + 1 < lines.size() || iText.back() == '\n' ? "\n" : "");
  return text;
}

// A word for the shell, quoted whole.
std::string Quoted(const std::string& iWord) {
  std::string quoted = "'";
  for (const char c : iWord) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

qovtest::Outcome Play(const std::vector<std::string>& iArgs) {
  std::string command;
  for (const std::string& arg : iArgs) command += (command.empty() ? "" : " ") + Quoted(arg);
  return qovtest::RunScene(command);
}

bool Exists(const std::string& iPath) { return access(iPath.c_str(), F_OK) == 0; }

// A test in a folder of its own that holds the files the cases play: the examples, the STEP
// model, a file that is not JSON, and the misbehaving module's copies of two-level.json.
class SeriesFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("QOV_TEST_QOVSCENE_PATH"), nullptr);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    m_Before = before;
    ASSERT_EQ(chdir(m_Folder.File("").c_str()), 0);
    const std::string examples = QOV_EXAMPLES_DIR;
    for (const char* name : {"two-level.json", "review.json", "occurrence-way.json"})
      Copy(examples + "/" + name, name);
    Copy(std::string(QOV_STEP_TEXTS_DIR) + "/part_ap242.stp", "part_ap242.stp");
    for (const char* name : {"crash.json", "hang.json", "slow.json"})
      Copy(examples + "/two-level.json", name);
    std::ofstream("bad.json") << "{\n";
  }
  void TearDown() override { EXPECT_EQ(chdir(m_Before.c_str()), 0); }

  static void Copy(const std::string& iFrom, const std::string& iTo) {
    std::ofstream(iTo, std::ios::binary) << qovtest::ReadText(iFrom);
  }

  qovtest::Folder m_Folder;
  std::string m_Before;
};

// ---------------------------------------------------------------------------------------------
// The lines, the total and the worst status
// ---------------------------------------------------------------------------------------------
struct SeriesCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;  // the whole of standard output, times written T
  std::string err;  // the whole of standard error
};

void PrintTo(const SeriesCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class SeveralFiles : public SeriesFolder, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeveralFiles, GiveOneLineEachInTheirOrderAndTheWorstStatus) {
  const qovtest::Outcome run = Play(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_EQ(UntimedText(run.out), GetParam().out) << run.out;
  EXPECT_EQ(run.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeveralFiles,
    ::testing::Values(
        SeriesCase{
            "Good",
            {"two-level.json", "review.json", "part_ap242.stp", "occurrence-way.json"},
            0,
            R"(file                 scenes  annotations  mismatches  failure reports  status  time
two-level.json            2            6           0                0  0       T
review.json               4            9           0               18  0       T
part_ap242.stp            3            6           0                0  0       T
occurrence-way.json       2            7           0                1  0       T
total: 4 files (4 with exit status 0, 0 with 1, 0 with 2), 11 scenes, 28 annotations, 0 mismatches, 19 failure reports, exit status 0, T
)",
            ""},
        // Every child is given the fault; only review.json differs.
        SeriesCase{"Mismatch",
                   {kReviewFault, "two-level.json", "review.json", "part_ap242.stp"},
                   1,
                   R"(file            scenes  annotations  mismatches  failure reports  status  time
two-level.json       2            6           0                2  0       T
review.json          4            9           2               22  1       T
part_ap242.stp       3            6           0                0  0       T
total: 3 files (2 with exit status 0, 1 with 1, 0 with 2), 9 scenes, 21 annotations, 2 mismatches, 24 failure reports, exit status 1, T
)",
                   ""},
        // Each file that cannot start gives its one line, in the order of the files.
        SeriesCase{"FilesThatCannotStart",
                   {kReviewFault, "missing.json", "review.json", "bad.json"},
                   2,
                   R"(file          scenes  annotations  mismatches  failure reports  status  time
missing.json       -            -           -                -  2       T
review.json        4            9           2               22  1       T
bad.json           -            -           -                -  2       T
total: 3 files (0 with exit status 0, 1 with 1, 2 with 2), 4 scenes, 9 annotations, 2 mismatches, 22 failure reports, exit status 2, T
)",
                   "qovscene: missing.json: cannot read the file: No such file or directory\n"
                   "qovscene: bad.json:2:1: not JSON: syntax error while parsing object key - "
                   "unexpected end of input; expected string literal\n"},
        SeriesCase{
            "Crash",
            {kModule, "crash.json", "two-level.json"},
            2,
            R"(file            scenes  annotations  mismatches  failure reports  status                time
crash.json           -            -           -                -  2, crashed (SIGSEGV)  T
two-level.json       2            6           0                0  0                     T
total: 2 files (1 with exit status 0, 0 with 1, 1 with 2), 2 scenes, 6 annotations, 0 mismatches, 0 failure reports, exit status 2, T
)",
            ""},
        SeriesCase{
            "Timeout",
            {kModule, "--timeout=3", "hang.json", "two-level.json"},
            2,
            R"(file            scenes  annotations  mismatches  failure reports  status                    time
hang.json            -            -           -                -  2, gave no answer in 3 s  T
two-level.json       2            6           0                0  0                         T
total: 2 files (1 with exit status 0, 0 with 1, 1 with 2), 2 scenes, 6 annotations, 0 mismatches, 0 failure reports, exit status 2, T
)",
            ""},
        // slow.json ends a second after review.json, which plays beside it.
        SeriesCase{"OrderGivenWhateverOrderTheyEnd",
                   {kModule, "--jobs=2", "slow.json", "review.json"},
                   0,
                   R"(file         scenes  annotations  mismatches  failure reports  status  time
slow.json         2            6           0                0  0       T
review.json       4            9           0               18  0       T
total: 2 files (2 with exit status 0, 0 with 1, 0 with 2), 6 scenes, 15 annotations, 0 mismatches, 18 failure reports, exit status 0, T
)",
                   ""},
        SeriesCase{
            "QuietGivesOnlyTheTotal",
            {"--quiet", "missing.json", "two-level.json"},
            2,
            R"(total: 2 files (1 with exit status 0, 0 with 1, 1 with 2), 2 scenes, 6 annotations, 0 mismatches, 0 failure reports, exit status 2, T
)",
            "qovscene: missing.json: cannot read the file: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<SeriesCase>& iInfo) { return iInfo.param.name; });

// Each child's standard error stays whole and comes in the order of the files, whichever ends
// first: the trace lines of two files, the first one slow, are those of each file played alone.
TEST_F(SeriesFolder, StandardErrorOfEachFileComesWholeInTheirOrder) {
  const qovtest::Outcome slow = Play({kModule, "--trace", "--quiet", "slow.json"});
  const qovtest::Outcome review = Play({kModule, "--trace", "--quiet", "review.json"});
  ASSERT_EQ(slow.status, 0);
  ASSERT_EQ(review.status, 0);
  ASSERT_THAT(slow.err, HasSubstr("QOVEUSMEnumeratorIteratorVorex::Init"));
  ASSERT_NE(slow.err, review.err);
  const qovtest::Outcome both =
      Play({kModule, "--trace", "--quiet", "--jobs=2", "slow.json", "review.json"});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(both.err, slow.err + review.err);
}

// Many more files than the runner may hold descriptors open: each child's pipes are closed once
// it has ended, or the later files could not start.
TEST_F(SeriesFolder, ManyFilesLeaveNoDescriptorOpenBehindThem) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit few = before;
  few.rlim_cur = 48;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<std::string> args{"--quiet", "--jobs=4"};
  for (int f = 0; f < 60; ++f) args.emplace_back(f % 2 == 0 ? "missing.json" : "two-level.json");
  const qovtest::Outcome run = Play(args);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(UntimedText(run.out),
            "total: 60 files (30 with exit status 0, 0 with 1, 30 with 2), 60 scenes, 180 "
            "annotations, 0 mismatches, 0 failure reports, exit status 2, T\n");
  std::string err;
  for (int f = 0; f < 30; ++f)
    err += "qovscene: missing.json: cannot read the file: No such file or directory\n";
  EXPECT_EQ(run.err, err);
}

// ---------------------------------------------------------------------------------------------
// Timeouts end the process group: the file's process and what it started
// ---------------------------------------------------------------------------------------------
// True when the process is gone or a zombie no one has reaped yet (it ran nothing more then).
bool Gone(pid_t iPid) {
  if (kill(iPid, 0) != 0) return errno == ESRCH;
  const std::string stat = qovtest::ReadText("/proc/" + std::to_string(iPid) + "/stat");
  const std::size_t state = stat.rfind(')');
  return state != std::string::npos && stat.compare(state, 4, ") Z ") == 0;
}

class Timeout : public SeriesFolder {
 protected:
  void SetUp() override {
    SeriesFolder::SetUp();
    m_PidFile = m_Folder.File("helper.pid");
    setenv("QOV_TEST_HANG_PID_FILE", m_PidFile.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QOV_TEST_HANG_PID_FILE");
    SeriesFolder::TearDown();
  }
  // The process the hanging file started is gone once the runner has ended (given a moment:
  // a process killed is not gone the instant the kill is sent, and the runner waits only for
  // the file's own process).
  void ExpectHelperGone() const {
    std::ifstream in(m_PidFile);
    pid_t helper = 0;
    ASSERT_TRUE(in >> helper) << "the hanging file started no helper";
    ASSERT_GT(helper, 0);
    for (int wait = 0; wait < 200 && !Gone(helper); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(Gone(helper)) << "process " << helper << " outlived the timeout";
    if (!Gone(helper)) kill(helper, SIGKILL);
  }
  std::string m_PidFile;
};

TEST_F(Timeout, OfOneOfSeveralFilesEndsAllItStarted) {
  const qovtest::Outcome run =
      Play({kModule, "--timeout=2", "--quiet", "hang.json", "two-level.json"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(Untimed(run.out),
            std::vector<std::string>{"total: 2 files (1 with exit status 0, 0 with 1, 1 with 2), "
                                     "2 scenes, 6 annotations, 0 mismatches, 0 failure reports, "
                                     "exit status 2, T"});
  ExpectHelperGone();
}

TEST_F(Timeout, OfASingleFileEndsAllItStartedWithOneLine) {
  const qovtest::Outcome run = Play({kModule, "--timeout=2", "hang.json"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "qovscene: hang.json: gave no answer in 2 s\n");
  ExpectHelperGone();
}

// A single file given a timeout plays in a child that keeps the runner's streams: what it
// writes is what the file gives played in the runner's own process.
struct OneFileCase {
  std::string name;
  std::vector<std::string> args;  // after --timeout
  int status;
  std::string err;  // the whole of standard error, when it differs from a play in-process
};

void PrintTo(const OneFileCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class OneFileWithATimeout : public SeriesFolder,
                            public ::testing::WithParamInterface<OneFileCase> {};

TEST_P(OneFileWithATimeout, PlaysInAChildOfItsOwn) {
  std::vector<std::string> args{"--timeout=60"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const qovtest::Outcome run = Play(args);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  if (GetParam().err.empty()) {
    const qovtest::Outcome inProcess = Play(GetParam().args);
    EXPECT_EQ(run.status, inProcess.status);
    EXPECT_EQ(run.out, inProcess.out);
    EXPECT_EQ(run.err, inProcess.err);
    EXPECT_NE(run.out, "");
  } else {
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, GetParam().err);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneFileWithATimeout,
    ::testing::Values(
        OneFileCase{"Tables", {"review.json"}, 0, ""},
        OneFileCase{"JsonWithAFault", {"--json", kReviewFault, "review.json"}, 1, ""},
        OneFileCase{"StepModelWithItsScenario",
                    {"--quiet", "--scenario-out=part.json", "part_ap242.stp"},
                    0,
                    ""},
        OneFileCase{
            "Crash", {kModule, "crash.json"}, 2, "qovscene: crash.json: crashed (SIGSEGV)\n"},
        OneFileCase{"CannotStart",
                    {"missing.json"},
                    2,
                    "qovscene: missing.json: cannot read the file: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<OneFileCase>& iInfo) { return iInfo.param.name; });

// ---------------------------------------------------------------------------------------------
// The report folder and its index
// ---------------------------------------------------------------------------------------------
std::string Decoded(const std::string& iLink) {
  std::string text;
  for (std::size_t i = 0; i < iLink.size(); ++i) {
    if (iLink[i] == '%' && i + 2 < iLink.size()) {
      text += static_cast<char>(std::stoi(iLink.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      text += iLink[i];
    }
  }
  return text;
}

// The cells of a line, split where two spaces or more stand between them.
std::vector<std::string> Cells(const std::string& iLine) {
  static const std::regex kGap(" {2,}");
  return {std::sregex_token_iterator(iLine.begin(), iLine.end(), kGap, -1),
          std::sregex_token_iterator()};
}

TEST_F(SeriesFolder, ReportFolderHoldsAReportPerFileAndAnIndexThatLinksThem) {
  ASSERT_EQ(mkdir("sub", 0777), 0);
  Copy("two-level.json", "sub/two-level.json");
  Copy("two-level.json", "a<b&c.json");
  const std::vector<std::string> files{"two-level.json", "a<b&c.json", "sub/two-level.json",
                                       "missing.json",   "crash.json", "review.json"};
  std::vector<std::string> args{kModule, "--report=out/reports"};
  args.insert(args.end(), files.begin(), files.end());
  const qovtest::Outcome run = Play(args);
  ASSERT_EQ(run.status, 2) << run.err;

  // A name taken by an earlier file gets " (2)"; files without a report have none.
  const std::vector<std::string> reports{
      "two-level.json.html", "a<b&c.json.html", "two-level.json (2).html", "", "",
      "review.json.html"};
  for (const std::string& report : reports)
    if (!report.empty()) {
      EXPECT_TRUE(Exists("out/reports/" + report)) << report;
    }
  EXPECT_FALSE(Exists("out/reports/missing.json.html"));
  EXPECT_FALSE(Exists("out/reports/crash.json.html"));

  const std::string index = qovtest::ReadText("out/reports/index.html");
  EXPECT_THAT(index, HasSubstr("<meta http-equiv=\"Content-Security-Policy\" "
                               "content=\"default-src 'none'; style-src 'unsafe-inline'\">"));
  EXPECT_THAT(index, Not(HasSubstr("<script")));
  EXPECT_THAT(index, Not(HasSubstr("src=")));
  EXPECT_THAT(index, Not(HasSubstr("a<b")));
  EXPECT_THAT(index, Not(HasSubstr("&amp;lt;")));

  // One row per file, in order, with the figures and status of its line.
  const std::vector<std::string> lines = Untimed(run.out);
  ASSERT_EQ(lines.size(), files.size() + 2) << run.out;
  static const std::regex kRow(
      "<tr class=\"file\" data-status=\"([0-2])\"><td class=\"name\">(.*?)</td>"
      "((?:<td class=\"figure\">[-0-9]+</td>){4})<td class=\"status\">([^<]*)</td>"
      "<td class=\"time\">[0-9]+\\.[0-9]{2} s</td></tr>");
  static const std::regex kLink("<a href=\"([^\"]*)\">([^<]*)</a>");
  static const std::regex kFigure("<td class=\"figure\">([-0-9]+)</td>");
  std::size_t row = 0;
  for (auto match = std::sregex_iterator(index.begin(), index.end(), kRow);
       match != std::sregex_iterator(); ++match, ++row) {
    ASSERT_LT(row, files.size());
    SCOPED_TRACE(files[row]);
    const std::vector<std::string> cells = Cells(lines[row + 1]);
    ASSERT_EQ(cells.size(), 7u) << lines[row + 1];
    const std::string name = (*match)[2];
    std::smatch link;
    if (reports[row].empty()) {
      EXPECT_FALSE(std::regex_search(name, link, kLink)) << name;
      EXPECT_THAT(name, HasSubstr(row == 3 ? "(no report: it could not start)"
                                           : "(no report: it crashed)"));
    } else {
      ASSERT_TRUE(std::regex_search(name, link, kLink)) << name;
      EXPECT_EQ(Decoded(link[1]), reports[row]);
      EXPECT_THAT(qovtest::ReadText("out/reports/" + Decoded(link[1])),
                  HasSubstr("<table id=\"matrix\">"));
    }
    // The name, escaped once.
    const std::string text = row == 1 ? "a&lt;b&amp;c.json" : files[row];
    EXPECT_EQ(link.empty() ? name.substr(0, name.find(" <span")) : link[2].str(), text);
    EXPECT_EQ(cells[0], files[row]);
    const std::string figures = (*match)[3];
    std::vector<std::string> given;
    for (auto f = std::sregex_iterator(figures.begin(), figures.end(), kFigure);
         f != std::sregex_iterator(); ++f)
      given.push_back((*f)[1]);
    EXPECT_EQ(given, std::vector<std::string>(cells.begin() + 1, cells.begin() + 5));
    EXPECT_EQ((*match)[4], cells[5]);
    EXPECT_EQ((*match)[1], cells[5].substr(0, 1));
  }
  EXPECT_EQ(row, files.size());
  EXPECT_THAT(index, HasSubstr("<p id=\"total\">" + Lines(run.out).back() + "</p>"));
}

// ---------------------------------------------------------------------------------------------
// The JSON document of a series
// ---------------------------------------------------------------------------------------------
TEST_F(SeriesFolder, JsonHoldsEachFilesOwnDocumentAndTheTotal) {
  const std::vector<std::string> options{kModule, kReviewFault};
  std::vector<std::string> args = options;
  for (const char* arg : {"--json", "--timeout=3", "two-level.json", "review.json", "crash.json",
                          "missing.json", "hang.json"})
    args.emplace_back(arg);
  const qovtest::Outcome run = Play(args);
  ASSERT_EQ(run.status, 2) << run.err;
  const json series = json::parse(run.out);
  EXPECT_EQ(series["format"], 6);
  const json& files = series["files"];
  ASSERT_EQ(files.size(), 5u);

  // Each good file's document is the one it gives played alone with the same options.
  std::size_t scenes = 0;
  std::size_t reports = 0;
  for (const std::size_t f : {0u, 1u}) {
    std::vector<std::string> alone = options;
    alone.emplace_back("--json");
    alone.push_back(files[f]["file"].get<std::string>());
    const qovtest::Outcome single = Play(alone);
    EXPECT_EQ(files[f]["document"], json::parse(single.out));
    EXPECT_EQ(files[f]["status"], single.status);
    EXPECT_EQ(files[f]["exitCode"], single.status);
    scenes += files[f]["document"]["scenes"].size();
    reports += files[f]["document"]["summary"]["failureReports"].get<std::size_t>();
  }
  const auto entry = [](const char* iFile, int iStatus, const json& iExit, const json& iSignal,
                        bool iTimedOut) {
    return json{{"file", iFile},     {"report", nullptr},  {"status", iStatus},
                {"exitCode", iExit}, {"signal", iSignal},  {"timedOut", iTimedOut},
                {"seconds", 0},      {"document", nullptr}};
  };
  const std::vector<json> expected{
      entry("two-level.json", 0, 0, nullptr, false), entry("review.json", 1, 1, nullptr, false),
      entry("crash.json", 2, nullptr, "SIGSEGV", false),
      entry("missing.json", 2, 2, nullptr, false), entry("hang.json", 2, nullptr, nullptr, true)};
  for (std::size_t f = 0; f < files.size(); ++f) {
    json given = files[f];
    EXPECT_TRUE(given["seconds"].is_number()) << given;
    given["seconds"] = 0;
    if (f < 2) given["document"] = nullptr;
    EXPECT_EQ(given, expected[f]);
  }

  const json& total = series["total"];
  EXPECT_TRUE(total["seconds"].is_number());
  EXPECT_EQ(total.size(), 8u) << total;
  EXPECT_EQ(total["files"], 5);
  EXPECT_EQ(total["filesByStatus"], (json{{"0", 1}, {"1", 1}, {"2", 3}}));
  EXPECT_EQ(total["scenes"], scenes);
  EXPECT_EQ(total["annotations"], 6 + 9);
  EXPECT_EQ(total["mismatches"], 2);
  EXPECT_EQ(total["failureReports"], reports);
  EXPECT_EQ(total["status"], 2);
}

// ---------------------------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------------------------
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;  // the whole of standard output
  std::string err;  // the whole of standard error
};

void PrintTo(const CommandCase& iCase, std::ostream* oOut) { *oOut << iCase.name; }

class SeriesCommandLine : public SeriesFolder, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SeriesCommandLine, RefusesWhatSeveralFilesCannotHave) {
  const qovtest::Outcome run = Play(GetParam().args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_EQ(run.out, GetParam().out);
  EXPECT_EQ(run.err, GetParam().err);
  EXPECT_FALSE(Exists("x.json"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, SeriesCommandLine,
    ::testing::Values(
        CommandCase{"StandardInput",
                    {"two-level.json", "-"},
                    2,
                    "",
                    std::string("qovscene: - (standard input) is read by one file alone, but 2 "
                                "files were given") +
                        kTry},
        CommandCase{"ScenarioOut",
                    {"--scenario-out=x.json", "part_ap242.stp", "part_ap242.stp"},
                    2,
                    "",
                    std::string("qovscene: --scenario-out writes the scenario of one STEP model, "
                                "but 2 files were given") +
                        kTry},
        CommandCase{"Generate",
                    {"--generate=10", "two-level.json", "review.json"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but a "
                                "scenario file was given: \"two-level.json\"") +
                        kTry},
        CommandCase{"GenerateWithATimeout",
                    {"--generate=10", "--timeout=5"},
                    2,
                    "",
                    std::string("qovscene: --generate writes a product and plays none, but "
                                "--timeout was given") +
                        kTry},
        CommandCase{"NoJob",
                    {"--jobs=0", "two-level.json", "review.json"},
                    2,
                    "",
                    std::string("qovscene: --jobs takes a number of processes from 1 to 1000, "
                                "not \"0\"") +
                        kTry},
        CommandCase{"NoTime",
                    {"--timeout=0", "two-level.json"},
                    2,
                    "",
                    std::string("qovscene: --timeout takes a number of seconds from 1 to "
                                "1000000, not \"0\"") +
                        kTry},
        CommandCase{"TimeInMinutes",
                    {"--timeout=5m", "two-level.json"},
                    2,
                    "",
                    std::string("qovscene: --timeout takes a number of seconds from 1 to "
                                "1000000, not \"5m\"") +
                        kTry},
        // A report folder that is a file is refused before any file plays.
        CommandCase{"ReportFolderThatIsAFile",
                    {"--report=two-level.json", "two-level.json", "review.json"},
                    2,
                    "",
                    "qovscene: two-level.json: exists and is not a directory\n"},
        // --jobs with one file changes nothing: it plays in the runner's process.
        CommandCase{"JobsWithOneFile",
                    {"--jobs=4", "--quiet", "two-level.json"},
                    0,
                    "summary: 2 representations enumerated, 2 sets, 6 annotations, 16 properties "
                    "captured, 0 mismatches, 0 failure reports\n",
                    ""}),
    [](const ::testing::TestParamInfo<CommandCase>& iInfo) { return iInfo.param.name; });

// ---------------------------------------------------------------------------------------------
// The line of progress on a terminal
// ---------------------------------------------------------------------------------------------
// On a terminal, standard error shows the files done and failing, rewritten in place, and
// erased before the children's own lines and at the end; standard output is left as it is.
TEST_F(SeriesFolder, ProgressLineOnATerminalIsRewrittenAndErased) {
  int lines[2];
  ASSERT_EQ(pipe(lines), 0);
  termios raw{};
  cfmakeraw(&raw);  // no translation of line ends: what the runner writes is read as it is
  winsize size{};
  size.ws_col = 120;
  size.ws_row = 24;
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, &raw, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(lines[1], STDOUT_FILENO);
    close(lines[0]);
    close(lines[1]);
    const char* program = std::getenv("QOV_TEST_QOVSCENE_PATH");
    execl(program, program, "--quiet", "missing.json", "two-level.json", "review.json",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(lines[1]);
  std::string err;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;  // EIO once the terminal's last writer has gone
    err.append(buffer, static_cast<std::size_t>(n));
  }
  close(terminal);
  const std::string out = qovtest::ReadText("/proc/self/fd/" + std::to_string(lines[0]));
  close(lines[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;

  EXPECT_EQ(Untimed(out),
            std::vector<std::string>{"total: 3 files (2 with exit status 0, 0 with 1, 1 with 2), "
                                     "6 scenes, 15 annotations, 0 mismatches, 18 failure "
                                     "reports, exit status 2, T"});
  // Without the line's draws and erasures, what is left is the children's standard error.
  static const std::regex kDraw("\r(qovscene: [0-3] of 3 files done, [0-3] failing)? *");
  EXPECT_EQ(std::regex_replace(err, kDraw, ""),
            "qovscene: missing.json: cannot read the file: No such file or directory\n");
  EXPECT_EQ(err.rfind("\rqovscene: 0 of 3 files done, 0 failing", 0), 0u) << err;
  EXPECT_THAT(err, HasSubstr("\rqovscene: 3 of 3 files done, 1 failing"));
  const std::string erased = "\r" + std::string(38, ' ') + "\r";
  EXPECT_EQ(err.substr(err.size() - erased.size()), erased) << err;
  EXPECT_THAT(err, HasSubstr(erased + "qovscene: missing.json: cannot read"));
}

}  // namespace
