// The cleaning walk's fixture for the Linux build's own cases: the walk's fixture of both builds (engine_fixture.h)
// on the sandbox's drive D: itself, with D:\Data registered and file times in seconds, and a variant whose progress
// bar runs a test's action at each step of the walk.
#pragma once

#include <ctime>
#include <set>
#include <string>

#include "support/engine_fixture.h"

class SandboxWalkTest : public EngineTest {
 protected:
  void SetUp() override;

  // A data file on D: with the given version and times.
  void dataFile(const std::string& relative, const char* version, time_t accessed, time_t modified,
                size_t size = 2048) const;
  // Every regular file and folder under a Linux folder, as paths relative to it (links listed, not followed).
  static std::set<std::string> treeOf(const std::string& linuxFolder);

  time_t longAgo = 0, recent = 0, earlyMay = 0;  // the times of LongAgo, Recent and EarlyMay in seconds
};

class WalkWithHookTest : public SandboxWalkTest {
 protected:
  void SetUp() override {
    SandboxWalkTest::SetUp();
    stepWithOnStep();
  }
};
