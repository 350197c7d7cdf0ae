// The scene record: the visibility code rule, the overload property that holds an annotation
// object's code (written in mode 0, looked up in mode 1), and the current scene state.
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTPSUSMToolbox.h"
#include "support/QOVTestSupport.h"
#include "support/QOVToolboxProbe.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Goes from the handle to the simulated node behind it, so a test can compare addresses. That
// proves the handle holds the very object expected, where a comparison of names would accept
// another object of the same name.
qovsim::Node* NodeIn(const QOVBaseUnknown_var& iHandle) {
  return qovsim::NodeOf(static_cast<QOVBaseUnknown*>(iHandle));
}

// The operations of the journal called on one object.
std::vector<std::string> CallsOn(const std::string& iTarget) {
  std::vector<std::string> calls;
  // The target must match exactly. A property's calls are journaled under its own name, such as
  // UUID-1, and the overload's under Scene.1:Rep.1, so asking for the overload's label leaves out
  // what was called on its properties.
  for (const qovsim::Call& call : qovsim::Journal::Calls())
    if (call.target == iTarget) calls.push_back(call.op + " " + call.args);
  return calls;
}

// ---------------------------------------------------------------------------------------------
// The visibility code rule
// ---------------------------------------------------------------------------------------------
struct RuleCase {
  // The two inputs come first, then the code expected for them. Both are raw bytes and not
  // booleans, which lets a row hold values such as 5 or 255.
  unsigned char enable;
  unsigned char show;
  QOVTPSUSMVisEnum code;
};

std::ostream& operator<<(std::ostream& oStream, const RuleCase& iCase) {
  // Without the casts an unsigned char would be streamed as a character, and the value 0 would put
  // a NUL byte in the failure text instead of a digit.
  return oStream << "enable " << int(iCase.enable) << " show " << int(iCase.show);
}

// Enable decides first: at 0 the code is Disabled whatever show holds. Otherwise show chooses
// between Shown and Hidden. Both are tested against zero and not against 1, hence the last rows: 5
// and 7 give Shown, 255 and 0 give Hidden.
const RuleCase kRuleCases[] = {
    {0, 1, QOVTPSUSMVisDisabled}, {0, 0, QOVTPSUSMVisDisabled}, {1, 1, QOVTPSUSMVisShown},
    {1, 0, QOVTPSUSMVisHidden},   {5, 7, QOVTPSUSMVisShown},    {255, 0, QOVTPSUSMVisHidden},
};

class VisStatusRule : public HostTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(VisStatusRule, GivesTheCodeOfTheEnableAndShowValues) {
  const RuleCase& c = GetParam();
  // Starts at a value that no row expects, so a call that returned S_OK without writing the code
  // would fail the comparison below.
  QOVTPSUSMVisEnum code = static_cast<QOVTPSUSMVisEnum>(99);

  EXPECT_EQ(Toolbox::ComputeLightObjUSMVisStatus(c.enable, c.show, code), S_OK);

  EXPECT_EQ(code, c.code);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, VisStatusRule, ::testing::ValuesIn(kRuleCases));

// ---------------------------------------------------------------------------------------------
// Overload property record
// ---------------------------------------------------------------------------------------------
// A representation with its overload in a scene state, and a thing a caller's handle may hold.
class OverloadRecord : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rep = &world->AddRep("Rep.1");
    overload = &world->AddState("Scene.1").OverloadFor(*rep);
    before = &world->AddThing("Before");
    // Has to stay last: the tests count journal entries and compare them line by line, so nothing
    // journaled while the world is being built may remain.
    qovsim::Journal::Clear();
  }

  qovsim::RepRef* rep = nullptr;
  qovsim::Overload* overload = nullptr;
  // Put into a caller's handle before a call, it shows afterwards whether the call replaced the
  // handle's content or left it alone.
  qovsim::PlainNode* before = nullptr;
};

