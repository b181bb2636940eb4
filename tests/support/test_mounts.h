// File systems mounted for a test (a fresh tmpfs, or a fresh ext4 image on a loop device), and the release of
// every mount the test made or caused, however the test ended.
#pragma once

#include <string>
#include <vector>

enum class FileSystem { Tmpfs, Ext4 };
const char* NameOf(FileSystem kind);

// Unmounts the file system mounted over `folder`, as umount(2) does: 0, or -1 with errno set. Programs that look
// into every mounted volume (trash-list, which other tests run meanwhile) keep one busy for a moment, so a busy
// one is tried again for a second; what this process itself still holds keeps it busy past that.
int Unmount(const std::string& folder);

class TestMounts {
 public:
  TestMounts() = default;
  TestMounts(const TestMounts&) = delete;
  TestMounts& operator=(const TestMounts&) = delete;
  ~TestMounts() { releaseAll(); }

  // Mounts a fresh, empty file system of `kind` over the folder `folder` (made when missing). An ext4 file system
  // is made in the image file `image` (made or overwritten) with a fixed directory hash seed, so that its folders
  // list their names in the same order each time, and attached through a loop device. Returns "" once mounted,
  // else why it cannot be.
  std::string mount(FileSystem kind, const std::string& folder, const std::string& image);
  // Takes note of a mount over `folder` that another process makes, so that it is released too.
  void adopt(const std::string& folder);
  // Unmounts what was noted, the latest first (a busy mount is detached lazily, as a last resort), and lets go
  // of the loop devices of the images.
  void releaseAll();

 private:
  std::vector<std::string> folders_;
  std::vector<std::string> images_;
};
