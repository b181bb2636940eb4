// A fresh temporary folder per test, holding its own prefix, Trash home and drive D:.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

// Layout under root():
//   prefix/               $VQ_PREFIX (hive file, dosdevices/)
//   prefix/dosdevices/d:  -> root()/d
//   data/                 $XDG_DATA_HOME (the home Trash lives in data/Trash)
//   d/                    the Linux folder behind D:
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::string& root() const { return root_; }
  std::string prefix() const { return root_ + "/prefix"; }
  // The Linux path behind a path on drive D: ("Data\\Work" -> root()/d/Data/Work).
  std::string onDriveD(const std::string& windowsRelative) const;
  // Links the drive `letter` (lower case) to the Linux folder `linuxFolder`, the one way to attach a folder.
  void mapDrive(char letter, const std::string& linuxFolder) const;

  // Creates the parent folders as needed and writes the bytes.
  void writeFile(const std::string& linuxPath, const std::string& bytes) const;
  void makeFolder(const std::string& linuxPath) const;
  // The file's bytes; empty when it cannot be read.
  std::string readFile(const std::string& linuxPath) const;
  bool exists(const std::string& linuxPath) const;

 private:
  std::string root_;
};

// Runs a shell command with the sandbox's environment; returns its exit status and output.
struct CommandResult {
  int status;
  std::string output;
};
CommandResult RunCommand(const std::string& command);

// The paths trash-list shows below the folder `folder`, each after its deletion date and time: trash-list shows
// every mounted volume's Trash, other tests' among them.
std::set<std::string> TrashedPathsUnder(const std::string& folder);
