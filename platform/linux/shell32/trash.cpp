// The freedesktop.org Trash: moving a file there, restorable by desktop file managers and trash-cli.
#include "trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "file_attributes.h"
#include "last_error.h"
#include "folder_access.h"
#include "win_files.h"

namespace vq {
namespace {

// One trash folder: the home trash (opened once and kept for the process), or a volume's $topdir/.Trash/$uid
// or $topdir/.Trash-$uid (opened for one trashing and closed after it, so that the volume can be unmounted).
struct TrashFolder {
  std::string top;  // a volume trash's $topdir (Path= is written relative to it); empty for the home trash
  int info = -1;    // descriptors of info/ and files/
  int files = -1;
  uint64_t mount = 0;  // the mount that files/ lies on
};

std::mutex TrashLock;
std::string HomeTrashPath;  // the home trash that HomeTrash was opened for
TrashFolder HomeTrash;
std::set<std::string> CleanedTrashes;  // the trashes whose stale records this process has removed
// The last suffix used for a name that clashed in a trash, so that the next clash does not try them all.
std::map<std::string, unsigned> LastSuffix;

constexpr unsigned FolderStatMask = STATX_TYPE | STATX_INO | STATX_MNT_ID;

bool StatFollowing(int folder, const char* path, struct statx* info, int flags = 0) {
  return statx(folder, path, flags, FolderStatMask, info) == 0;
}

void CloseTrash(TrashFolder* trash) {
  if (trash->info >= 0) close(trash->info);
  if (trash->files >= 0) close(trash->files);
  *trash = TrashFolder{};
}

// Creates `path` (and its missing parents) as folders private to the user; true when it is a folder now.
bool MakeFolders(const std::string& path) {
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || !MakeFolders(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Where a file system has no unnamed files, records are written under a temporary name that no Trash tool reads
// (they read only names ending with ".trashinfo"), and get their final name whole, before the file moves.
constexpr std::string_view TemporaryRecordPrefix = ".vqclean-record-";
// A temporary record, or a record whose file never arrived, this much older than now was left by a trashing
// that was killed.
constexpr time_t StaleAfterSeconds = 5 * 60;
constexpr std::string_view RecordSuffix = ".trashinfo";

// Removes what killed trashings left in `trash`: temporary records, and records without their file in files/,
// once they are some minutes old (a trashing under way elsewhere is younger).
void RemoveStaleRecords(const TrashFolder& trash) {
  const int fd = openat(trash.info, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* folder = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!folder) {
    if (fd >= 0) close(fd);
    return;
  }
  const time_t now = time(nullptr);
  while (dirent* entry = readdir(folder)) {
    const std::string_view name(entry->d_name);
    const bool temporary = name.substr(0, TemporaryRecordPrefix.size()) == TemporaryRecordPrefix;
    const bool record = name.size() > RecordSuffix.size() &&
                        name.substr(name.size() - RecordSuffix.size()) == RecordSuffix;
    if (!temporary && !record) continue;
    struct stat st;
    if (fstatat(trash.info, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_mtime > now - StaleAfterSeconds)
      continue;
    if (record) {
      const std::string file(name.substr(0, name.size() - RecordSuffix.size()));
      if (fstatat(trash.files, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
    }
    unlinkat(trash.info, entry->d_name, 0);
  }
  closedir(folder);
}

// Opens (creating as needed) the info/ and files/ folders of the trash at `path`.
bool OpenTrash(const std::string& path, TrashFolder* trash) {
  if (!MakeFolders(path + "/info") || !MakeFolders(path + "/files")) return false;
  trash->info = open((path + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  trash->files = open((path + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct statx info;
  if (trash->info < 0 || trash->files < 0 || !StatFollowing(trash->files, "", &info, AT_EMPTY_PATH)) {
    const int error = errno;
    CloseTrash(trash);
    errno = error;
    return false;
  }
  trash->mount = MountOf(info);
  // Once a process for each trash: a volume's trash is opened again for every trashing.
  if (CleanedTrashes.insert(path).second) RemoveStaleRecords(*trash);
  return true;
}

// $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when $XDG_DATA_HOME is unset, empty or not absolute.
std::string HomeTrashLocation() {
  const char* data = getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
  return {};
}

// The home trash, opened (and created, with $XDG_DATA_HOME itself if missing) on first use and again
// whenever the environment names another one.
TrashFolder* OpenHomeTrash() {
  const std::string location = HomeTrashLocation();
  if (location.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (HomeTrash.files >= 0 && location == HomeTrashPath) return &HomeTrash;
  CloseTrash(&HomeTrash);
  if (!OpenTrash(location, &HomeTrash)) return nullptr;
  HomeTrashPath = location;
  return &HomeTrash;
}

// The top folder of the mount `mount` that holds the folder `absolute`.
std::string TopOfMount(std::string absolute, uint64_t mount) {
  while (absolute != "/") {
    const size_t slash = absolute.rfind('/');
    const std::string parent = slash == 0 ? "/" : absolute.substr(0, slash);
    struct statx info;
    if (!StatFollowing(AT_FDCWD, parent.c_str(), &info) || MountOf(info) != mount) break;
    absolute = parent;
  }
  return absolute;
}

// The trash of the volume whose top folder is `top`: $top/.Trash/$uid when $top/.Trash is a real folder
// with the sticky bit, else $top/.Trash-$uid, which must be the user's own folder and not a link.
bool OpenVolumeTrash(const std::string& top, TrashFolder* trash) {
  const std::string base = top == "/" ? "" : top;
  const std::string uid = std::to_string(geteuid());
  struct stat st;
  std::string location;
  if (lstat((base + "/.Trash").c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
    location = base + "/.Trash/" + uid;
    if (mkdir(location.c_str(), 0700) != 0 && errno != EEXIST) location.clear();
    if (!location.empty() && (lstat(location.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) location.clear();
  }
  if (location.empty()) {
    location = base + "/.Trash-" + uid;
    if (mkdir(location.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (lstat(location.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
      errno = EACCES;
      return false;
    }
  }
  if (!OpenTrash(location, trash)) return false;
  trash->top = top;
  return true;
}

// The trash for an entry of a folder on `mount` whose real path is `absolute`: the home trash when it
// lies on the same mount (a rename can reach it), else the volume's own, opened into `volume`.
TrashFolder* TrashFor(uint64_t mount, const std::string& absolute, TrashFolder* volume) {
  TrashFolder* home = OpenHomeTrash();
  if (!home) return nullptr;
  if (home->mount == mount) return home;
  if (volume->files < 0 && !OpenVolumeTrash(TopOfMount(absolute, mount), volume)) return nullptr;
  return volume;
}

// A path as the Path= key holds it: bytes other than unreserved ones and "/" as %XX.
std::string PercentEncoded(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size() + 16);
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return encoded;
}

// The local time now as DeletionDate= holds it; worked out again only when the second changes (under TrashLock).
const char* DeletionDate() {
  static time_t last = -1;
  static char date[80];
  const time_t now = time(nullptr);
  if (now != last) {
    struct tm local;
    localtime_r(&now, &local);
    snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    last = now;
  }
  return date;
}

// The record of a file whose Path= is `encodedPath`, percent-encoded already.
std::string TrashInfo(const std::string& encodedPath) {
  return "[Trash Info]\nPath=" + encodedPath + "\nDeletionDate=" + DeletionDate() + "\n";
}

// A record written whole and not yet named in info/: an unnamed file (O_TMPFILE), which goes with the process
// if it is killed; or, on a file system without unnamed files, a file under a temporary name.
struct PendingRecord {
  int fd = -1;
  std::string temporary;
};

bool WriteWhole(int fd, const std::string& text) {
  return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) || (errno = EIO, false);
}

// Writes `text` into a new pending record of `trash`.
bool WritePendingRecord(const TrashFolder& trash, const std::string& text, PendingRecord* pending) {
  if (UnnamedRecords) {
    pending->fd = openat(trash.info, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (pending->fd >= 0) {
      if (WriteWhole(pending->fd, text)) return true;
      const int error = errno;
      close(pending->fd);
      pending->fd = -1;
      errno = error;
      return false;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  static unsigned counter = 0;
  for (;;) {
    pending->temporary = std::string(TemporaryRecordPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const int fd = openat(trash.info, pending->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    const bool written = WriteWhole(fd, text);
    const int error = errno;
    if (close(fd) == 0 && written) return true;
    unlinkat(trash.info, pending->temporary.c_str(), 0);
    errno = written ? EIO : error;
    return false;
  }
}

// Forgets a pending record that was not named.
void DropPendingRecord(const TrashFolder& trash, PendingRecord* pending) {
  const int error = errno;
  if (pending->fd >= 0) close(pending->fd);
  if (!pending->temporary.empty()) unlinkat(trash.info, pending->temporary.c_str(), 0);
  *pending = PendingRecord{};
  errno = error;
}

// Renames the entry `from` of the folder `folder` to `to` without replacing anything there: false with EEXIST
// when `to` is taken.
bool RenameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to) {
  if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: check first, then rename.
  struct stat st;
  if (fstatat(toFolder, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

// True when the open folder `fd` has been removed.
bool Vanished(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Gives the pending record the name `record` in info/, whole at once and without replacing anything there:
// false with EEXIST when the name is taken. A named record is pending no more.
bool NameRecord(const TrashFolder& trash, PendingRecord* pending, const std::string& record) {
  bool named;
  if (pending->fd >= 0) {
    // Linking the descriptor itself needs a capability that most users lack (the kernel then says ENOENT or
    // EPERM): after the first such refusal, the process links it through /proc/self/fd.
    static bool linksDescriptors = true;
    named = linksDescriptors && linkat(pending->fd, "", trash.info, record.c_str(), AT_EMPTY_PATH) == 0;
    if (!named && (!linksDescriptors || errno == ENOENT || errno == EPERM)) {
      linksDescriptors = false;
      const std::string self = "/proc/self/fd/" + std::to_string(pending->fd);
      named = linkat(AT_FDCWD, self.c_str(), trash.info, record.c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
  } else {
    named = RenameWithoutReplacing(trash.info, pending->temporary, trash.info, record);
    if (named) pending->temporary.clear();
  }
  if (named) DropPendingRecord(trash, pending);
  return named;
}

// The name a trashed entry gets in files/ before any clash suffix: its own, or for a name too long to take
// ".<suffix>.trashinfo" within NAME_MAX, its first bytes (cut between UTF-8 characters). The record's Path=
// keeps the whole name, which is what the Trash tools show and restore.
std::string TrashedBaseName(const std::string& name) {
  constexpr size_t room = NAME_MAX - RecordSuffix.size() - sizeof ".4294967295" + 1;
  if (name.size() <= room) return name;
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) cut--;
  return name.substr(0, cut);
}

// The absolute path of an open folder, without links, as the kernel knows it.
bool AbsolutePathOf(const Folder& folder, std::string* absolute) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", folder.fd);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length <= 0 || target[0] != '/') return false;
  absolute->assign(target, static_cast<size_t>(length));
  return true;
}

enum class Outcome { Trashed, Failed, SourceMissing, TrashMissing };

// Trashes `entry`, into `volume` when it lies on a volume without the home trash. Path= names where its folder is
// at that moment (it may have moved since it was listed). errno tells why when it fails.
Outcome TrashEntry(const NamedEntry& entry, TrashFolder* volume) {
  const Folder& folder = *entry.folder;
  const std::string& name = entry.name;
  std::string absolute;
  if (!AbsolutePathOf(folder, &absolute)) return Outcome::Failed;
  TrashFolder* trash = TrashFor(folder.mount, absolute, volume);
  if (!trash) return Outcome::Failed;
  std::string original = (absolute == "/" ? "" : absolute) + "/";
  if (!trash->top.empty()) original.erase(0, trash->top == "/" ? 1 : trash->top.size() + 1);
  const std::string text = TrashInfo(PercentEncoded(original) + PercentEncoded(name));
  // The entry's own name first, then name.2, name.3, ... (continuing after the last clash of that name).
  const std::string base = TrashedBaseName(name);
  PendingRecord pending;
  Outcome outcome = Outcome::Failed;
  for (unsigned suffix = 1;;) {
    if (pending.fd < 0 && pending.temporary.empty()) {
      if (!WritePendingRecord(*trash, text, &pending))
        return errno == ENOENT || Vanished(trash->info) ? Outcome::TrashMissing : Outcome::Failed;
      TrashStep(RecordWritten);
    }
    const std::string trashed = suffix == 1 ? base : base + "." + std::to_string(suffix);
    const std::string record = trashed + std::string(RecordSuffix);
    if (NameRecord(*trash, &pending, record)) {
      TrashStep(RecordPublished);
      if (!CheckListedEntry(entry)) {  // the name no longer reaches the entry listed: nothing moves
        const int error = errno;
        unlinkat(trash->info, record.c_str(), 0);
        errno = error;
        return error == ENOENT ? Outcome::SourceMissing : Outcome::Failed;
      }
      if (RenameWithoutReplacing(folder.fd, name, trash->files, trashed)) {
        TrashStep(FileMoved);
        if (suffix > 1) LastSuffix[base] = suffix;
        return Outcome::Trashed;
      }
      const int error = errno;
      unlinkat(trash->info, record.c_str(), 0);  // the file did not move: its record goes
      errno = error;
      if (error == ENOENT) {
        struct stat st;
        return fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? Outcome::TrashMissing
                                                                               : Outcome::SourceMissing;
      }
      if (error != EEXIST) return Outcome::Failed;
    } else if (errno != EEXIST) {
      outcome = errno == ENOENT ? Outcome::TrashMissing : Outcome::Failed;
      break;
    }
    if (suffix == UINT_MAX) break;
    auto last = LastSuffix.find(base);
    suffix = (suffix == 1 && last != LastSuffix.end()) ? last->second + 1 : suffix + 1;
  }
  DropPendingRecord(*trash, &pending);
  return outcome;
}

}  // namespace

// Files, links and folders move whole with one rename into files/ after their .trashinfo is in place (written
// unnamed, then named at once). On a name clash the trashed name gets a suffix (name.2, name.3, ...);
// a name too long for its record is shortened in files/ and info/. When the home trash cannot be opened or
// created, nothing is trashed.
bool MoveToTrash(const char* windowsPath) {
  std::lock_guard<std::mutex> lock(TrashLock);
  bool reopened = false;
  TrashFolder volume;
  const bool trashed = OnNamedEntry(windowsPath, EntryAction::Trash, [&](const NamedEntry& entry) {
    if (entry.name.empty()) {  // a drive's root
      errno = EACCES;
      return false;
    }
    for (;;) {
      switch (TrashEntry(entry, &volume)) {
        case Outcome::Trashed:
          return true;
        case Outcome::SourceMissing:
          errno = ENOENT;
          return false;
        case Outcome::TrashMissing:
          if (!reopened) {
            // The trash folders went away: open (create) them again.
            reopened = true;
            CloseTrash(&HomeTrash);
            CloseTrash(&volume);
            continue;
          }
          return false;
        case Outcome::Failed:
          return false;
      }
    }
  });
  const int error = errno;
  CloseTrash(&volume);
  errno = error;
  return trashed;
}

void (*TrashStep)(TrashingStep step) = [](TrashingStep) {};
bool UnnamedRecords = true;

}  // namespace vq
