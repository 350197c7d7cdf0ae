// The fixture every test of the stand-in host and of the module starts from: a fresh world, an
// empty journal, fault plan and report list, the module's switches unset, development stage 0;
// at the end, the world is destroyed, the reference ledger must balance and no contract
// violation may have been recorded since the start (a test that provokes some takes them out
// with qovsim::Violations::TakeSince(violations)).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QOVSim.h"
#include "QOVSimWorld.h"
#include "QOVTestVocabulary.h"

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Destroys the world, clears the fault plan, then checks that every object made since the
  // start of the test is gone, that no release went below zero and that no call broke the
  // contract.
  void TearDown() override;

  // The world the test builds its scenario in; it lives until TearDown.
  std::unique_ptr<qovsim::World> world;
  // The ledger's mark taken before the world was built.
  qovsim::Ledger::Checkpoint mark = 0;
  // The violations recorded before the test began.
  qovsim::Violations::Checkpoint violations = 0;

 private:
  std::optional<qovsim::ScopedEnv> m_Slide;
  std::optional<qovsim::ScopedEnv> m_Traces;
};

// The reports the log sinks received since SetUp, as "KIND/MESSAGE" (for instance
// "ON POINTER /NULL handler" or "BOOL IS FALSE/"); a text that is no failure report is given
// raw.
std::vector<std::string> ReportTexts();

// What the call wrote to standard error, or standard output, while it ran.
std::string CaptureStderr(const std::function<void()>& iCall);
std::string CaptureStdout(const std::function<void()>& iCall);

// Releases every entry of a pointer list that the host filled, each entry being an Interface.
template <class Interface>
void ReleaseEntries(QOVRawCollPV& ioList) {
  for (int i = 1; i <= ioList.Size(); ++i)
    if (ioList[i] != nullptr) static_cast<Interface*>(ioList[i])->Release();
}
