// Folders reached from a drive's root through real folders only, and the entry a Windows path names.
#include "folder_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <mutex>

#include "file_attributes.h"
#include "folder_watch.h"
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
// How long a folder must have been unchanged where its times may be coarse or come from another machine's clock.
constexpr int64_t SettledSeconds = 2;

bool SameTime(const statx_timestamp& a, const statx_timestamp& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool IsBefore(const statx_timestamp& stamp, const timespec& moment) {
  return stamp.tv_sec < moment.tv_sec || (stamp.tv_sec == moment.tv_sec && stamp.tv_nsec < moment.tv_nsec);
}

// True when the file system `fd` lies on is one of this machine's own (ext4, tmpfs, XFS, Btrfs, F2FS): every change
// to it is made through this kernel, which stamps it from its clock to the nanosecond and reports it to inotify.
// Known once per mount.
bool IsLocalFileSystem(int fd, const struct statx& info) {
  constexpr long Local[] = {0xEF53, 0x01021994, 0x58465342, 0x9123683E, (long)0xF2F52010};
  thread_local std::pair<uint64_t, uint64_t> knownMount{0, 0};
  thread_local bool knownLocal = false;
  const std::pair<uint64_t, uint64_t> mount{MountOf(info), DeviceOf(info)};
  if (mount != knownMount) {
    struct statfs fs;
    knownLocal = fstatfs(fd, &fs) == 0 && std::find(std::begin(Local), std::end(Local), (long)fs.f_type) != std::end(Local);
    knownMount = mount;
  }
  return knownLocal;
}

// True when any later change of the folder will show in the times `info` holds, taken after the coarse clock read
// `before`. Such a change is stamped with the kernel's clock, which by then reads at least `before`: on a file
// system that stamps from this clock to the nanosecond (whole milliseconds tell of coarser stamps), times before
// `before` suffice; elsewhere the folder must have been unchanged for SettledSeconds.
bool IsSettled(int fd, const struct statx& info, const timespec& before) {
  const bool fine = info.stx_mtime.tv_nsec % 1000000 != 0 && info.stx_ctime.tv_nsec % 1000000 != 0;
  if (fine && IsLocalFileSystem(fd, info)) return IsBefore(info.stx_mtime, before) && IsBefore(info.stx_ctime, before);
  const int64_t settled = before.tv_sec - SettledSeconds;
  return info.stx_mtime.tv_sec < settled && info.stx_ctime.tv_sec < settled;
}

// What the open folder `fd` is (identity, times, all a search tells of "."), and whether a later change will show
// in its times.
bool StatFolder(int fd, struct statx* info, bool* settled) {
  timespec before;
  clock_gettime(CLOCK_REALTIME_COARSE, &before);
  if (!StatEntry(fd, "", info, AT_EMPTY_PATH)) return false;
  *settled = IsSettled(fd, *info, before);
  return true;
}

std::pair<uint64_t, uint64_t> IdentityOf(const struct statx& info) { return {DeviceOf(info), info.stx_ino}; }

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
void KeepNames(const struct statx& info, bool settled, const std::shared_ptr<const NameIndex>& names) {
  if (!settled) return;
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

enum class Reach { Found, Missing, Failed };

// Finds in the open folder `fd`, passed through on the way to another, the Linux name that `component` reaches,
// into `name`: from its kept names, or from its names read whole (and kept) when it has settled, or, when it
// changed lately, by looking through its names for that one component alone (nothing is kept of a folder that
// may still change). A folder that cannot be read gives the component as spelled. Failed (errno set) when the
// folder cannot be looked at. `info` and `settled` tell the folder's times the answer holds for.
Reach ReachIn(int fd, const std::string& component, std::string* name, struct statx* info, bool* settled) {
  if (!StatFolder(fd, info, settled)) return Reach::Failed;
  std::shared_ptr<const NameIndex> names = KnownNamesOf(*info);
  if (!names && *settled) {
    auto read = std::make_shared<NameIndex>();
    if (ReadNames(fd, read.get(), nullptr)) {
      KeepNames(*info, *settled, read);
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
  // The folder's part of the last path found plain, as it was written: the next path is mostly written alike.
  thread_local std::string lastSpelled, lastWritten;
  if (spelled != lastSpelled || strncmp(windowsPath, lastWritten.c_str(), spelled.size()) != 0) {
    for (size_t i = 0; i < spelled.size(); i++)  // stops at the path's end: no spelling holds a NUL
      if (FoldedCharacter(windowsPath[i]) != spelled[i]) return false;
    lastSpelled = spelled;
    lastWritten.assign(windowsPath, spelled.size());
  }
  if (windowsPath[spelled.size()] != '\\') return false;
  const char* name = windowsPath + spelled.size() + 1;
  const size_t length = strnlen(name, MAX_PATH);
  if (length == 0 || spelled.size() + 1 + length >= MAX_PATH || name[length - 1] == '.' || name[length - 1] == ' ' ||
      !IsComponentAllowed(std::string_view(name, length)))
    return false;
  component->assign(name, length);
  return true;
}

// The prefix's link for the drive letter; "z:" without a link is "/".
std::string DriveRootPath(const std::string& prefix, char drive) {
  const std::string link = DriveFolder(prefix) + '/' + drive + ':';
  if (drive != 'z' || access(link.c_str(), F_OK) == 0 || errno != ENOENT) return link;
  return "/";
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

// A folder descriptor that chain levels and Folders share; closed with the last of them.
struct SharedDescriptor {
  explicit SharedDescriptor(int fd) : fd(fd) {}
  ~SharedDescriptor() { close(fd); }
  const int fd;
  bool read = false;  // its names were read, so a new reading starts by going back to the start
};

// One folder of the chain of folders the thread last passed through, from the drive's root down.
struct ChainLevel {
  std::shared_ptr<SharedDescriptor> descriptor;
  std::pair<uint64_t, uint64_t> identity;
  uint64_t mount = 0;
  // Its change notices (see folder_watch.h), taken once a path passes through it; where it cannot be watched (not
  // on this machine's own file systems, not readable), its times tell of a change.
  FolderWatch watch;
  bool watchable = false;
  // Of a watched folder: its names and entries as read after the watch began, and the changes to them since.
  std::shared_ptr<const NameIndex> names;
  EntryList entries;
  std::vector<std::string> removed;         // names removed or moved out since, and not made again (a few)
  std::vector<DirectoryEntry> added;        // entries made or moved in since: DT_DIR or DT_UNKNOWN
  statx_timestamp modified, changed;  // its times when last looked at
  // What the folder was when opened, whether a later change will show in its times, and by which lookup.
  struct statx opened;
  bool openedSettled = false;
  uint64_t openedBy = 0;
  std::string component;  // the component that leads here from the level above (any case), and the Linux name it
  std::string name;       // reached there, which holds while no notice of the level above touches it, or, where
                          // that level is not watched, while its times stay as below and had settled
  statx_timestamp parentModified, parentChanged;
  bool reachSettled = false;
};

// The folders of the thread's last resolution, kept open. A later path through the same folders does not open
// them again: on this machine's own file systems each folder passed through is watched, and a change of the name
// that leads to the next folder (removed, moved, or another name made that the path may now reach) drops that
// folder and those below; elsewhere each is checked with one statx of its name in the folder above (the same
// folder, and not a link), and a folder's names are read again unless they are known unchanged (see IsSettled).
// A change of the mount table, or lost notices, drop every folder. The drive's root is checked by its link each
// time.
thread_local std::vector<ChainLevel> Chain;

thread_local uint64_t Lookups = 0;  // the thread's lookups so far, the one under way included
thread_local std::string ChainPrefix;
thread_local char ChainDrive = 0;

// Goes back to the start of the folder's names when they were read before; a folder open only to pass through
// (O_PATH) has no names to go back to.
bool Rewind(SharedDescriptor* descriptor) {
  if (!descriptor->read) return true;
  descriptor->read = false;
  return lseek(descriptor->fd, 0, SEEK_SET) == 0 || errno == EBADF;
}

constexpr unsigned ChainMask = STATX_TYPE | STATX_INO | STATX_MNT_ID | STATX_MTIME | STATX_CTIME;

void SetTimes(ChainLevel* level, const struct statx& info) {
  level->modified = info.stx_mtime;
  level->changed = info.stx_ctime;
}

// Adds the folder open as `fd` to the chain as `level`, with its identity and times.
bool AddLevel(int fd, ChainLevel level) {
  level.descriptor = std::make_shared<SharedDescriptor>(fd);
  struct statx info;
  bool settled;
  if (!StatFolder(fd, &info, &settled)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  level.identity = IdentityOf(info);
  level.mount = MountOf(info);
  SetTimes(&level, info);
  level.watchable = IsLocalFileSystem(fd, info);
  level.opened = info;
  level.openedSettled = settled;
  level.openedBy = Lookups;
  Chain.push_back(std::move(level));
  return true;
}

// Drops the chain's folders from Chain[keep] down.
void DropLevels(size_t keep) {
  for (size_t i = keep; i < Chain.size(); i++) UnwatchFolder(Chain[i].watch);
  if (keep < Chain.size()) Chain.resize(keep);
}

// Bounds the changes kept beside a folder's names: past an eighth of its entries (and a few) the names are read
// again when next needed, which then costs less than keeping count of every change (a folder being emptied).
bool HasTooManyChanges(const ChainLevel& level) {
  return level.removed.size() + level.added.size() > 16 + level.entries->size() / 8;
}

// Keeps `names` and `entries` as those of the watched `level` now, with no changes since (none: nothing kept).
void KeepLevelNames(ChainLevel* level, std::shared_ptr<const NameIndex> names, EntryList entries) {
  level->names = std::move(names);
  level->entries = std::move(entries);
  level->removed.clear();
  level->added.clear();
}

// Watches the chain's `level` before a path passes through it, so that the folders below it are kept only while
// no change touches their names: a folder worked in last alone (most are never passed through) needs no watch,
// whose removal with the folder costs the kernel more than reading the folder again. Its names kept so far are
// read again, as changes before the watch are not told of.
void WatchLevel(ChainLevel* level) {
  if (level->watch.watched() || !level->watchable) return;
  level->watch = WatchFolder(level->descriptor->fd);
  level->watchable = level->watch.watched();
  KeepLevelNames(level, nullptr, nullptr);
}

// Takes one change of a watched folder's names into what is kept of them.
void NoteNameChange(ChainLevel* level, std::string_view name, uint32_t kind) {
  if (!level->names) return;
  std::string changed(name);
  if (!level->added.empty())
    std::erase_if(level->added, [&](const DirectoryEntry& entry) { return entry.name == changed; });
  if (kind & (IN_DELETE | IN_MOVED_FROM)) {
    level->removed.push_back(std::move(changed));
  } else {
    std::erase(level->removed, changed);
    level->added.push_back(
        DirectoryEntry{std::move(changed), static_cast<unsigned char>(kind & IN_ISDIR ? DT_DIR : DT_UNKNOWN)});
  }
  if (HasTooManyChanges(*level)) KeepLevelNames(level, nullptr, nullptr);
}

// Makes the kept names and entries of a watched level those of the folder now: the entries read, less those
// removed since, and those made since (after them, as a new reading mostly gives them).
void SettleLevelNames(ChainLevel* level) {
  if (level->removed.empty() && level->added.empty()) return;
  // The entries that left or came anew, sorted to be looked up.
  std::vector<std::string_view> changed(level->removed.begin(), level->removed.end());
  for (const DirectoryEntry& entry : level->added) changed.push_back(entry.name);
  std::sort(changed.begin(), changed.end());
  auto entries = std::make_shared<std::vector<DirectoryEntry>>();
  entries->reserve(level->entries->size() + level->added.size());
  for (const DirectoryEntry& entry : *level->entries)
    if (!std::binary_search(changed.begin(), changed.end(), std::string_view(entry.name))) entries->push_back(entry);
  entries->insert(entries->end(), level->added.begin(), level->added.end());
  auto names = std::make_shared<NameIndex>();
  names->Reserve(entries->size());
  for (const DirectoryEntry& entry : *entries) names->Add(entry.name);
  KeepLevelNames(level, std::move(names), std::move(entries));
}

// Applies one change notice to the chain: a folder removed, moved or no longer watched drops itself and those
// below; a change of the name that leads to the next folder drops that folder and those below.
void ApplyChange(const FolderChange& change) {
  for (size_t i = 0; i < Chain.size(); i++) {
    if (Chain[i].watch.id != change.watch.id || Chain[i].watch.instance != change.watch.instance) continue;
    if (change.name.empty()) return DropLevels(i);
    const bool gone = (change.kind & (IN_DELETE | IN_MOVED_FROM)) != 0;
    NoteNameChange(&Chain[i], change.name, change.kind);
    if (i + 1 < Chain.size() &&
        (gone ? change.name == Chain[i + 1].name : MayReach(Chain[i + 1].component, change.name)))
      DropLevels(i + 1);
    return;
  }
}

// The Linux name that `component` reaches in the watched `level`, from its kept names and the changes since.
Reach FindInKeptNames(ChainLevel* level, const std::string& component, std::string* name) {
  const std::string* found = level->names->Find(component);
  if (found && std::find(level->removed.begin(), level->removed.end(), *found) != level->removed.end()) {
    // A case twin of the name removed may remain.
    SettleLevelNames(level);
    found = level->names->Find(component);
  }
  for (const DirectoryEntry& added : level->added)
    if (MayReach(component, added.name) && (!found || added.name < *found)) found = &added.name;
  if (!found) return Reach::Missing;
  *name = *found;
  return Reach::Found;
}

// Reads the names and entries of the watched `level` afresh and keeps them, with no changes since.
bool ReadLevelNames(ChainLevel* level) {
  SharedDescriptor& descriptor = *level->descriptor;
  if (!Rewind(&descriptor)) return false;
  descriptor.read = true;
  auto names = std::make_shared<NameIndex>();
  auto entries = std::make_shared<std::vector<DirectoryEntry>>();
  if (!ReadNames(descriptor.fd, names.get(), entries.get())) return false;
  KeepLevelNames(level, std::move(names), std::move(entries));
  return true;
}

// Finds in the watched `level` the Linux name that `component` reaches, from its kept names or its names read
// afresh (and kept). Failed (errno set) when the folder cannot be read.
Reach ReachInWatched(ChainLevel* level, const std::string& component, std::string* name) {
  if (!level->names && !ReadLevelNames(level)) return Reach::Failed;
  return FindInKeptNames(level, component, name);
}

// Makes Chain[0] the drive's root, open: kept when the drive's link still leads to the same folder.
bool ReachDriveRoot(const std::string& prefix, char drive) {
  const std::string root = DriveRootPath(prefix, drive);
  struct statx info;
  const bool kept = !Chain.empty() && ChainPrefix == prefix && ChainDrive == drive &&
                    statx(AT_FDCWD, root.c_str(), 0, ChainMask, &info) == 0 && S_ISDIR(info.stx_mode) &&
                    IdentityOf(info) == Chain[0].identity;
  if (kept) {
    SetTimes(&Chain[0], info);
    return true;
  }
  DropLevels(0);
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (!AddLevel(fd, ChainLevel{})) return false;
  ChainPrefix = prefix;
  ChainDrive = drive;
  return true;
}

// True when Chain[i] is still the folder that `component` reaches in Chain[i - 1]. Under a watched folder it is
// still in the chain only because no change touched its name; under another, its name there must be known
// unchanged, and one statx of the name must find the same folder. That statx also brings its times up to date for
// the level below, and is made under a watched folder too for a level that cannot be watched.
bool KeepsLevel(size_t i, const std::string& component) {
  ChainLevel& level = Chain[i];
  const ChainLevel& parent = Chain[i - 1];
  if (!SameFoldedName(level.component, component)) return false;
  if (parent.watch.watched()) {
    // A level that may be watched has none below it until it is.
    if (level.watch.watched() || level.watchable) return true;
  } else if (!level.reachSettled || !SameTime(level.parentModified, parent.modified) ||
             !SameTime(level.parentChanged, parent.changed)) {
    return false;
  }
  struct statx info;
  if (statx(parent.descriptor->fd, level.name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, ChainMask, &info) != 0 ||
      !S_ISDIR(info.stx_mode) || IdentityOf(info) != level.identity)
    return false;
  SetTimes(&level, info);
  return true;
}

// Makes Chain[0..count] the folders the first `count` components of `path` lead through, from the drive's root.
bool ReachChain(const std::string& prefix, const WindowsPath& path, size_t count) {
  if (!TakeFolderChanges(ApplyChange)) DropLevels(0);
  Lookups++;
  if (!ReachDriveRoot(prefix, path.drive)) return false;
  thread_local std::string name;  // kept: reaching a folder then needs no allocation
  for (size_t i = 0; i < count; i++) {
    if (i + 1 < Chain.size() && KeepsLevel(i + 1, path.parts[i])) continue;
    DropLevels(i + 1);
    ChainLevel& parentLevel = Chain[i];
    WatchLevel(&parentLevel);
    SharedDescriptor& parent = *parentLevel.descriptor;
    struct statx info = {};
    bool settled = false;
    Reach reach = Reach::Failed;
    if (parentLevel.watch.watched()) {
      reach = ReachInWatched(&parentLevel, path.parts[i], &name);
    } else if (Rewind(&parent)) {
      reach = ReachIn(parent.fd, path.parts[i], &name, &info, &settled);
      parent.read = true;
    }
    const int child = reach == Reach::Found ? OpenChildFolder(parent.fd, name) : -1;
    if (child < 0) {
      const int error = errno;
      if (reach == Reach::Failed) SetLastErrorFromErrno(error);
      else SetLastError(reach == Reach::Found && error == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      return false;
    }
    ChainLevel level;
    level.component.assign(path.parts[i]);
    level.name = name;
    level.parentModified = info.stx_mtime;
    level.parentChanged = info.stx_ctime;
    level.reachSettled = settled;
    if (!AddLevel(child, std::move(level))) return false;
  }
  DropLevels(count + 1);
  return true;
}

// Fills the folder of the chain's `level` with its identity and its names, and `entries` when asked: for a
// watched folder, those kept, brought up to date with the changes since; for another, perhaps the names known
// from an earlier pass, else read afresh. An unreadable folder has no names.
bool Describe(ChainLevel* level, Folder* folder, EntryList* entries) {
  folder->device = level->identity.first;
  folder->inode = level->identity.second;
  folder->mount = level->mount;
  EntryList read;
  if (level->watch.watched()) {
    folder->readable = level->names || ReadLevelNames(level);
    if (folder->readable) {
      SettleLevelNames(level);
      folder->names = level->names;
      read = level->entries;
    }
  } else {
    // A folder opened by this lookup was looked at then; one kept from an earlier lookup is looked at now.
    struct statx& info = folder->self;
    bool settled = level->openedSettled;
    if (level->openedBy == Lookups) info = level->opened;
    else if (!StatFolder(folder->fd, &info, &settled)) return false;
    folder->selfKnown = true;
    folder->names = entries ? nullptr : KnownNamesOf(info);
    folder->readable = folder->names != nullptr;
    if (!folder->readable) {
      if (!Rewind(level->descriptor.get())) return false;
      level->descriptor->read = true;
      auto names = std::make_shared<NameIndex>();
      auto list = std::make_shared<std::vector<DirectoryEntry>>();
      folder->readable = ReadNames(folder->fd, names.get(), entries ? list.get() : nullptr);
      if (folder->readable) KeepNames(info, settled, names);
      folder->names = std::move(names);
      read = std::move(list);
    }
  }
  if (!folder->readable) {
    folder->names = std::make_shared<NameIndex>();
    read = std::make_shared<std::vector<DirectoryEntry>>();
  }
  if (entries) *entries = std::move(read);
  return true;
}

}  // namespace

bool CheckComponents(const WindowsPath& path) {
  for (const std::string& part : path.parts) {
    if (!IsComponentAllowed(part)) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  return true;
}

bool OpenFolder(const WindowsPath& path, size_t count, std::shared_ptr<const Folder>* opened, EntryList* entries) {
  const std::string prefix = PrefixFolder();
  if (!ReachChain(prefix, path, count)) return false;
  ChainLevel& last = Chain[count];
  auto folder = std::make_shared<Folder>();
  folder->descriptor = last.descriptor;
  folder->fd = last.descriptor->fd;
  if (!Describe(&last, folder.get(), entries)) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  folder->prefix = prefix;
  SpellingOf(path, count, &folder->spelled);
  folder->plainlySpelled = true;
  for (size_t i = 0; i < count; i++)
    if (path.parts[i].back() == '.') folder->plainlySpelled = false;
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

void ForgetCurrentFolder() {
  CurrentFolder.reset();
  DropLevels(0);
}

}  // namespace vq
