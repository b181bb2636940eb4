// A fresh temporary folder per test, holding its own prefix, Trash home and drive D:.
#include "support/sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>

namespace fs = std::filesystem;

// Gives each test a temporary folder with its own prefix, data home and drive D:, and removes it
// afterwards. SetUp publishes the folders through environment variables, which the code under test
// and the commands started by RunCommand inherit. The helpers take Linux paths, so a Windows path
// on D: goes through onDriveD first.
void SandboxTest::SetUp() {
  std::string base = fs::temp_directory_path().string() + "/vqtest-XXXXXX";
  std::string buffer = base;
  ASSERT_NE(mkdtemp(buffer.data()), nullptr);
  root_ = buffer;
  fs::create_directories(root_ + "/prefix/dosdevices");
  fs::create_directories(root_ + "/data");
  fs::create_directories(root_ + "/d");
  fs::create_directory_symlink(root_ + "/d", root_ + "/prefix/dosdevices/d:");
  setenv("VQ_PREFIX", prefix().c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
}

void SandboxTest::TearDown() {
  // Empty when SetUp ended before the folder was made; there is nothing to remove then.
  if (root_.empty()) return;
  std::error_code ignored;
  // Make every folder writable again so that read-only fixtures can be removed.
  for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // Changed before the iterator moves on, so a closed folder can be entered next. Links are left
    // out because chmod follows them and would alter folders outside the sandbox.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  chmod(root_.c_str(), 0755);
  fs::remove_all(root_, ignored);
}

std::string SandboxTest::onDriveD(const std::string& windowsRelative) const {
  std::string path = root_ + "/d/" + windowsRelative;
  // Turns "T\a.dat" into "T/a.dat" below the folder that stands for D:.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

void SandboxTest::mapDrive(char letter, const std::string& linuxFolder) const {
  // The letter is used as given, and SetUp's own link is the lower-case "d:". A letter that is
  // already mapped makes this throw.
  fs::create_directory_symlink(linuxFolder, prefix() + "/dosdevices/" + letter + ":");
}

void SandboxTest::writeFile(const std::string& linuxPath, const std::string& bytes) const {
  fs::create_directories(fs::path(linuxPath).parent_path());
  std::ofstream out(linuxPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << linuxPath;
}

void SandboxTest::makeFolder(const std::string& linuxPath) const { fs::create_directories(linuxPath); }

std::string SandboxTest::readFile(const std::string& linuxPath) const {
  // A missing file reads as an empty string, just like an empty one; exists tells them apart.
  std::ifstream in(linuxPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool SandboxTest::exists(const std::string& linuxPath) const {
  struct stat st;
  // lstat looks at the link itself, so a link whose target is gone still exists.
  return lstat(linuxPath.c_str(), &st) == 0;
}

CommandResult RunCommand(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk;
  size_t n;
  while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), n);
  int status = pclose(pipe);
  // A shell ended by a signal has no exit status and gives -1, the same as a command that could
  // not be started.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::set<std::string> TrashedPathsUnder(const std::string& folder) {
  std::set<std::string> paths;
  std::istringstream lines(RunCommand("trash-list").output);
  // A line looks like "2024-05-01 10:20:30 /tmp/a": the date and time fill 19 characters, a space
  // follows, and the path starts at 20. Comparing with the slash included keeps "/tmp/ab" out when
  // the folder is "/tmp/a".
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 20 && line[4] == '-' && line[19] == ' ' && line.compare(20, folder.size() + 1, folder + "/") == 0)
      paths.insert(line.substr(20));
  return paths;
}
