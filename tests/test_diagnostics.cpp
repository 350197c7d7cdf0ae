// Diagnostics of the module frame: the failure report and where it goes, the two environment
// switches, and the alias of an object with its trace dump.
#include <climits>
#include <cstring>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVAlias.h"
#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Lets the tables state a field width as a number: Repeat('K', 32) is exactly what must survive of
// a longer kind.
std::string Repeat(char iChar, std::size_t iCount) { return std::string(iCount, iChar); }

// ---------------------------------------------------------------------------------------------
// The failure report's text
// ---------------------------------------------------------------------------------------------
struct ReportCase {
  std::string name;
  std::string kind;
  std::string message;
  std::string file;
  // Printed right-aligned in at least four places, so 7 becomes three blanks and a 7, while a
  // longer number pushes the text out instead of being cut.
  int line;
  // The whole report, trailing newline included; its size is also the length that the formatter
  // must return.
  std::string expected;
};

// GoogleTest prints a parameter through this operator when a test fails; it must stay in the
// namespace of ReportCase to be found.
std::ostream& operator<<(std::ostream& oStream, const ReportCase& iCase) {
  return oStream << iCase.name;
}

// Gives one row for each edge of the format. The text fields have a maximum width (kind 32,
// message 40, file 128) and the line number has a minimum width of 4, so long texts are cut but
// long numbers are not.
std::vector<ReportCase> ReportCases() {
  // The tail makes the input 39 characters long, 7 past the limit, and must not show up in the
  // expected text.
  const std::string longKind = Repeat('K', 32) + "-beyond";
  const std::string longMessage = Repeat('M', 40) + "-beyond";
  const std::string longFile = Repeat('f', 128) + "/beyond.cpp";
  // The kind "ON POINTER " ends in a blank of its own, which is why a blank stands before the
  // colon in those rows. An empty message leaves two blanks before "[File", one from each side of
  // the missing text.
  return {
      {"NullHandlerWithBlankPaddedLine", "ON POINTER ", "NULL handler", "src/a.cpp", 319,
       ">> ASSERTION FAILED ON POINTER : NULL handler [File: src/a.cpp: 319].<<\n"},
      {"FalseConditionWithEmptyMessage", "BOOL IS FALSE", "", "src/a.cpp", 7,
       ">> ASSERTION FAILED BOOL IS FALSE:  [File: src/a.cpp:   7].<<\n"},
      {"FourDigitLineFillsTheField", "BOOL IS FALSE", "", "b.cpp", 9999,
       ">> ASSERTION FAILED BOOL IS FALSE:  [File: b.cpp:9999].<<\n"},
      {"LineAbove9999IsWrittenInFull", "BOOL IS FALSE", "", "b.cpp", 123456,
       ">> ASSERTION FAILED BOOL IS FALSE:  [File: b.cpp:123456].<<\n"},
      {"PathOf128IsKeptWhole", "ON POINTER ", "", Repeat('p', 128), 12,
       ">> ASSERTION FAILED ON POINTER :  [File: " + Repeat('p', 128) + ":  12].<<\n"},
      {"PathLongerThan128KeepsItsFirst128", "ON POINTER ", "", longFile, 12,
       ">> ASSERTION FAILED ON POINTER :  [File: " + Repeat('f', 128) + ":  12].<<\n"},
      {"KindLongerThan32IsCut", longKind, "", "c.cpp", 1,
       ">> ASSERTION FAILED " + Repeat('K', 32) + ":  [File: c.cpp:   1].<<\n"},
      {"MessageLongerThan40IsCut", "ON POINTER ", longMessage, "c.cpp", 1,
       ">> ASSERTION FAILED ON POINTER : " + Repeat('M', 40) + " [File: c.cpp:   1].<<\n"},
      // Every field at its widest and the widest line number: 247 characters.
      {"LongestReportFits", longKind, longMessage, longFile, INT_MIN,
       ">> ASSERTION FAILED " + Repeat('K', 32) + ": " + Repeat('M', 40) +
           " [File: " + Repeat('f', 128) + ":-2147483648].<<\n"},
  };
}

// Joins the host set-up with a table row; TEST_P needs the fixture and the parameter interface in
// one class.
class FailureReportText : public HostTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(FailureReportText, IsFormattedIntoTheReportBuffer) {
  const ReportCase& c = GetParam();
  // The size is pinned because the widths in the table are chosen against it: the longest report
  // takes 247 characters plus the terminator, 248 of 288 bytes. Widening a field means checking
  // this sum again.
  ASSERT_EQ(Toolbox::kReportSize, 288);
  // The report buffer, then guard bytes that the formatting must leave alone.
  const std::size_t kGuard = 32;
  // The fill is a non-zero character on purpose. It makes a missing terminator detectable, and a
  // write past the report size changes one of the guard bytes.
  std::vector<char> buffer(Toolbox::kReportSize + kGuard, '#');

