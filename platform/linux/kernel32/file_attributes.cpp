// Win32 attribute bits, times and sizes of Linux directory entries, and GetFileAttributesA.
#include "file_attributes.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstring>
#include <vector>

#include "file_time.h"
#include "folder_access.h"
#include "system_calls.h"

namespace vq {
namespace {

constexpr unsigned StatMask = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID;

// The effective user and its groups, read once per thread (each read is a system call, and every entry listed
// needs them) and again in a child process after fork, where a process may change its user.
struct UserIdentity {
  uid_t user = static_cast<uid_t>(-1);
  std::vector<gid_t> groups;
  unsigned generation = 0;
};

std::atomic<unsigned> IdentityGeneration{1};

const UserIdentity& CurrentUser() {
  static std::once_flag watchingForks;
  std::call_once(watchingForks, [] { pthread_atfork(nullptr, nullptr, [] { IdentityGeneration++; }); });
  thread_local UserIdentity identity;
  if (identity.generation != IdentityGeneration.load()) {
    identity.generation = IdentityGeneration.load();
    identity.user = geteuid();
    identity.groups.assign(1, getegid());
    int count = getgroups(0, nullptr);
    if (count > 0) {
      std::vector<gid_t> more(static_cast<size_t>(count));
      count = getgroups(count, more.data());
      if (count > 0) identity.groups.insert(identity.groups.end(), more.begin(), more.begin() + count);
    }
  }
  return identity;
}

bool WritableByUserClass(const struct statx& info) {
  const UserIdentity& user = CurrentUser();
  if (info.stx_uid == user.user) return info.stx_mode & S_IWUSR;
  if (std::find(user.groups.begin(), user.groups.end(), info.stx_gid) != user.groups.end())
    return info.stx_mode & S_IWGRP;
  return info.stx_mode & S_IWOTH;
}

FILETIME FileTimeOf(const struct statx_timestamp& stamp) { return FileTimeFromUnix(stamp.tv_sec, stamp.tv_nsec); }

}  // namespace

bool StatEntry(int folder, const char* name, struct statx* info, int extraFlags) {
  return Sys.statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | extraFlags, StatMask, info) == 0;
}

uint64_t DeviceOf(const struct statx& info) {
  return (static_cast<uint64_t>(info.stx_dev_major) << 32) | info.stx_dev_minor;
}

uint64_t MountOf(const struct statx& info) {
  if (info.stx_mask & STATX_MNT_ID) return info.stx_mnt_id;
  return DeviceOf(info) | (1ULL << 63);
}

bool IsMountRoot(const struct statx& info) {
  return (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

DWORD AttributesOf(const struct statx& info, const char* name, bool mountPoint) {
  if (S_ISLNK(info.stx_mode) || mountPoint) return FILE_ATTRIBUTE_REPARSE_POINT;
  if (!S_ISDIR(info.stx_mode) && !S_ISREG(info.stx_mode)) return FILE_ATTRIBUTE_DEVICE;
  DWORD attributes = S_ISDIR(info.stx_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!WritableByUserClass(info)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (name[0] == '.' && strcmp(name, ".") != 0 && strcmp(name, "..") != 0) attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

DWORD AttributesInFolder(const struct statx& info, const char* name, uint64_t folderDevice) {
  const bool self = name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
  return AttributesOf(info, name, !self && (DeviceOf(info) != folderDevice || IsMountRoot(info)));
}

void FillFindData(const struct statx& info, DWORD attributes, WIN32_FIND_DATAA* findData) {
  findData->dwFileAttributes = attributes;
  findData->ftCreationTime = FileTimeOf((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
  findData->ftLastAccessTime = FileTimeOf(info.stx_atime);
  findData->ftLastWriteTime = FileTimeOf(info.stx_mtime);
  findData->nFileSizeHigh = static_cast<DWORD>(info.stx_size >> 32);
  findData->nFileSizeLow = static_cast<DWORD>(info.stx_size);
  findData->dwReserved0 = 0;
  findData->dwReserved1 = 0;
  findData->cAlternateFileName[0] = '\0';
}

}  // namespace vq

// A mount point is recognised by its device or the kernel's mark; a drive's own root is never one. An entry the
// thread's search listed that its name no longer reaches is not found.
DWORD GetFileAttributesA(LPCSTR path) {
  const std::optional<vq::CheckedEntry> entry = vq::LookUpEntry(path, vq::EntryAction::Examine);
  if (!entry) return INVALID_FILE_ATTRIBUTES;
  return vq::AttributesInFolder(entry->seen(), entry->name().c_str(), entry->folder()->device);
}
