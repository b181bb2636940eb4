// How a Windows path becomes a descriptor: through the folders the calling thread listed, held open while it works
// below them, or else from the drive's root; and the check that an entry is still the one a search listed.
#include "folder_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "file_attributes.h"
#include "linux_path.h"
#include "prefix.h"
#include "system_calls.h"
#include "win_files.h"

namespace vq {
namespace {

// The folders the thread searched and works below, from the outermost: each lies below the one before. A search
// keeps those on its way and lets go of the rest, so there are never more than a path has components.
thread_local std::vector<std::shared_ptr<Folder>> Held;

// The entry a path names, before its check: its folder, its Linux name ("" names the folder itself: a drive's root),
// and what the thread's search of that folder saw of it (type 0 when no search described it: it is then whatever
// the name reaches when acted on).
struct NamedEntry {
  std::shared_ptr<Folder> folder;
  std::string name;
  EntryIdentity listed;
};

// The linux_dirent64 records that getdents64 fills in.
struct RawDirent {
  uint64_t inode;
  int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

}  // namespace

bool ReadNames(Descriptor* descriptor, FolderListing* listing) {
  if (descriptor->read && Sys.lseek(descriptor->fd, 0, SEEK_SET) != 0) return false;
  descriptor->read = true;
  // On the heap: static thread-local storage lives on each thread's stack, which may be small.
  static thread_local std::vector<uint64_t> space(64 * 1024 / sizeof(uint64_t));
  char* buffer = reinterpret_cast<char*>(space.data());
  for (;;) {
    const ssize_t count = Sys.getdents64(descriptor->fd, buffer, space.size() * sizeof(uint64_t));
    if (count < 0) return false;
    if (count == 0) {
      listing->Index();
      return true;
    }
    for (ssize_t offset = 0; offset < count;) {
      const auto* record = reinterpret_cast<const RawDirent*>(buffer + offset);
      listing->Add(record->name, record->type);
      offset += record->length;
    }
  }
}

namespace {

// Gives a readable folder its names, read now, unless it has them; false with errno set when they cannot be read.
bool ReadListing(Folder* folder) {
  if (folder->listing || !folder->readable) return true;
  auto listing = std::make_shared<FolderListing>();
  if (!ReadNames(folder->descriptor.get(), listing.get())) return false;
  folder->listing = std::move(listing);
  return true;
}

// The folder just opened as `fd` (which it then owns), looked at: its identity, its mount, and what a search tells
// of it. Null with errno set when it cannot be looked at.
std::shared_ptr<Folder> OpenedFolder(int fd, bool readable) {
  auto folder = std::make_shared<Folder>();
  folder->descriptor = std::make_shared<Descriptor>(fd);
  folder->fd = fd;
  folder->readable = readable;
  if (!StatEntry(fd, "", &folder->opened, AT_EMPTY_PATH)) return nullptr;
  folder->device = DeviceOf(folder->opened);
  folder->inode = folder->opened.stx_ino;
  folder->mount = MountOf(folder->opened);
  return folder;
}

// The drive's root: the prefix's link for the drive letter, opened afresh ("z:" without a link is "/"). Folders are
// opened so that reading their names keeps their access times (O_NOATIME) where the user owns them.
bool OpenDriveRoot(const std::string& prefix, char drive, std::shared_ptr<Folder>* root) {
  std::string path = DriveFolder(prefix) + '/' + drive + ':';
  if (drive == 'z' && Sys.faccessat(AT_FDCWD, path.c_str(), F_OK, 0) != 0 && errno == ENOENT) path = "/";
  int fd = Sys.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOATIME, 0);
  if (fd < 0 && errno == EPERM) fd = Sys.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);  // not the owner
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::shared_ptr<Folder> folder = OpenedFolder(fd, true);
  if (!folder) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  folder->prefix = prefix;
  folder->spelled.assign(1, drive);
  folder->spelled += ':';
  folder->plainlySpelled = true;
  *root = std::move(folder);
  return true;
}

// True when `info` (a look at the entry, or at what opening it gave) is the file the search listed as `listed` (see
// EntryIdentity), not written since unless it is a folder, or when no search described the entry (type 0); else
// false with errno ENOENT: the listed entry is gone.
bool IsListedEntry(const EntryIdentity& listed, const struct statx& info) {
  if (listed.type == 0) return true;
  const EntryIdentity now = IdentityOf(info);
  if (now.device == listed.device && now.inode == listed.inode && now.type == listed.type &&
      (now.born == 0 || listed.born == 0 || now.born == listed.born) &&
      (listed.type == S_IFDIR || (now.written == listed.written && now.size == listed.size)))
    return true;
  errno = ENOENT;
  return false;
}

// Finds in `folder` the entry the component `component` reaches, into `entry`: one its names held when read (with
// what a search saw of it), or, of a held folder whose names held none, one made since, read now. A folder that
// cannot be read gives the component as spelled. Fails with `missing` as the last error when there is none.
bool EntryIn(const std::shared_ptr<Folder>& folder, const std::string& component, DWORD missing, bool held,
             NamedEntry* entry) {
  entry->folder = folder;
  entry->listed = EntryIdentity{};
  if (!folder->readable) {
    entry->name = component;
    return true;
  }
  if (!ReadListing(folder.get())) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  size_t position = folder->listing->Find(component);
  if (position != FolderListing::None) {
    entry->name = folder->listing->NameAt(position);
    entry->listed = folder->listing->SeenAt(position);
    return true;
  }
  if (held) {
    FolderListing now;
    if (!ReadNames(folder->descriptor.get(), &now)) {
      SetLastErrorFromErrno(errno);
      return false;
    }
    position = now.Find(component);
    if (position != FolderListing::None) {
      entry->name = now.NameAt(position);
      return true;
    }
  }
  SetLastError(missing);
  return false;
}

// Opens the folder that `component` reaches in `parent`, into `child`: readable where the user may read it, else
// only to pass through. Fails with ERROR_PATH_NOT_FOUND when there is none, it is a link or on another mount, or
// it is not the folder the parent's search listed; ERROR_ACCESS_DENIED when it may not be passed through.
bool StepInto(const std::shared_ptr<Folder>& parent, const std::string& component, bool held,
              std::shared_ptr<Folder>* child) {
  NamedEntry entry;
  if (!EntryIn(parent, component, ERROR_PATH_NOT_FOUND, held, &entry)) return false;
  const char* name = entry.name.c_str();
  bool readable = true;
  int fd = OpenBeneath(*parent, name, O_RDONLY | O_DIRECTORY | O_NOATIME);
  if (fd < 0 && errno == EPERM) fd = OpenBeneath(*parent, name, O_RDONLY | O_DIRECTORY);  // not the owner
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = OpenBeneath(*parent, name, O_PATH | O_DIRECTORY);
  }
  if (fd < 0) {
    SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::shared_ptr<Folder> folder = OpenedFolder(fd, readable);
  if (!folder || !IsListedEntry(entry.listed, folder->opened)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  *child = std::move(folder);
  return true;
}

// The spelling of the first components of `path` (see Folder::spelled), and where the spelling of each count of
// components ends in it.
struct Spelling {
  std::string text;
  std::vector<size_t> ends;  // ends[i]: the length of the spelling of the first i components
};

void SpellingOf(const WindowsPath& path, size_t count, Spelling* spelling) {
  spelling->text.assign(1, path.drive);
  spelling->text += ':';
  spelling->ends.assign(1, spelling->text.size());
  for (size_t i = 0; i < count; i++) {
    spelling->text += '\\';
    for (char c : path.parts[i]) spelling->text += FoldedCharacter(c);
    spelling->ends.push_back(spelling->text.size());
  }
}

// The position in Held of the deepest held folder at most `depth` components below the drive's root that the
// spelled path leads through, or Held.size() when none does.
size_t HeldOnTheWay(const std::string& prefix, const Spelling& spelling, size_t depth) {
  for (size_t h = Held.size(); h-- > 0;) {
    const Folder& level = *Held[h];
    if (level.depth <= depth && level.spelled.size() == spelling.ends[level.depth] &&
        spelling.text.compare(0, level.spelled.size(), level.spelled) == 0 && level.prefix == prefix)
      return h;
  }
  return Held.size();
}

// Reaches the folder the first `count` components of `path` name, into `reached`: from the deepest folder the
// thread holds on the way (its position in Held into `from`), else from the drive's root (`from` Held.size()),
// through the entries each folder on the way lists. With `inside`, the folder itself may be a held one; else it is
// reached anew, as the entry of the folder above.
bool ReachFolder(const WindowsPath& path, size_t count, bool inside, std::shared_ptr<Folder>* reached, size_t* from) {
  const std::string prefix = PrefixFolder();
  thread_local Spelling spelling;  // kept: its room is used again
  SpellingOf(path, count, &spelling);
  *from = inside || count > 0 ? HeldOnTheWay(prefix, spelling, inside ? count : count - 1) : Held.size();
  std::shared_ptr<Folder> folder;
  if (*from < Held.size()) folder = Held[*from];
  else if (!OpenDriveRoot(prefix, path.drive, &folder)) return false;
  bool held = *from < Held.size();
  for (size_t i = folder->depth; i < count; i++) {
    std::shared_ptr<Folder> child;
    if (!StepInto(folder, path.parts[i], held, &child)) return false;
    child->prefix = prefix;
    child->depth = i + 1;
    child->spelled.assign(spelling.text, 0, spelling.ends[i + 1]);
    child->plainlySpelled = folder->plainlySpelled && path.parts[i].back() != '.';
    folder = std::move(child);
    held = false;
  }
  *reached = std::move(folder);
  return true;
}

// The last component of `windowsPath`, into `component`, when the path names an entry of `folder` in the plain
// spelling: the folder's own spelling in any case, "\" and a name that parsing leaves as it is (no separator nor
// refused character, no trailing dot or space, not "." or ".."), shorter than MAX_PATH in all. Such a path needs
// no parsing; any other spelling is parsed.
bool PlainNameIn(const Folder& folder, const char* windowsPath, std::string* component) {
  if (!folder.plainlySpelled) return false;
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

// The entry `windowsPath` names, through the deepest folder the thread holds on its way, else from the drive's
// root. A last component that the folder holds no name for fails with ERROR_FILE_NOT_FOUND.
bool FindNamedEntry(const char* windowsPath, NamedEntry* entry) {
  // Kept between calls: parsing a path then reuses what it allocated.
  thread_local WindowsPath path;
  thread_local std::string plainName;
  // Most calls name an entry of a held folder in its plain spelling: that needs no parsing.
  if (windowsPath) {
    for (size_t h = Held.size(); h-- > 0;) {
      if (PlainNameIn(*Held[h], windowsPath, &plainName) && IsPrefixFolder(Held[h]->prefix))
        return EntryIn(Held[h], plainName, ERROR_FILE_NOT_FOUND, true, entry);
    }
  }
  if (!ParseWindowsPath(windowsPath, &path) || !CheckComponents(path)) return false;
  if (path.parts.empty()) {
    size_t from;
    if (!ReachFolder(path, 0, false, &entry->folder, &from)) return false;
    entry->name.clear();
    entry->listed = EntryIdentity{};
    return true;
  }
  std::shared_ptr<Folder> folder;
  size_t from;
  if (!ReachFolder(path, path.parts.size() - 1, true, &folder, &from)) return false;
  const bool held = from < Held.size() && Held[from] == folder;
  return EntryIn(folder, path.parts.back(), ERROR_FILE_NOT_FOUND, held, entry);
}

// Where a drive's root cannot be what the call acts on.
bool RefusesRoot(EntryAction action) {
  return action == EntryAction::Delete || action == EntryAction::Trash || action == EntryAction::RemoveFolder;
}

// True when the call's check holds the entry open (O_PATH): it may move the entry where nobody else can change it.
bool HoldsEntry(EntryAction action, const Folder& folder) {
  return action == EntryAction::Trash || (action == EntryAction::Delete && OthersMayChange(folder));
}

}  // namespace

Descriptor::~Descriptor() { Sys.close(fd); }

CheckedEntry::CheckedEntry(CheckedEntry&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      seen_(other.seen_),
      listedType_(other.listedType_),
      fd_(other.TakeDescriptor()) {}

CheckedEntry::~CheckedEntry() {
  if (fd_ >= 0) Sys.close(fd_);
}

bool CheckedEntry::Failed() const {
  if (errno == ENOENT && listedType_ == S_IFDIR) SetLastError(ERROR_PATH_NOT_FOUND);
  else SetLastErrorFromErrno(errno);
  return false;
}

std::optional<CheckedEntry> LookUpEntry(const char* windowsPath, EntryAction action, int openFlags) {
  if (action == EntryAction::RemoveFolder) LetGoOfStagingFolder();
  NamedEntry named;
  if (!FindNamedEntry(windowsPath, &named)) return std::nullopt;
  CheckedEntry entry;
  entry.folder_ = std::move(named.folder);
  entry.name_ = std::move(named.name);
  entry.listedType_ = named.listed.type;
  const Folder& folder = *entry.folder_;
  const bool root = entry.name_.empty();
  const char* name = root ? "." : entry.name_.c_str();
  bool looked;
  if (root && RefusesRoot(action)) {
    errno = EACCES;
    looked = false;
  } else if (action == EntryAction::Open || HoldsEntry(action, folder)) {
    entry.fd_ = action == EntryAction::Open ? OpenKeepingAccessTime(folder, name, openFlags)
                                            : OpenBeneath(folder, name, O_PATH);
    looked = entry.fd_ >= 0 && StatEntry(entry.fd_, "", &entry.seen_, AT_EMPTY_PATH);
  } else {
    looked = StatEntry(folder.fd, root ? "" : name, &entry.seen_, root ? AT_EMPTY_PATH : 0);
  }
  if (!looked || !IsListedEntry(named.listed, entry.seen_)) {
    entry.Failed();
    return std::nullopt;
  }
  return entry;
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

bool OpenSearchedFolder(const WindowsPath& path, std::shared_ptr<Folder>* opened) {
  LetGoOfStagingFolder();
  std::shared_ptr<Folder> folder;
  size_t from;
  if (!ReachFolder(path, path.parts.size(), false, &folder, &from)) return false;
  if (!folder->readable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  folder->listing = std::make_shared<FolderListing>();
  if (!ReadNames(folder->descriptor.get(), folder->listing.get())) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // Kept: the held folders on its way.
  Held.resize(from < Held.size() ? from + 1 : 0);
  Held.push_back(folder);
  folder->readAhead.Start(*folder);
  *opened = std::move(folder);
  return true;
}

EntryIdentity IdentityOf(const struct statx& info) {
  const auto nanoseconds = [](const statx_timestamp& t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  return EntryIdentity{DeviceOf(info), info.stx_ino, (info.stx_mask & STATX_BTIME) ? nanoseconds(info.stx_btime) : 0,
                       nanoseconds(info.stx_mtime), info.stx_size, static_cast<uint32_t>(info.stx_mode & S_IFMT)};
}

bool OthersMayChange(const Folder& folder) {
  return folder.opened.stx_uid != geteuid() || (folder.opened.stx_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool IsPrivateFolder(const struct statx& info) {
  return S_ISDIR(info.stx_mode) && info.stx_uid == geteuid() && (info.stx_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool RenameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (Sys.renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: check first, then rename.
  struct stat st;
  if (Sys.fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return Sys.renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), 0) == 0;
}

PrivateMove MoveIntoPrivateFolder(const CheckedEntry& entry, int toFolder, const std::string& toName, bool folders) {
  const struct statx& seen = entry.seen();
  if (!folders && S_ISDIR(seen.stx_mode)) {
    errno = EISDIR;
    return PrivateMove::Failed;
  }
  const int from = entry.folder()->fd;
  if (!RenameWithoutReplacing(from, entry.name(), toFolder, toName))
    return errno == EEXIST ? PrivateMove::Taken : errno == ENOENT ? PrivateMove::NotListed : PrivateMove::Failed;
  struct statx moved;
  if (Sys.statx(toFolder, toName.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO, &moved) == 0 &&
      DeviceOf(moved) == DeviceOf(seen) && moved.stx_ino == seen.stx_ino)
    return PrivateMove::Moved;
  // Another entry took the name between the check and the move.
  const bool back = RenameWithoutReplacing(toFolder, toName, from, entry.name());
  errno = ENOENT;
  return back ? PrivateMove::NotListed : PrivateMove::Stranded;
}

void ReportFileAsFolder(const char* windowsPath) {
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return;
  const DWORD attributes = GetFileAttributesA(windowsPath);
  const DWORD folderOrLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  SetLastError(attributes != INVALID_FILE_ATTRIBUTES && (attributes & folderOrLink) == 0 ? ERROR_DIRECTORY
                                                                                         : ERROR_PATH_NOT_FOUND);
}

int OpenBeneath(const Folder& parent, const char* name, int flags) {
  open_how how = {};
  how.flags = static_cast<uint64_t>(flags | O_NOFOLLOW | O_CLOEXEC);
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long opened = Sys.openat2(parent.fd, name, &how, sizeof how);
  if (opened >= 0 || errno != ENOSYS) return static_cast<int>(opened);
  // A kernel without openat2.
  const int fd = Sys.openat(parent.fd, name, flags | O_NOFOLLOW | O_CLOEXEC, 0);
  struct statx info;
  if (fd >= 0 && Sys.statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) == 0 && MountOf(info) != parent.mount) {
    Sys.close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

int OpenKeepingAccessTime(const Folder& parent, const char* name, int flags, bool* keptAccessTime) {
  const int fd = OpenBeneath(parent, name, flags | O_NOATIME);
  if (keptAccessTime) *keptAccessTime = fd >= 0 || errno != EPERM;
  if (fd >= 0 || errno != EPERM) return fd;
  return OpenBeneath(parent, name, flags & ~O_NOATIME);  // not the owner
}

void ForgetHeldFolders() {
  LetGoOfStagingFolder();
  Held.clear();
}

// Not a lookup for a call to act on: it names where the entry lies, which a listed name still tells once the entry
// has gone.
std::string LinuxPathOf(const char* windowsPath) {
  const DWORD error = GetLastError();
  NamedEntry entry;
  std::string path;
  if (FindNamedEntry(windowsPath, &entry)) {
    // The kernel's name of the folder's descriptor: where the folder is now, without links.
    std::error_code failed;
    path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(entry.folder->fd), failed).string();
    if (failed || path.empty() || path[0] != '/') {
      path.clear();
    } else if (!entry.name.empty()) {
      path = (path == "/" ? "" : path) + "/" + entry.name;
    }
  }
  SetLastError(error);
  return path;
}

}  // namespace vq