  const int length = Toolbox::FormatFailureReport(buffer.data(), c.kind.c_str(), c.message.c_str(),
                                                  c.file.c_str(), c.line);

  const char* text = buffer.data();
  // Has to come before the text is read as a C string. The search is bounded by the report size,
  // and the assertion ends the test when no terminator is found, since the reads below would
  // otherwise run through the guard and off the vector.
  ASSERT_NE(std::memchr(text, 0, Toolbox::kReportSize), nullptr) << "report not terminated";
  EXPECT_EQ(std::string(text), c.expected);
  // The returned length leaves out the terminator, as strlen does.
  EXPECT_EQ(length, static_cast<int>(c.expected.size()));
  EXPECT_LE(std::strlen(text), static_cast<std::size_t>(Toolbox::kReportSize - 1));
  EXPECT_EQ(std::string(buffer.begin() + Toolbox::kReportSize, buffer.end()), Repeat('#', kGuard));
  // Formatting is all this does: nothing reaches the log.
  EXPECT_EQ(qovsim::Reports::Size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureReportText, ::testing::ValuesIn(ReportCases()), NameOf());

// ---------------------------------------------------------------------------------------------
// Where a failure report goes
// ---------------------------------------------------------------------------------------------
using FailureReportSink = HostTest;

const char* const kSampleReport =
    ">> ASSERTION FAILED BOOL IS FALSE:  [File: some/place.cpp:  42].<<\n";

// The development stage is not set here, so the test relies on the fixture starting outside
// development. Standard output is captured to show that it stays empty.
TEST_F(FailureReportSink, OutsideDevelopmentGoesToTheErrorLogOnly) {
  const std::string out =
      CaptureStdout([] { Toolbox::ReportFailure("BOOL IS FALSE", "", "some/place.cpp", 42); });

  EXPECT_EQ(out, "");
  // An assertion, not an expectation: the first report is read by index just below and must exist.
  ASSERT_EQ(qovsim::Reports::Size(), 1u);
  const qovsim::Report& report = qovsim::Reports::All()[0];
  EXPECT_FALSE(report.abend);
  EXPECT_EQ(report.raw, kSampleReport);
}

// In development one failure shows up twice, on standard output and as a log entry marked abend.
// The call still returns under the simulated host, which is what lets the checks after it run.
TEST_F(FailureReportSink, InDevelopmentIsPrintedThenHandedToTheAbendLog) {
  qovsim::SetDevelopmentStage(1);

  const std::string out =
      CaptureStdout([] { Toolbox::ReportFailure("BOOL IS FALSE", "", "some/place.cpp", 42); });

  EXPECT_EQ(out, kSampleReport);
  ASSERT_EQ(qovsim::Reports::Size(), 1u);
  const qovsim::Report& report = qovsim::Reports::All()[0];
  EXPECT_TRUE(report.abend);
  EXPECT_EQ(report.raw, kSampleReport);
}

TEST_F(FailureReportSink, CheckInTheModuleNamesItsSourceFileAndLine) {
  QOVUnicodeString name("UUID-1");
  QOVUnicodeString empty;
  QOVBaseUnknown_var property;
  unsigned char found = 0;
  // A real overload, so that in the second call the empty name is the one bad argument.
  qovsim::Overload& overload = world->AddState("Scene.1").OverloadFor(world->AddRep("Rep.1"));

  // The name is good here, so the null overload alone causes the failure. The order of the two
  // calls fixes which report is first in the log.
  EXPECT_EQ(Toolbox::GetOverloadProperty(nullptr, name, property, found), E_UNEXPECTED);
  EXPECT_EQ(Toolbox::GetOverloadProperty(&overload, empty, property, found), E_UNEXPECTED);

  ASSERT_EQ(qovsim::Reports::Size(), 2u);
  const qovsim::Report& nullOverload = qovsim::Reports::All()[0];
  const qovsim::Report& emptyName = qovsim::Reports::All()[1];
  // The file and line of a report are compared below, so the raw text must have been parsed first;
  // it is printed if it was not.
  ASSERT_TRUE(nullOverload.parsed) << nullOverload.raw;
  ASSERT_TRUE(emptyName.parsed) << emptyName.raw;
  EXPECT_EQ(nullOverload.file, kToolboxFile);
  EXPECT_EQ(emptyName.file, kToolboxFile);
  // Two checks that follow each other in one operation: two lines close together, in order.
  EXPECT_GT(nullOverload.line, 0);
  // The null check stands above the name check in the toolbox source, so its line number must be
  // lower. Swapping the two checks there fails this test.
  EXPECT_LT(nullOverload.line, emptyName.line);
  EXPECT_LE(emptyName.line - nullOverload.line, 3);
  std::ostringstream expected;
  // The line number is taken from the report itself, so moving the checks within the source file
  // does not break the comparison. The width of 4 applies to the next item written, the number,
  // and mirrors the report format.
  expected << ">> ASSERTION FAILED ON POINTER :  [File: " << kToolboxFile << ":" << std::setw(4)
           << nullOverload.line << "].<<\n";
  EXPECT_EQ(nullOverload.raw, expected.str());
}

// ---------------------------------------------------------------------------------------------
// Switches
// ---------------------------------------------------------------------------------------------
struct SwitchCase {
  const char* name;
  const char* slide;   // QOV_KOR_DMU_SLIDE, null when unset
  const char* traces;  // QOV_KOR_DMU_SLIDE_TRACES, null when unset
  // Expected answer of QOVTPSLightCondDmuSlide for an object that is not null.
  int condDmuSlide;
  // Expected answer of QOVTPSUSMToolbox::CheckUSMTraces.
  unsigned char usmTraces;
};

std::ostream& operator<<(std::ostream& oStream, const SwitchCase& iCase) {
  return oStream << iCase.name;
}

// What counts is that the variable is set, not what it holds: the empty text and "0" switch on
// just as "1" does. The rows set at most one variable, and the answer for the other must stay 0,
// which shows that the switches do not affect each other.
const SwitchCase kSwitchCases[] = {
    {/*name=*/"BothUnset", /*slide=*/nullptr, /*traces=*/nullptr, /*condDmuSlide=*/0,
     /*usmTraces=*/0},
    {/*name=*/"SlideEmpty", /*slide=*/"", /*traces=*/nullptr, /*condDmuSlide=*/1, /*usmTraces=*/0},
    {/*name=*/"SlideZero", /*slide=*/"0", /*traces=*/nullptr, /*condDmuSlide=*/1, /*usmTraces=*/0},
    {/*name=*/"SlideOne", /*slide=*/"1", /*traces=*/nullptr, /*condDmuSlide=*/1, /*usmTraces=*/0},
    {/*name=*/"TracesEmpty", /*slide=*/nullptr, /*traces=*/"", /*condDmuSlide=*/0, /*usmTraces=*/1},
    {/*name=*/"TracesZero", /*slide=*/nullptr, /*traces=*/"0", /*condDmuSlide=*/0, /*usmTraces=*/1},
    {/*name=*/"TracesOne", /*slide=*/nullptr, /*traces=*/"1", /*condDmuSlide=*/0, /*usmTraces=*/1},
};

class Switches : public HostTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(Switches, AreOnWheneverTheVariableHasAValue) {
  const SwitchCase& c = GetParam();
  qovsim::ScopedEnv slide("QOV_KOR_DMU_SLIDE", c.slide);
  qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", c.traces);
  // A real object is needed: for a null one the slide answer is 0 whatever the variable says.
  qovsim::PlainNode& thing = world->AddThing("Thing.1");

