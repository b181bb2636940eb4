// Folders reached from a drive's root through real folders only, and the entry a Windows path names.
#include "folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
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

// Reads the names of the open folder `fd` from where it stands (its start, when just opened), giving each but
// "." and ".." to `take(name, type)`.
template <typename Take>
bool ForEachName(int fd, Take take) {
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
      if (name != "." && name != "..") take(name, record->type);
      offset += record->length;
    }
  }
}

// Reads the names of the open folder `fd` from its start (and its entries, when asked) into `names`.
bool ReadNames(int fd, NameIndex* names, std::vector<DirectoryEntry>* entries) {
  return ForEachName(fd, [&](std::string_view name, unsigned char type) {
    names->Add(name);
    if (entries) entries->push_back(DirectoryEntry{std::string(name), type});
  });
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

// The identity and times of the open folder `fd`.
bool StatFolder(int fd, struct statx* info) {
  const unsigned mask = STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_MTIME | STATX_CTIME;
  return statx(fd, "", AT_EMPTY_PATH, mask, info) == 0;
}

std::pair<uint64_t, uint64_t> IdentityOf(const struct statx& info) { return {DeviceOf(info), info.stx_ino}; }

// True when the folder `info` describes has been unchanged for long enough that a later change shows in its times.
bool IsSettled(const struct statx& info) {
  const int64_t settled = time(nullptr) - SettledSeconds;
  return info.stx_mtime.tv_sec < settled && info.stx_ctime.tv_sec < settled;
}

// The kept names of the folder `info` describes, when its times are those they were read at; else null.
std::shared_ptr<const NameIndex> KnownNamesOf(const struct statx& info) {
  std::lock_guard<std::mutex> lock(KnownNamesLock);
  auto known = KnownNamesByFolder.find(IdentityOf(info));
  if (known != KnownNamesByFolder.end() && SameTime(known->second.modified, info.stx_mtime) &&
      SameTime(known->second.changed, info.stx_ctime))
    return known->second.names;
  return nullptr;
}

// Keeps `names`, read from the folder `info` describes (taken before the read), when the folder has settled.
void KeepNames(const struct statx& info, const std::shared_ptr<const NameIndex>& names) {
  if (!IsSettled(info)) return;
  const auto id = IdentityOf(info);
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

// Fills the folder's identity and its names (read afresh when `entries` is asked for, else perhaps known from an
// earlier pass); an unreadable folder keeps no names.
bool Describe(Folder* folder, std::vector<DirectoryEntry>* entries) {
  struct statx info;
  if (!StatFolder(folder->fd, &info)) return false;
  folder->device = DeviceOf(info);
  folder->inode = info.stx_ino;
  folder->mount = MountOf(info);
  if (!entries) {
    if (auto known = KnownNamesOf(info)) {
      folder->names = std::move(known);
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
  KeepNames(info, names);
  return true;
}

enum class Reach { Found, Missing, Failed };

// Finds in the open folder `fd`, passed through on the way to another, the Linux name that `component` reaches,
// into `name`: from its kept names, or from its names read whole (and kept) when it has settled, or, when it
// changed lately, by looking through its names for that one component alone (nothing is kept of a folder that
// may still change). A folder that cannot be read gives the component as spelled. Failed (errno set) when the
// folder cannot be looked at.
Reach ReachIn(int fd, const std::string& component, std::string* name) {
  struct statx info;
  if (!StatFolder(fd, &info)) return Reach::Failed;
  std::shared_ptr<const NameIndex> names = KnownNamesOf(info);
  if (!names && IsSettled(info)) {
    auto read = std::make_shared<NameIndex>();
    if (ReadNames(fd, read.get(), nullptr)) {
      KeepNames(info, read);
      names = std::move(read);
    }
  }
  if (names) {
    const std::string* found = names->Find(component);
    if (!found) return Reach::Missing;
    *name = *found;
    return Reach::Found;
  }
  // Of the names that the component may reach, the smallest in byte order (see NameIndex).
  name->clear();
  const bool readable = ForEachName(fd, [&](std::string_view entry, unsigned char) {
    if (MayReach(component, entry) && (name->empty() || entry < *name)) name->assign(entry);
  });
  if (!readable) *name = component;
  return name->empty() ? Reach::Missing : Reach::Found;
}

// Writes into `spelled` which Windows folder the first `count` components of `path` name: the drive and the
// lower-case components.
void SpellingOf(const WindowsPath& path, size_t count, std::string* spelled) {
  spelled->assign(1, path.drive);
  *spelled += ':';
  for (size_t i = 0; i < count; i++) {
    *spelled += '\\';
    for (char c : path.parts[i]) *spelled += FoldedCharacter(c);
  }
}

// The last component of `windowsPath`, into `component`, when the path names an entry of `folder` in the plain
// spelling: the folder's own spelling in any case, "\" and a name that parsing leaves as it is (no separator
// nor refused character, no trailing dot or space, not "." or ".."), shorter than MAX_PATH in all. Such a path
// needs no parsing; any other spelling is parsed.
bool PlainNameIn(const Folder& folder, const char* windowsPath, std::string* component) {
  if (!folder.plainlySpelled || !windowsPath) return false;
  const std::string& spelled = folder.spelled;
  for (size_t i = 0; i < spelled.size(); i++)  // stops at the path's end: no spelling holds a NUL
    if (FoldedCharacter(windowsPath[i]) != spelled[i]) return false;
  if (windowsPath[spelled.size()] != '\\') return false;
  const char* name = windowsPath + spelled.size() + 1;
  const size_t length = strnlen(name, MAX_PATH);
  if (length == 0 || spelled.size() + 1 + length >= MAX_PATH || name[length - 1] == '.' || name[length - 1] == ' ' ||
      !IsComponentAllowed(std::string_view(name, length)))
    return false;
  component->assign(name, length);
  return true;
}

// Opens the drive's root: the prefix's link for the letter; "z:" without a link is "/".
int OpenDriveRoot(const std::string& prefix, char drive) {
  const std::string link = DriveFolder(prefix) + '/' + drive + ':';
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
  folder->prefix = PrefixFolder();
  int fd = OpenDriveRoot(folder->prefix, path.drive);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  thread_local std::string name;  // kept: reaching a folder then needs no allocation
  for (size_t i = 0; i < count; i++) {
    const Reach reach = ReachIn(fd, path.parts[i], &name);
    const int child = reach == Reach::Found ? OpenChildFolder(fd, name) : -1;
    const int error = errno;
    close(fd);
    if (child < 0) {
      if (reach == Reach::Failed) SetLastErrorFromErrno(error);
      else SetLastError(reach == Reach::Found && error == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      return false;
    }
    fd = child;
  }
  folder->fd = fd;
  if (!Describe(folder.get(), entries)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  SpellingOf(path, count, &folder->spelled);
  folder->plainlySpelled = true;
  for (size_t i = 0; i < count; i++)
    if (path.parts[i].back() == '.') folder->plainlySpelled = false;
  CurrentFolder = folder;
  *opened = std::move(folder);
  return true;
}

bool FindNamedEntry(const char* windowsPath, NamedEntry* entry, bool afresh, bool* fromCurrent) {
  // Kept between calls: parsing a path and naming its folder then reuse what they allocated.
  thread_local WindowsPath path;
  thread_local std::string spelled, plainName;
  if (fromCurrent) *fromCurrent = false;
  std::shared_ptr<const Folder> folder = afresh ? nullptr : CurrentFolder;
  // Most calls name an entry of the current folder in its plain spelling: that needs no parsing.
  bool current = folder && PlainNameIn(*folder, windowsPath, &plainName) && IsPrefixFolder(folder->prefix);
  const std::string* component = &plainName;
  if (!current) {
    if (!ParseWindowsPath(windowsPath, &path) || !CheckComponents(path)) return false;
    if (path.parts.empty()) {
      if (!OpenFolder(path, 0, &entry->folder)) return false;
      entry->name.clear();
      return true;
    }
    const size_t count = path.parts.size() - 1;
    if (folder) SpellingOf(path, count, &spelled);
    current = folder && folder->spelled == spelled && IsPrefixFolder(folder->prefix);
    if (!current && !OpenFolder(path, count, &folder)) return false;
    component = &path.parts.back();
  }
  const std::string* name = LinuxNameIn(*folder, *component);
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