// --- CreateOverloadProperty ------------------------------------------------------------------
struct RefusalCase {
  const char* name;
  bool nullOverload;
  const char* propertyName;
  // Kept as an int and cast at the call, so that a row can pass 0, the code that the function
  // refuses.
  int code;
  const char* report;
};

std::ostream& operator<<(std::ostream& oStream, const RefusalCase& iCase) {
  return oStream << iCase.name;
}

// Each row breaks one precondition and keeps the other two arguments valid, so the single report
// expected can only come from that check. A null overload is reported as a null pointer, an empty
// name or a zero code as a false condition.
const RefusalCase kRefusalCases[] = {
    {/*name=*/"NullOverload", /*nullOverload=*/true, /*propertyName=*/"UUID-1", /*code=*/2,
     /*report=*/kNullPointer},
    {/*name=*/"EmptyName", /*nullOverload=*/false, /*propertyName=*/"", /*code=*/2,
     /*report=*/kFalse},
    {/*name=*/"CodeNone", /*nullOverload=*/false, /*propertyName=*/"UUID-1", /*code=*/0,
     /*report=*/kFalse},
};

class CreateOverloadPropertyRefuses : public OverloadRecord,
                                      public ::testing::WithParamInterface<RefusalCase> {};

// The order matters because asking for a property in mode 0 creates it. If the name or the code
// were checked after that call, a refused write would still leave a property without a code in the
// overload.
TEST_P(CreateOverloadPropertyRefuses, BeforeAskingTheOverloadAnything) {
  const RefusalCase& c = GetParam();
  QOVUnicodeString name(c.propertyName);

  EXPECT_EQ(Toolbox::CreateOverloadProperty(c.nullOverload ? nullptr : overload, name,
                                            static_cast<QOVTPSUSMVisEnum>(c.code)),
            E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  // Counts the lookups on every object, while the next line covers all operations on this one
  // overload.
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMOverload::GetProperty"), 0u);
  EXPECT_THAT(CallsOn(overload->Label()), IsEmpty());
  EXPECT_EQ(overload->PropertyCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateOverloadPropertyRefuses, ::testing::ValuesIn(kRefusalCases),
                         NameOf());

class CreateOverloadPropertyWrites : public OverloadRecord,
                                     public ::testing::WithParamInterface<int> {};

TEST_P(CreateOverloadPropertyWrites, TheNameListThenTheCode) {
  const int code = GetParam();
  QOVUnicodeString name("UUID-1");

  EXPECT_EQ(Toolbox::CreateOverloadProperty(overload, name, static_cast<QOVTPSUSMVisEnum>(code)),
            S_OK);

  EXPECT_THAT(ReportTexts(), IsEmpty());
  const std::string setValue =
      "QOVUSMProperty::SetValue [UUID-1] code=" + std::to_string(code) + " n=1";
  // The matcher compares order as well as content: the property is obtained in mode 0, then its
  // name list is written, then its value. Both writes go to the property and carry a count of 1.
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty", "QOVUSMProperty::SetNameList",
                                      "QOVUSMProperty::SetValue"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-1 mode=0",
                          "QOVUSMProperty::SetNameList [UUID-1] names=UUID-1 n=1", setValue));
  qovsim::Property* property = overload->Find("UUID-1");
  ASSERT_NE(property, nullptr);
  // Stops the test here on a wrong size, since the next line reads an element. The list is indexed
  // from 1, so its only entry is names[1].
  ASSERT_EQ(property->names.Size(), 1);
  EXPECT_EQ(property->names[1], QOVUnicodeString("UUID-1"));
  EXPECT_EQ(property->namesNumber, 1);
  EXPECT_EQ(property->Code(), code);
  EXPECT_EQ(property->valueNumber, 1);
  // The module gave its reference back: only the overload holds the property.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(property), 1u);
}

// Codes above 3 are not refused.
INSTANTIATE_TEST_SUITE_P(Codes, CreateOverloadPropertyWrites, ::testing::Values(1, 2, 3, 7));