  EXPECT_EQ(QOVTPSLightCondDmuSlide(thing.RootObject()), c.condDmuSlide);
  EXPECT_EQ(QOVTPSUSMToolbox::CheckUSMTraces(), c.usmTraces);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, Switches, ::testing::ValuesIn(kSwitchCases), NameOf());

using SwitchLookup = HostTest;

// Guards against keeping the first answer in a static variable. The switches go off, on and off
// again within one process, and the journal must show six lookups for the six calls.
TEST_F(SwitchLookup, ChangeBetweenTwoCallsTakesEffectAtTheNextCall) {
  qovsim::PlainNode& thing = world->AddThing("Thing.1");

  // Traces are asked before the slide in all three rounds; the journal lines expected at the end
  // follow that order.
  EXPECT_EQ(QOVTPSUSMToolbox::CheckUSMTraces(), 0);
  EXPECT_EQ(QOVTPSLightCondDmuSlide(thing.RootObject()), 0);
  {
    qovsim::ScopedEnv slide("QOV_KOR_DMU_SLIDE", "1");
    qovsim::ScopedEnv traces("QOV_KOR_DMU_SLIDE_TRACES", "1");
    EXPECT_EQ(QOVTPSUSMToolbox::CheckUSMTraces(), 1);
    EXPECT_EQ(QOVTPSLightCondDmuSlide(thing.RootObject()), 1);
  }
  // The variables set in the inner block are gone once its ScopedEnv objects are destroyed, so
  // both answers fall back to 0.
  EXPECT_EQ(QOVTPSUSMToolbox::CheckUSMTraces(), 0);
  EXPECT_EQ(QOVTPSLightCondDmuSlide(thing.RootObject()), 0);
  // Each answer came from a lookup of its own.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVGetEnv"}),
              ElementsAre("QOVGetEnv QOV_KOR_DMU_SLIDE_TRACES", "QOVGetEnv QOV_KOR_DMU_SLIDE",
                          "QOVGetEnv QOV_KOR_DMU_SLIDE_TRACES", "QOVGetEnv QOV_KOR_DMU_SLIDE",
                          "QOVGetEnv QOV_KOR_DMU_SLIDE_TRACES", "QOVGetEnv QOV_KOR_DMU_SLIDE"));
}

