#include "QOVTestSupport.h"

void HostTest::SetUp() {
  mark = qovsim::Ledger::Mark();
  violations = qovsim::Violations::Mark();
  qovsim::Journal::SetEnabled(true);
  qovsim::Journal::Clear();
  qovsim::FaultPlan::Clear();
  qovsim::Reports::Clear();
  // Held in optionals so that the overrides last from SetUp until TearDown resets them.
  m_Slide.emplace("QOV_KOR_DMU_SLIDE", nullptr);
  m_Traces.emplace("QOV_KOR_DMU_SLIDE_TRACES", nullptr);
  qovsim::SetDevelopmentStage(0);
  world = std::make_unique<qovsim::World>();
}

void HostTest::TearDown() {
  // The test's last call has ended: what it was given to free must be freed by now.
  qovsim::Buffers::EndOfCall();
  world.reset();
  qovsim::FaultPlan::Clear();
  qovsim::SetDevelopmentStage(0);
  m_Traces.reset();
  m_Slide.reset();
  EXPECT_TRUE(qovsim::Ledger::BalancedSince(mark)) << qovsim::Ledger::TableSince(mark);
  EXPECT_TRUE(qovsim::Violations::NoneSince(violations))
      << qovsim::Violations::TextSince(violations);
}

std::vector<std::string> ReportTexts() {
  std::vector<std::string> texts;
  for (const qovsim::Report& report : qovsim::Reports::All())
    texts.push_back(report.parsed ? report.kind + "/" + report.message : report.raw);
  return texts;
}

namespace {
// Stop comes after iCall has returned, so the text covers the whole call.
std::string Capture(int iFd, const std::function<void()>& iCall) {
  qovsim::StreamCapture capture(iFd);
  iCall();
  return capture.Stop();
}
}  // namespace

std::string CaptureStderr(const std::function<void()>& iCall) { return Capture(2, iCall); }
std::string CaptureStdout(const std::function<void()>& iCall) { return Capture(1, iCall); }
