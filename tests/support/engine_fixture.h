// The walk's and the run's fixture in both builds: the test folder (portable_folder.h) with its folder Data
// registered, the example product's stamps, real bars, and the request being run (`job`): the rule "all files",
// 3 months and 10 days back from 31 May 2024, 12:00 local; and a progress bar that runs a test's action at each step.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "config/request.h"
#include "portable_folder.h"
#include "support/data_stamps.h"

class EngineTest : public PortableFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Registers the folders (Windows paths) in CurrentRequest, each ticked, as loading and the path list do.
  void registerFolders(const std::vector<std::string>& paths);
  // A data file of the test's folder stamped with the example identification and the version, with the times given.
  void dataFileAt(const std::string& relative, const char* version, const SYSTEMTIME& accessed,
                  const SYSTEMTIME& modified, size_t size = 2048) const;
  std::string statusText() const;
  // What the folder `relative` of the test's folder holds, as its Windows paths relative to it ("\" after a
  // folder's name); empty when it is missing.
  std::set<std::string> treeAt(const std::string& relative) const;
  bool existsAt(const std::string& relative) const;
  // From now on the progress bar is a window that runs OnStep at each PBM_STEPIT: before each entry of a folder
  // is handled, and once at the end of each folder.
  void stepWithOnStep();

  CleanRequest job;
  // File times of most cases, local: long before the cut-offs, the day before the reference, early in May.
  inline static const SYSTEMTIME LongAgo = LocalSystemTime(2024, 1, 15, 8, 0, 0);
  inline static const SYSTEMTIME Recent = LocalSystemTime(2024, 5, 30, 8, 0, 0);
  inline static const SYSTEMTIME EarlyMay = LocalSystemTime(2024, 5, 1, 8, 0, 0);

 private:
  HWND steppedProgressBar_ = nullptr;
};

// What the stepping progress bar runs on each step; cleared after each test.
extern std::function<void()> OnStep;
