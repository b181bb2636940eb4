// FindFirstFileA, FindNextFileA and FindClose: a folder's entries, "." and ".." first, as Win32 lists them.
#include <dirent.h>
#include <limits.h>

#include <cstring>
#include <string>

#include "file_attributes.h"
#include "file_time.h"
#include "folder_access.h"
#include "handle_table.h"

namespace {

// Linux names are at most NAME_MAX bytes, so every entry name fits cFileName with its terminator.
static_assert(NAME_MAX < MAX_PATH);

// The times of an entry that cannot be looked at: 1 January 9999, which no age rule counts as old.
constexpr uint64_t NeverOldTime = 0x24c73b8d58f98000ULL;

struct Search : vq::HandleObject {
  static constexpr vq::HandleKind Kind = vq::HandleKind::Search;
  Search() : vq::HandleObject(Kind) {}
  std::shared_ptr<vq::Folder> folder;  // its names are those of the folder when the search started
  size_t next = 0;
  bool parentGiven = false;  // ".." comes right after "."
  std::string shownName;     // room for a name shown otherwise than it is
};

// What the search tells of an entry that cannot be looked at (it may not be examined): its type from the
// folder, no size, and times that never count as old, so that no rule deletes it and it keeps its folder
// from counting as empty.
void DescribeUnseenEntry(unsigned char type, WIN32_FIND_DATAA* findData) {
  memset(findData, 0, sizeof *findData);
  findData->dwFileAttributes = type == DT_DIR   ? FILE_ATTRIBUTE_DIRECTORY
                               : type == DT_LNK ? FILE_ATTRIBUTE_REPARSE_POINT
                               : type == DT_REG || type == DT_UNKNOWN ? FILE_ATTRIBUTE_ARCHIVE
                                                                    : FILE_ATTRIBUTE_DEVICE;
  findData->ftCreationTime = findData->ftLastAccessTime = findData->ftLastWriteTime =
      vq::FileTimeFromValue(NeverOldTime);
}

// Fills `findData` for the entry `name` of the search's folder, shown as `shownName`, and gives what it saw to
// `seen`; false when the entry has vanished since the folder was read.
bool DescribeEntry(const Search& search, const char* name, unsigned char type, const char* shownName,
                   WIN32_FIND_DATAA* findData, vq::EntryIdentity* seen = nullptr) {
  struct statx info;
  if (vq::StatEntry(search.folder->fd, name, &info)) {
    vq::FillFindData(info, vq::AttributesInFolder(info, name, search.folder->device), findData);
    if (seen) *seen = vq::IdentityOf(info);
  } else if (errno == ENOENT) {
    return false;
  } else {
    DescribeUnseenEntry(type, findData);
  }
  strcpy(findData->cFileName, shownName);
  return true;
}

}  // namespace

// Only the patterns "folder\*.*" and "folder\*" (every entry) are supported; any other pattern fails with
// ERROR_INVALID_PARAMETER. A missing folder, or one reached through a link or a mount, fails with
// ERROR_PATH_NOT_FOUND; a file in the folder's place with ERROR_DIRECTORY.
// The folder's names are read whole when the search starts, and the folder is held for the thread (see
// OpenSearchedFolder): what the search describes of each entry is what later calls on that name check. An entry
// that vanishes before it is looked at is left out, and one that may not be looked at is given with the type its
// folder records and times that never count as old. A name that no Windows path reaches is shown with "?" marks
// (see FolderListing::Shown). "." and ".." come first in every folder, a drive's root included.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA findData) {
  vq::WindowsPath path;
  if (!vq::ParseWindowsPath(pattern, &path)) return INVALID_HANDLE_VALUE;
  if (!findData || path.parts.empty() || (path.parts.back() != "*.*" && path.parts.back() != "*")) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  path.parts.pop_back();
  if (!vq::CheckComponents(path)) return INVALID_HANDLE_VALUE;
  auto search = std::make_shared<Search>();
  if (!vq::OpenSearchedFolder(path, &search->folder)) {
    const std::string folder(pattern);
    const size_t separator = folder.find_last_of("\\/");
    if (separator != std::string::npos) vq::ReportFileAsFolder(folder.substr(0, separator).c_str());
    return INVALID_HANDLE_VALUE;
  }
  // "." is the folder as it was when the search opened it.
  const vq::Folder& folder = *search->folder;
  vq::FillFindData(folder.opened, vq::AttributesInFolder(folder.opened, ".", folder.device), findData);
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
    if (DescribeEntry(*search, "..", DT_DIR, "..", findData)) return TRUE;
  }
  vq::FolderListing& listing = *search->folder->listing;
  while (search->next < listing.Count()) {
    const size_t position = search->next++;
    vq::EntryIdentity seen;
    if (DescribeEntry(*search, listing.NameAt(position), listing.TypeAt(position),
                      listing.Shown(position, &search->shownName), findData, &seen)) {
      listing.Describe(position, seen);
      return TRUE;
    }
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return FALSE;
}

BOOL FindClose(HANDLE handle) { return vq::RemoveHandle(handle, vq::HandleKind::Search); }
