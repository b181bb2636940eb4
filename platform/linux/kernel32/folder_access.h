// Folders reached from a drive's root through real folders only, and the entry a Windows path names.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "last_error.h"
#include "name_index.h"
#include "path_syntax.h"

namespace vq {

// An open folder, reached from its drive's root (the prefix's drive link, the one link ever followed)
// through folders opened one at a time without following links, so that no link below the root is ever
// followed and a folder swapped for a link on the way leads nowhere.
struct Folder {
  int fd = -1;  // a directory descriptor; O_PATH when the folder may be passed through but not read
  std::shared_ptr<const void> descriptor;  // keeps `fd` open (shared with the thread's chain of folders)
  uint64_t device = 0, inode = 0, mount = 0;
  std::string prefix;     // the prefix folder whose drive link it was reached through
  std::string spelled;    // the drive and the lower-case components ("d:\data\work"): which Windows folder this is
  bool plainlySpelled = false;  // no component ends with a dot, so a path beginning with `spelled` names it
  bool readable = false;  // its names were read: every spelling finds the reachable name
  std::shared_ptr<const NameIndex> names;
  struct statx self;       // what the folder was when opened, where it was looked at then
  bool selfKnown = false;
};

// A folder's entry as the directory lists it.
struct DirectoryEntry {
  std::string name;
  unsigned char type;  // DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN
};
// A folder's entries, in directory order.
using EntryList = std::shared_ptr<const std::vector<DirectoryEntry>>;

// The entry a path names: its folder and its Linux name; "" names the folder itself (a drive's root).
struct NamedEntry {
  std::shared_ptr<const Folder> folder;
  std::string name;
};

// False with ERROR_INVALID_NAME when a component of `path` is one that Win32 refuses.
bool CheckComponents(const WindowsPath& path);

// Opens the folder that the first `count` components of `path` name, afresh from the drive's root, with
// its names (and, when `entries` is given, its entries in directory order, none when it cannot be read). It
// becomes the calling thread's current folder. Fails with ERROR_PATH_NOT_FOUND when the drive, a folder on the
// way or the folder itself is missing, is a link or is not a folder.
bool OpenFolder(const WindowsPath& path, size_t count, std::shared_ptr<const Folder>* folder,
                EntryList* entries = nullptr);

// The entry `windowsPath` names. Its folder is the thread's current folder (the one it last listed or
// reached) when the path lies in it, and is otherwise opened afresh. A last component that the folder's
// names do not hold fails with ERROR_FILE_NOT_FOUND, unless the folder could not be read: then the name is
// taken as spelled. `fromCurrent` tells whether the current folder was used.
bool FindNamedEntry(const char* windowsPath, NamedEntry* entry, bool afresh = false, bool* fromCurrent = nullptr);

// After a call on a folder failed with ERROR_PATH_NOT_FOUND: when `windowsPath` names a file (not a link), the
// error becomes ERROR_DIRECTORY, Windows' answer for a file where a folder is asked for.
void ReportFileAsFolder(const char* windowsPath);

// Forgets the calling thread's current folder and the folders it passed through.
void ForgetCurrentFolder();

// Runs `act(folder, name)` on the entry `windowsPath` names; `act` returns true on success and false with
// errno set. When the entry was taken from the current folder and is not found there (the folder changed
// since it was read), the path is looked up afresh and `act` runs once more. On failure the calling thread's
// last error is set and false returned.
template <typename Act>
bool OnNamedEntry(const char* windowsPath, Act act) {
  NamedEntry entry;
  bool fromCurrent = false;
  if (!FindNamedEntry(windowsPath, &entry, false, &fromCurrent)) return false;
  if (act(*entry.folder, entry.name)) return true;
  if (errno == ENOENT && fromCurrent) {
    if (!FindNamedEntry(windowsPath, &entry, true)) return false;
    if (act(*entry.folder, entry.name)) return true;
  }
  SetLastErrorFromErrno(errno);
  return false;
}

}  // namespace vq