struct HostFailureCase {
  const char* name;
  const char* op;
  qovsim::Fault fault;
  const char* report;
  // This count and the next are of calls attempted, the failing one included: when SetNameList
  // fails it is counted once and SetValue not at all.
  std::size_t setNameLists;
  std::size_t setValues;
  // True only where SetValue fails. The name list written before it is not taken back, so the
  // property stays in the overload with a name and a failed value.
  bool nameListWritten;
};

std::ostream& operator<<(std::ostream& oStream, const HostFailureCase& iCase) {
  return oStream << iCase.name;
}

// The rows follow the order of the write: property, name list, value. A failure at one step keeps
// the later steps from being called, which the two counts show.
const HostFailureCase kHostFailureCases[] = {
    {/*name=*/"GetPropertyFails", /*op=*/"QOVUSMOverload::GetProperty",
     /*fault=*/qovsim::Fault::Fail, /*report=*/kFalse, /*setNameLists=*/0, /*setValues=*/0,
     /*nameListWritten=*/false},
    {/*name=*/"GetPropertyGivesNull", /*op=*/"QOVUSMOverload::GetProperty",
     /*fault=*/qovsim::Fault::NullOut, /*report=*/kNullPointer, /*setNameLists=*/0,
     /*setValues=*/0, /*nameListWritten=*/false},
    {/*name=*/"SetNameListFails", /*op=*/"QOVUSMProperty::SetNameList",
     /*fault=*/qovsim::Fault::Fail, /*report=*/kFalse, /*setNameLists=*/1, /*setValues=*/0,
     /*nameListWritten=*/false},
    {/*name=*/"SetValueFailsAfterTheNameList", /*op=*/"QOVUSMProperty::SetValue",
     /*fault=*/qovsim::Fault::Fail, /*report=*/kFalse, /*setNameLists=*/1, /*setValues=*/1,
     /*nameListWritten=*/true},
};

class CreateOverloadPropertyHostFailure : public OverloadRecord,
                                          public ::testing::WithParamInterface<HostFailureCase> {};

