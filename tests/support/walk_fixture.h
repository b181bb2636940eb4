// The cleaning walk's fixture: rule "not modified, 3 months" at a fixed reference time on the sandbox's drive D:,
// with real bars, and a variant whose progress bar runs a test's action at each step of the walk.
#pragma once

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/request.h"
#include "support/sandbox.h"

class WalkTest : public SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers folders in CurrentRequest, as loading does.
  void registerFolders(const std::vector<std::string>& paths);
  // A data file on D: with the given version and times.
  void dataFile(const std::string& relative, const char* version, time_t accessed, time_t modified,
                size_t size = 2048) const;
  std::string statusText() const;
  // Every regular file and folder under a Linux folder, as paths relative to it (links listed, not followed).
  static std::set<std::string> treeOf(const std::string& linuxFolder);

  CleanRequest job;
  time_t longAgo = 0, recent = 0, earlyMay = 0;  // file times in the test's zone
};

// What the stepping progress bar runs on each PBM_STEPIT: before each entry of a folder is handled, and once
// at the end of each folder.
extern std::function<void()> OnStep;

class WalkWithHookTest : public WalkTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  HWND realProgressBar = nullptr;
};
