// FindFirstFileA, FindNextFileA and FindClose: a folder's entries, "." and ".." first, as Win32 lists them.
#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "file_attributes.h"
#include "handle_table.h"
#include "path_map.h"

namespace {

// Linux names are at most NAME_MAX bytes, so every entry name fits cFileName with its terminator.
static_assert(NAME_MAX < MAX_PATH);

struct Search : vq::HandleObject {
  static constexpr vq::HandleKind Kind = vq::HandleKind::Search;
  Search() : vq::HandleObject(Kind) {}
  ~Search() override {
    if (folder) closedir(folder);
  }
  DIR* folder = nullptr;
  uint64_t device = 0;  // the folder's file system: an entry on another one is a mount point
  bool parentGiven = false;  // ".." comes right after "."
};

bool IsDots(const char* name) { return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')); }

// Fills `findData` for `name` in the search's folder; false when the entry cannot be looked at (it vanished
// since it was read, or may not be examined).
bool DescribeEntry(const Search& search, const char* name, WIN32_FIND_DATAA* findData) {
  struct statx info;
  if (!vq::StatEntry(dirfd(search.folder), name, &info)) return false;
  bool mountPoint = false;
  if (!IsDots(name)) {
    mountPoint = vq::DeviceOf(info) != search.device ||
                 ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT));
  }
  vq::FillFindData(info, vq::AttributesOf(info, name, mountPoint), findData);
  strcpy(findData->cFileName, name);
  return true;
}

// Splits "folder\*.*" (or "folder\*") into its folder; any other last component is not supported.
bool FolderOfPattern(const char* pattern, std::string* folder) {
  if (!pattern) return false;
  const char* end = pattern + strnlen(pattern, MAX_PATH);
  const char* last = end;
  while (last > pattern && last[-1] != '\\' && last[-1] != '/') --last;
  if (strcmp(last, "*.*") != 0 && strcmp(last, "*") != 0) return false;
  folder->assign(pattern, last);
  return true;
}

}  // namespace

// Only the patterns "folder\*.*" and "folder\*" (every entry) are supported; any other pattern fails with
// ERROR_INVALID_PARAMETER. A missing folder fails with ERROR_PATH_NOT_FOUND. Entries that vanish between
// reading the folder and looking at them, or that cannot be looked at, are left out. "." and ".." come
// first in every folder, a drive's root included.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData) {
  if (pattern && strnlen(pattern, MAX_PATH) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::string folderPath;
  if (!findData || !FolderOfPattern(pattern, &folderPath)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<Search>();
  const bool opened = vq::OnLinuxPath(folderPath.c_str(), [&](const std::string& linuxPath) {
    int fd = open(linuxPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    search->folder = fdopendir(fd);
    if (!search->folder) close(fd);
    return search->folder != nullptr;
  });
  if (!opened) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  struct statx info;
  if (!vq::StatEntry(dirfd(search->folder), "", &info, AT_EMPTY_PATH)) {
    vq::SetLastErrorFromErrno(errno);
    return INVALID_HANDLE_VALUE;
  }
  search->device = vq::DeviceOf(info);
  vq::FillFindData(info, vq::AttributesOf(info, ".", false), findData);
  strcpy(findData->cFileName, ".");
  return vq::AddHandle(std::move(search));
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData) {
  auto search = vq::LookUp<Search>(handle);
  if (!search) return FALSE;
  if (!findData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!search->parentGiven) {
    search->parentGiven = true;
    if (DescribeEntry(*search, "..", findData)) return TRUE;
  }
  for (;;) {
    errno = 0;
    dirent* entry = readdir(search->folder);
    if (!entry) {
      SetLastError(errno ? vq::ErrorFromErrno(errno) : ERROR_NO_MORE_FILES);
      return FALSE;
    }
    if (IsDots(entry->d_name)) continue;  // already given
    if (DescribeEntry(*search, entry->d_name, findData)) return TRUE;
  }
}

BOOL FindClose(HANDLE handle) { return vq::RemoveHandle(handle, vq::HandleKind::Search); }
