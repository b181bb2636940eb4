// Folders reached from a drive's root through real folders only, and the entry a Windows path names.
#include "folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <mutex>

#include "file_attributes.h"
#include "prefix.h"
#include "win_files.h"

namespace vq {
namespace {

thread_local std::shared_ptr<const Folder> CurrentFolder;

// The linux_dirent64 records that getdents64 fills in.
struct RawDirent {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Reads the names of the open folder `fd` from its start (and its entries, when asked) into `names`.
bool ReadNames(int fd, NameIndex* names, std::vector<DirectoryEntry>* entries) {
  // On the heap: static thread-local storage lives on each thread's stack, which may be small.
  static thread_local std::vector<uint64_t> space(64 * 1024 / sizeof(uint64_t));
  char* buffer = reinterpret_cast<char*>(space.data());
  for (;;) {
    const long count = syscall(SYS_getdents64, fd, buffer, space.size() * sizeof(uint64_t));
    if (count < 0) return false;
    if (count == 0) return true;
    for (long offset = 0; offset < count;) {
      const auto* record = reinterpret_cast<const RawDirent*>(buffer + offset);
      const std::string_view name(record->name);
      if (name != "." && name != "..") {
        names->Add(name);
        if (entries) entries->push_back(DirectoryEntry{std::string(name), record->type});
      }
      offset += record->length;
    }
  }
}

// The names of folders passed through, kept while the folder's change and modification times stay as they were.
// Only folders unchanged for a while are kept: a change within the file system's time granularity of the read
// would not show in those times.
struct KnownNames {
  statx_timestamp modified, changed;
  std::shared_ptr<const NameIndex> names;
};
std::mutex KnownNamesLock;
std::map<std::pair<uint64_t, uint64_t>, KnownNames> KnownNamesByFolder;  // by device and inode
size_t KnownNamesHeld = 0;  // the names of all the folders kept
// Kept names are for the folders on the way to the ones being worked in: a few, mostly small ones. What the
// kept names may take is bounded (about 2 MiB), so that a walk through many folders does not keep them all.
constexpr size_t KnownNamesLimit = 16384;
constexpr int64_t SettledSeconds = 2;

bool SameTime(const statx_timestamp& a, const statx_timestamp& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Fills the folder's identity and its names (read afresh when `entries` is asked for, else perhaps known from an
// earlier pass); an unreadable folder keeps no names.
bool Describe(Folder* folder, std::vector<DirectoryEntry>* entries) {
  struct statx info;
  const unsigned mask = STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_MTIME | STATX_CTIME;
  if (statx(folder->fd, "", AT_EMPTY_PATH, mask, &info) != 0) return false;
  folder->device = DeviceOf(info);
  folder->inode = info.stx_ino;
  folder->mount = MountOf(info);
  const std::pair<uint64_t, uint64_t> id{folder->device, folder->inode};
  if (!entries) {
    std::lock_guard<std::mutex> lock(KnownNamesLock);
    auto known = KnownNamesByFolder.find(id);
    if (known != KnownNamesByFolder.end() && SameTime(known->second.modified, info.stx_mtime) &&
        SameTime(known->second.changed, info.stx_ctime)) {
      folder->names = known->second.names;
      folder->readable = true;
      return true;
    }
  }
  auto names = std::make_shared<NameIndex>();
  folder->readable = ReadNames(folder->fd, names.get(), entries);
  folder->names = names;
  if (!folder->readable) {
    if (entries) entries->clear();
    return true;
  }
  const int64_t settled = time(nullptr) - SettledSeconds;
  if (info.stx_mtime.tv_sec < settled && info.stx_ctime.tv_sec < settled) {
    std::lock_guard<std::mutex> lock(KnownNamesLock);
    auto earlier = KnownNamesByFolder.find(id);
    if (earlier != KnownNamesByFolder.end()) {
      KnownNamesHeld -= earlier->second.names->Count();
      KnownNamesByFolder.erase(earlier);
    }
    if (KnownNamesHeld + names->Count() > KnownNamesLimit) {
      KnownNamesByFolder.clear();
      KnownNamesHeld = 0;
    }
    if (names->Count() <= KnownNamesLimit) {
      KnownNamesByFolder.emplace(id, KnownNames{info.stx_mtime, info.stx_ctime, names});
      KnownNamesHeld += names->Count();
    }
  }
  return true;
}

// Writes into `key` which Windows folder the first `count` components of `path` name: the prefix, the drive and
// the lower-case components.
void KeyOf(const WindowsPath& path, size_t count, std::string* key) {
  key->assign(PrefixFolder());
  *key += '|';
  *key += path.drive;
  *key += ':';
  for (size_t i = 0; i < count; i++) {
    *key += '\\';
    for (char c : path.parts[i]) *key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
}

// Opens the drive's root: the prefix's link for the letter; "z:" without a link is "/".
int OpenDriveRoot(char drive) {
  const std::string link = DriveFolder() + '/' + drive + ':';
  int fd = open(link.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && drive == 'z') fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

// Opens the folder `name` of the folder `parent`, never through a link: readable where the user may read
// it, else only to pass through.
int OpenChildFolder(int parent, const std::string& name) {
  int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return fd;
}

// The Linux name that `component` reaches in `folder`: the reachable name of its spelling, or the spelling
// itself where the names could not be read. Null when the folder holds no such name.
const std::string* LinuxNameIn(const Folder& folder, const std::string& component) {
  return folder.readable ? folder.names->Find(component) : &component;
}

}  // namespace

Folder::~Folder() {
  if (fd >= 0) close(fd);
}

bool CheckComponents(const WindowsPath& path) {
  for (const std::string& part : path.parts) {
    if (!IsComponentAllowed(part)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  return true;
}

bool OpenFolder(const WindowsPath& path, size_t count, std::shared_ptr<const Folder>* opened,
                std::vector<DirectoryEntry>* entries) {
  auto folder = std::make_shared<Folder>();
  folder->fd = OpenDriveRoot(path.drive);
  if (folder->fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  for (size_t i = 0;; i++) {
    if (!Describe(folder.get(), i == count ? entries : nullptr)) {
      SetLastErrorFromErrno(errno);
      return false;
    }
    if (i == count) break;
    const std::string* name = LinuxNameIn(*folder, path.parts[i]);
    const int fd = name ? OpenChildFolder(folder->fd, *name) : -1;
    if (fd < 0) {
      SetLastError(name && errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      return false;
    }
    folder = std::make_shared<Folder>();
    folder->fd = fd;
  }
  KeyOf(path, count, &folder->key);
  CurrentFolder = folder;
  *opened = std::move(folder);
  return true;
}

void ReportFileAsFolder(const char* windowsPath) {
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return;
  const DWORD attributes = GetFileAttributesA(windowsPath);
  const DWORD folderOrLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  SetLastError(attributes != INVALID_FILE_ATTRIBUTES && (attributes & folderOrLink) == 0 ? ERROR_DIRECTORY
                                                                                         : ERROR_PATH_NOT_FOUND);
}

bool FindNamedEntry(const char* windowsPath, NamedEntry* entry, bool afresh, bool* fromCurrent) {
  // Kept between calls: parsing a path and naming its folder then reuse what they allocated.
  thread_local WindowsPath path;
  thread_local std::string key;
  if (!ParseWindowsPath(windowsPath, &path) || !CheckComponents(path)) return false;
  if (fromCurrent) *fromCurrent = false;
  if (path.parts.empty()) {
    if (!OpenFolder(path, 0, &entry->folder)) return false;
    entry->name.clear();
    return true;
  }
  const size_t count = path.parts.size() - 1;
  std::shared_ptr<const Folder> folder = CurrentFolder;
  if (folder) KeyOf(path, count, &key);
  const bool current = !afresh && folder && folder->key == key;
  if (!current && !OpenFolder(path, count, &folder)) return false;
  const std::string* name = LinuxNameIn(*folder, path.parts.back());
  if (!name) {
    if (current) return FindNamedEntry(windowsPath, entry, true, fromCurrent);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  entry->name = *name;
  entry->folder = std::move(folder);
  if (fromCurrent) *fromCurrent = current;
  return true;
}

void ForgetCurrentFolder() { CurrentFolder.reset(); }

}  // namespace vq
