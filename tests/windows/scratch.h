// Fixtures of the Windows test programs: a fresh folder per test and a product key that starts absent.
// They run against the machine's own registry and disks: use a scratch Wine prefix or a throw-away machine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "win32.h"

class ScratchTest : public ::testing::Test {
 protected:
  // A fresh folder under the temporary folder; the product key is deleted before and after each test.
  void SetUp() override;
  void TearDown() override;

  // The Windows path of relative (backslashes) under the test's folder; the folder itself for "".
  std::string at(const std::string& relative) const;

  // Creates the parent folders as needed and writes the bytes.
  void writeFile(const std::string& path, const std::string& bytes) const;
  void makeFolder(const std::string& path) const;
  bool exists(const std::string& path) const;

 private:
  std::string root_;
};

// Waits at most milliseconds for a thread to end while dispatching what arrives for this thread's windows,
// as the UI thread's message loop does during a run: a worker's updates of the bars and buttons are carried
// out by the thread that owns them. True when the thread ended.
bool WaitDispatching(HANDLE thread, DWORD milliseconds);

// True when the program runs under Wine rather than Windows (Wine's ntdll exports wine_get_version).
bool RunningUnderWine();