TEST_P(CreateOverloadPropertyHostFailure, IsReportedAndGivesBackTheProperty) {
  const HostFailureCase& c = GetParam();
  // The fields are operation, target, arguments, which matching call, and action. Target and
  // arguments are left empty, so the first call of the operation meets the fault whichever object
  // it is made on.
  qovsim::FaultPlan::Add({c.op, "", "", 1, c.fault});
  QOVUnicodeString name("UUID-1");

  EXPECT_EQ(Toolbox::CreateOverloadProperty(overload, name, QOVTPSUSMVisShown), E_UNEXPECTED);

  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMProperty::SetNameList"), c.setNameLists);
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMProperty::SetValue"), c.setValues);
  // Whether a property exists now depends on the step that failed. If there is one, its count must
  // be 1, the overload's own reference, so the failing paths release theirs too. If there is none,
  // the row must not have claimed a written name list.
  if (qovsim::Property* property = overload->Find("UUID-1")) {
    EXPECT_EQ(qovsim::Ledger::RefCountOf(property), 1u);
    if (c.nameListWritten) {
      ASSERT_EQ(property->names.Size(), 1);
      EXPECT_EQ(property->names[1], QOVUnicodeString("UUID-1"));
      EXPECT_EQ(property->namesNumber, 1);
    }
  } else {
    EXPECT_FALSE(c.nameListWritten);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateOverloadPropertyHostFailure,
                         ::testing::ValuesIn(kHostFailureCases), NameOf());

// --- GetOverloadProperty ---------------------------------------------------------------------
using GetOverloadProperty = OverloadRecord;

TEST_F(GetOverloadProperty, FindsAnExistingPropertyInMode1) {
  // Put stores the property without a journaled GetProperty, so the one line expected below
  // belongs to the lookup under test.
  qovsim::Property& stored = overload->Put("UUID-1", QOVTPSUSMVisHidden);
  QOVUnicodeString name("UUID-1");
  QOVBaseUnknown_var property;
  unsigned char found = 0;

  EXPECT_EQ(Toolbox::GetOverloadProperty(overload, name, property, found), S_OK);

  EXPECT_EQ(found, 1);
  EXPECT_EQ(NodeIn(property), &stored);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-1 mode=1"));
  // The overload's reference and the caller's handle; the module kept none.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(&stored), 2u);
}

// Absence is a normal answer: S_OK, no report, and found set to 0. Found starts at 1 and the
// handle starts filled, so the test can tell that the flag is written while the handle is not.
TEST_F(GetOverloadProperty, AbsentPropertyIsNotFoundAndCreatesNothing) {
  QOVUnicodeString name("UUID-1");
  QOVBaseUnknown_var property(before->RootObject());
  unsigned char found = 1;

  EXPECT_EQ(Toolbox::GetOverloadProperty(overload, name, property, found), S_OK);

  EXPECT_EQ(found, 0);
  EXPECT_EQ(NodeIn(property), before);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(overload->PropertyCount(), 0u);
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-1 mode=1"));
}

// Found follows the result of the host's call and not the pointer, so a caller must test the
// handle as well before using it. CreateOverloadProperty treats the same answer as an error and
// reports a null pointer.
TEST_F(GetOverloadProperty, SuccessWithNullPropertyGivesAnEmptyHandleFound) {
  overload->Put("UUID-1", QOVTPSUSMVisShown);
  qovsim::FaultPlan::Add({"QOVUSMOverload::GetProperty", "", "", 1, qovsim::Fault::NullOut});
  QOVUnicodeString name("UUID-1");
  QOVBaseUnknown_var property(before->RootObject());
  unsigned char found = 0;

  EXPECT_EQ(Toolbox::GetOverloadProperty(overload, name, property, found), S_OK);

  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(property.IsNull());
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The caller's old handle was given back.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(before->RootObject()), 1u);
}

struct LookupRefusalCase {
  const char* name;
  bool nullOverload;
  const char* propertyName;
  const char* report;
};

std::ostream& operator<<(std::ostream& oStream, const LookupRefusalCase& iCase) {
  return oStream << iCase.name;
}

const LookupRefusalCase kLookupRefusalCases[] = {
    {/*name=*/"NullOverload", /*nullOverload=*/true, /*propertyName=*/"UUID-1",
     /*report=*/kNullPointer},
    {/*name=*/"EmptyName", /*nullOverload=*/false, /*propertyName=*/"", /*report=*/kFalse},
};

class GetOverloadPropertyRefuses : public OverloadRecord,
                                   public ::testing::WithParamInterface<LookupRefusalCase> {};

TEST_P(GetOverloadPropertyRefuses, AndWritesNothing) {
  const LookupRefusalCase& c = GetParam();
  QOVUnicodeString name(c.propertyName);
  QOVBaseUnknown_var property(before->RootObject());
  // Neither outcome of a lookup writes 5, so a stray 0 or 1 would show. After a refusal the flag
  // says nothing; only the returned result does.
  unsigned char found = 5;

  EXPECT_EQ(
      Toolbox::GetOverloadProperty(c.nullOverload ? nullptr : overload, name, property, found),
      E_UNEXPECTED);

  EXPECT_THAT(ReportTexts(), ElementsAre(c.report));
  EXPECT_EQ(found, 5);
  EXPECT_EQ(NodeIn(property), before);
  EXPECT_THAT(CallsOn(overload->Label()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, GetOverloadPropertyRefuses,
                         ::testing::ValuesIn(kLookupRefusalCases), NameOf());

// Looks up UUID-1, which is absent, then writes UUID-2 and looks that up. The journal gives modes
// 1, 0, 1, and the final count of one property shows that the first lookup left nothing behind for
// UUID-1.
TEST_F(OverloadRecord, OnlyTheCaptureCreatesInMode0) {
  QOVUnicodeString first("UUID-1");
  QOVUnicodeString second("UUID-2");
  QOVBaseUnknown_var property;
  unsigned char found = 0;

  ASSERT_EQ(Toolbox::GetOverloadProperty(overload, first, property, found), S_OK);
  ASSERT_EQ(Toolbox::CreateOverloadProperty(overload, second, QOVTPSUSMVisDisabled), S_OK);
  ASSERT_EQ(Toolbox::GetOverloadProperty(overload, second, property, found), S_OK);

  EXPECT_EQ(found, 1);
  EXPECT_THAT(qovsim::Journal::Lines({"QOVUSMOverload::GetProperty"}),
              ElementsAre("QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-1 mode=1",
                          "QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-2 mode=0",
                          "QOVUSMOverload::GetProperty [Scene.1:Rep.1] UUID-2 mode=1"));
  EXPECT_EQ(overload->PropertyCount(), 1u);
  EXPECT_THAT(ReportTexts(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Current scene state
// ---------------------------------------------------------------------------------------------
class CurrentUSMState : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    before = &world->AddThing("Before");
  }
  qovsim::PlainNode* before = nullptr;
};

// With no state set in the world the call still succeeds: found goes from 1 to 0 and the handle
// keeps its old object, so a caller has to read found before the handle.
TEST_F(CurrentUSMState, NoCurrentStateIsNotFoundAndLeavesTheHandle) {
  QOVBaseUnknown_var state(before->RootObject());
  unsigned char found = 1;

  EXPECT_EQ(QOVTPSUSMToolbox::GetCurrentUSMState(state, found), S_OK);

  EXPECT_EQ(found, 0);
  EXPECT_EQ(NodeIn(state), before);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  EXPECT_EQ(qovsim::Journal::Count("QOVUSMMonitor::GetCurrentState"), 1u);
}

TEST_F(CurrentUSMState, GivesTheMonitorsStateWithoutReleasingIt) {
  qovsim::SceneState& scene = world->AddState("Scene.1");
  world->SetCurrentState(&scene);
  QOVBaseUnknown_var state;
  unsigned char found = 0;

  EXPECT_EQ(QOVTPSUSMToolbox::GetCurrentUSMState(state, found), S_OK);

  EXPECT_EQ(found, 1);
  EXPECT_EQ(NodeIn(state), &scene);
  EXPECT_THAT(ReportTexts(), IsEmpty());
  // The world's reference and the handle's own; the monitor's pointer was not given back.
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene.RootObject()), 2u);
  // Emptying the handle takes the count from 2 to 1, which shows that the second reference was the
  // handle's. Had the monitor's pointer been released as well, the count would have been 1 before
  // this line and the state would have lost the world's reference after it.
  state = nullptr;
  EXPECT_EQ(qovsim::Ledger::RefCountOf(scene.RootObject()), 1u);
}

// Unlike the property lookup, a null answer here is an error with a report. Found is already 1 and
// the old handle emptied by then, so a caller that reads found without checking the result would
// go on with an empty handle.
TEST_F(CurrentUSMState, SuccessWithNullStateIsReportedButFound) {
  qovsim::SceneState& scene = world->AddState("Scene.1");
  world->SetCurrentState(&scene);
  qovsim::FaultPlan::Add({"QOVUSMMonitor::GetCurrentState", "", "", 1, qovsim::Fault::NullOut});
  QOVBaseUnknown_var state(before->RootObject());
  unsigned char found = 0;

  EXPECT_EQ(QOVTPSUSMToolbox::GetCurrentUSMState(state, found), E_UNEXPECTED);

  EXPECT_EQ(qovsim::FaultPlan::Fired(), 1);
  EXPECT_EQ(found, 1);
  EXPECT_TRUE(state.IsNull());
  EXPECT_THAT(ReportTexts(), ElementsAre(kNullHandle));
}

}  // namespace