// The slide variable is set, so the 0 can come from the null object alone; the second call, on a
// real object, proves that the switch is on.
TEST_F(SwitchLookup, NullObjectIsNeverOnTheScene) {
  qovsim::ScopedEnv slide("QOV_KOR_DMU_SLIDE", "1");
  qovsim::PlainNode& thing = world->AddThing("Thing.1");

  EXPECT_EQ(QOVTPSLightCondDmuSlide(nullptr), 0);
  EXPECT_EQ(QOVTPSLightCondDmuSlide(thing.RootObject()), 1);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Alias of an object
// ---------------------------------------------------------------------------------------------
struct AliasCase {
  const char* name;
  void (*arrange)(qovsim::Node& ioObject);  // null: the handle given is empty
  HRESULT result;
  const char* report;  // the one expected report, null for none
  // "before" means that the call left the argument untouched. An empty alias is different: the
  // call fails, yet the argument has already been overwritten with the empty text.
  const char* alias;   // the alias argument afterwards
};

std::ostream& operator<<(std::ostream& oStream, const AliasCase& iCase) {
  return oStream << iCase.name;
}

const AliasCase kAliasCases[] = {
    {/*name=*/"EmptyHandle", /*arrange=*/nullptr, /*result=*/E_UNEXPECTED, /*report=*/kNullHandle,
     /*alias=*/"before"},
    {/*name=*/"ObjectWithoutAliasInterface",
     /*arrange=*/[](qovsim::Node& o) { o.Lack(IID_QOVIAlias); }, /*result=*/E_UNEXPECTED,
     /*report=*/kFalse, /*alias=*/"before"},
    {/*name=*/"EmptyAlias", /*arrange=*/[](qovsim::Node& o) { o.SetAlias(""); },
     /*result=*/E_UNEXPECTED, /*report=*/kFalse, /*alias=*/""},
    {/*name=*/"AliasQueryGivesNull",
     /*arrange=*/
     [](qovsim::Node& o) {
       // Makes the first query for QOVIAlias on this object give a null pointer. That is reported
       // as a null pointer, unlike an object that lacks the interface, which is reported as a
       // false condition.
       qovsim::FaultPlan::Add(
           {"QueryInterface", o.Label(), "QOVIAlias", 1, qovsim::Fault::NullOut});
     },
     /*result=*/E_UNEXPECTED, /*report=*/kNullPointer, /*alias=*/"before"},
    {/*name=*/"GoodAlias", /*arrange=*/[](qovsim::Node& o) { o.SetAlias("Bolt M6 #2"); },
     /*result=*/S_OK, /*report=*/nullptr, /*alias=*/"Bolt M6 #2"},
};

class ObjAlias : public HostTest, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(ObjAlias, GivesTheAliasOrReportsWhy) {
  const AliasCase& c = GetParam();
  qovsim::PlainNode& thing = world->AddThing("Thing.1");
  QOVBaseUnknown_var object;
  if (c.arrange != nullptr) {
    c.arrange(thing);
    // Taken after the arrangement; the handle adds the second reference that the count at the end
    // expects.
    object = thing.RootObject();
  }
  // A known starting text, so that an untouched argument can be told from one that was emptied.
  QOVUnicodeString alias("before");

  EXPECT_EQ(QOVTPSUSMToolbox::GetObjAlias(object, alias), c.result);

  EXPECT_STREQ(alias.ConvertToChar(), c.alias);
  if (c.report != nullptr) {
    EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  } else {
    EXPECT_THAT(ReportTexts(), IsEmpty());
  }
  // The alias interface was given back on every path: the world and the handle hold the object.
  if (c.arrange != nullptr) {
    // An alias interface that was not released would make this 3.
    EXPECT_EQ(qovsim::Ledger::RefCountOf(thing.RootObject()), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjAlias, ::testing::ValuesIn(kAliasCases), NameOf());

using DumpObjAlias = HostTest;

// The trace variable is not set here and the lines are written all the same, so a caller that
// wants them under the switch must test it before calling.
TEST_F(DumpObjAlias, WritesTheFiveLinesWhateverTheTraceSwitch) {
  qovsim::RepRef& rep = world->AddRep("Rep.1");
  const QOVBaseUnknown_var object = Root(rep);

  const auto [result, err] = CaptureResult([&] { return Toolbox::DumpObjAlias(object); });

  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(err,
            "QOVTPSUSMToolbox::DumpObjAlias Obj name = Rep.1\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = RepRef\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
            "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = RepRefImpl\n\n");
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// Builds the dump of a RepRef with the two texts that vary in the table. An empty argument leaves
// its line in place, ending right after the equals sign and blank.
std::string DumpLines(const std::string& iName, const std::string& iImplIsA) {
  return "QOVTPSUSMToolbox::DumpObjAlias Obj name = " + iName +
         "\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj type = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj IsA = RepRef\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl ClassName = QOVBaseUnknown\n"
         "QOVTPSUSMToolbox::DumpObjAlias Obj GetImpl IsA = " +
         iImplIsA + "\n\n";
}

// A text the dump cannot have is reported and written empty; the dump fails so that its
// caller reports too.
struct MissingText {
  const char* name;
  std::function<void(qovsim::RepRef&)> arrange;
  // In the order they are logged. A missing alias gives two false conditions here, where
  // GetObjAlias called directly logs one.
  std::vector<std::string> reports;
  std::string err;
};

const MissingText kMissingTexts[] = {
    {/*name=*/"NoAliasInterface",
     /*arrange=*/[](qovsim::RepRef& iRep) { iRep.Lack(IID_QOVIAlias); },
     /*reports=*/{kFalse, kFalse},
     /*err=*/DumpLines("", "RepRefImpl")},
    {/*name=*/"EmptyAlias",
     /*arrange=*/[](qovsim::RepRef& iRep) { iRep.SetAlias(""); },
     /*reports=*/{kFalse, kFalse},
     /*err=*/DumpLines("", "RepRefImpl")},
    {/*name=*/"NoImplementation",
     /*arrange=*/
     [](qovsim::RepRef&) {
       // The target must match the name given to AddRep in the test. With the first GetImpl answer
       // null, the IsA line of the implementation is empty while its ClassName line is still
       // written.
       qovsim::FaultPlan::Add({"QOVBaseUnknown::GetImpl", "Rep.1", "", 1, qovsim::Fault::NullOut});
     },
     /*reports=*/{kNullPointer},
     /*err=*/DumpLines("Rep.1", "")},
};

class DumpMissingText : public HostTest, public ::testing::WithParamInterface<MissingText> {};

TEST_P(DumpMissingText, IsReportedAndWrittenEmpty) {
  const MissingText& c = GetParam();
  qovsim::RepRef& rep = world->AddRep("Rep.1");
  c.arrange(rep);
  const QOVBaseUnknown_var object = Root(rep);

  const auto [result, err] = CaptureResult([&] { return Toolbox::DumpObjAlias(object); });

  // The failure is returned although the five lines were written: a missing text does not stop the
  // dump.
  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_EQ(err, c.err);
  EXPECT_THAT(ReportTexts(), ElementsAreArray(c.reports));
}

INSTANTIATE_TEST_SUITE_P(Cases, DumpMissingText, ::testing::ValuesIn(kMissingTexts), NameOf());

// Unlike a missing text, an empty handle stops the dump before its first line, with a single
// report.
TEST_F(DumpObjAlias, EmptyHandleIsReportedAndWritesNothing) {
  const auto [result, err] =
      CaptureResult([&] { return Toolbox::DumpObjAlias(QOVBaseUnknown_var()); });

  EXPECT_EQ(result, E_UNEXPECTED);
  EXPECT_EQ(err, "");
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullHandle));
}

}  // namespace
