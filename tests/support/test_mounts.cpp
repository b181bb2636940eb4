// File systems mounted for a test, and their release however the test ended.
#include "support/test_mounts.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "support/sandbox.h"

const char* NameOf(FileSystem kind) { return kind == FileSystem::Tmpfs ? "tmpfs" : "ext4"; }

int Unmount(const std::string& folder) {
  for (int tries = 100;; tries--) {
    if (umount(folder.c_str()) == 0) return 0;
    if (errno != EBUSY || tries == 0) return -1;
    usleep(10000);
  }
}

std::string TestMounts::mount(FileSystem kind, const std::string& folder, const std::string& image) {
  std::filesystem::create_directories(folder);
  if (kind == FileSystem::Tmpfs) {
    if (::mount("vqtest", folder.c_str(), "tmpfs", 0, "size=16m") != 0)
      return std::string("cannot mount a tmpfs: ") + strerror(errno);
    folders_.push_back(folder);
    return "";
  }
  images_.push_back(image);
  const CommandResult made = RunCommand("truncate -s 16M '" + image + "' && mkfs.ext4 -q -F -E " +
                                        "hash_seed=7c1e4d2a-5b38-4f6e-9a0d-2e8b6c4f1a39 '" + image + "'");
  if (made.status != 0) return "cannot make an ext4 image: " + made.output;
  const CommandResult mounted = RunCommand("mount -o loop '" + image + "' '" + folder + "'");
  if (mounted.status != 0) return "cannot mount an ext4 image on a loop device: " + mounted.output;
  folders_.push_back(folder);
  return "";
}

void TestMounts::adopt(const std::string& folder) { folders_.push_back(folder); }

void TestMounts::releaseAll() {
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    if (umount(folder->c_str()) != 0 && errno != EINVAL && errno != ENOENT) umount2(folder->c_str(), MNT_DETACH);
  }
  folders_.clear();
  // A loop device mounted with "-o loop" goes with its mount; one left behind (still busy when detached lazily,
  // or attached by a mount that failed half-way) is let go here.
  for (const std::string& image : images_) {
    std::istringstream devices(RunCommand("losetup -j '" + image + "'").output);
    for (std::string line; std::getline(devices, line);) {
      const size_t colon = line.find(':');
      if (line.rfind("/dev/", 0) == 0 && colon != std::string::npos) RunCommand("losetup -d " + line.substr(0, colon));
    }
  }
  images_.clear();
}
