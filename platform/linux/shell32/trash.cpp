// The freedesktop.org Trash: moving a file there, restorable by desktop file managers and trash-cli.
#include "trash.h"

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
#include "folder_access.h"
#include "unnamed_files.h"
#include "last_error.h"
#include "system_calls.h"
#include "win_files.h"

namespace vq {
namespace {

// One trash folder: the home trash (opened once and kept for the process), or a volume's $topdir/.Trash/$uid
// or $topdir/.Trash-$uid (opened for one trashing and closed after it, so that the volume can be unmounted).
struct TrashFolder {
  std::string top;  // a volume trash's $topdir as the kernel names it (Path= is relative to it); "" for the home trash
  int info = -1;    // descriptors of info/ and files/
  int files = -1;
  uint64_t mount = 0;  // the mount that files/ lies on
};

std::mutex TrashLock;
std::string HomeTrashPath;  // the home trash that HomeTrash was opened for
TrashFolder HomeTrash;
// The trashes whose stale records this process has removed.
std::set<std::string> CleanedTrashes;
// The last suffix used for a name that clashed in a trash, so that the next clash does not try them all.
std::map<std::string, unsigned> LastSuffix;

constexpr unsigned FolderStatMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_MNT_ID;

bool StatFolder(int fd, struct statx* info) { return Sys.statx(fd, "", AT_EMPTY_PATH, FolderStatMask, info) == 0; }

void CloseTrash(TrashFolder* trash) {
  ForgetUnnamedFilesIn(trash->info);
  if (trash->info >= 0) Sys.close(trash->info);
  if (trash->files >= 0) Sys.close(trash->files);
  *trash = TrashFolder{};
}

// Creates `path` and its missing parents as folders private to the user; true when each is there now (a file in the
// place of the last is found when it is opened as a folder).
bool MakeFolders(const std::string& path) {
  if (Sys.mkdirat(AT_FDCWD, path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  if (errno != ENOENT) return false;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || !MakeFolders(path.substr(0, slash))) return false;
  return Sys.mkdirat(AT_FDCWD, path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Where a file system has no unnamed files, records are written under a temporary name that no Trash tool reads
// (they read only names ending with ".trashinfo"), and get their final name whole, before the file moves.
constexpr std::string_view TemporaryRecordPrefix = ".vqclean-record-";
// A temporary record, or a record whose file never arrived, this much older than now was left by a trashing
// that was killed.
constexpr time_t StaleAfterSeconds = 5 * 60;
constexpr std::string_view RecordSuffix = ".trashinfo";

// Removes what the user's killed trashings left in `trash`: the user's own temporary records, and records without
// their file in files/, once they are some minutes old (a trashing under way elsewhere is younger).
void RemoveStaleRecords(const TrashFolder& trash) {
  const int fd = Sys.openat(trash.info, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  Descriptor folder(fd);
  FolderListing names;
  if (!ReadNames(&folder, &names)) return;
  const time_t now = time(nullptr);
  for (size_t position = 0; position < names.Count(); position++) {
    const char* const entry = names.NameAt(position);
    const std::string_view name(entry);
    const bool temporary = name.substr(0, TemporaryRecordPrefix.size()) == TemporaryRecordPrefix;
    const bool record = name.size() > RecordSuffix.size() &&
                        name.substr(name.size() - RecordSuffix.size()) == RecordSuffix;
    if (!temporary && !record) continue;
    struct stat st;
    if (Sys.fstatat(trash.info, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != EffectiveUser() || st.st_mtime > now - StaleAfterSeconds)
      continue;
    if (record) {
      const std::string file(name.substr(0, name.size() - RecordSuffix.size()));
      if (Sys.fstatat(trash.files, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) continue;
    }
    Sys.unlinkat(trash.info, entry, 0);
  }
}

// The absolute path of the open folder `fd`, without links, as the kernel names it now.
bool PathOf(int fd, std::string* path) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = Sys.readlinkat(AT_FDCWD, link, target, sizeof target - 1);
  if (length <= 0 || target[0] != '/') return false;
  path->assign(target, static_cast<size_t>(length));
  return true;
}

// Opens the folder `name` of the folder `parent`, made (0700) when missing, without following a link: its
// descriptor, or -1 (errno EACCES when it is not a real folder that only the user may change).
int OpenPrivateFolder(int parent, const char* name) {
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = Sys.openat(parent, name, flags, 0);
  if (fd < 0 && errno == ENOENT && (Sys.mkdirat(parent, name, 0700) == 0 || errno == EEXIST))
    fd = Sys.openat(parent, name, flags, 0);
  if (fd < 0 && errno != ELOOP && errno != ENOTDIR) return -1;
  struct statx info;
  if (fd >= 0 && StatFolder(fd, &info) && IsPrivateFolder(info)) return fd;
  if (fd >= 0) Sys.close(fd);
  errno = EACCES;
  return -1;
}

// Opens the trash `name` of the folder `parent` (made as needed) into `trash`: it, its info/ and its files/ each a
// real folder that only the user may change, opened without following a link. The first time a process opens the
// trash at `path`, the stale records of that trash are removed.
bool OpenTrashIn(int parent, const char* name, const std::string& path, TrashFolder* trash) {
  const int folder = OpenPrivateFolder(parent, name);
  if (folder < 0) return false;
  trash->info = OpenPrivateFolder(folder, "info");
  trash->files = trash->info >= 0 ? OpenPrivateFolder(folder, "files") : -1;
  struct statx files;
  const bool opened = trash->files >= 0 && StatFolder(trash->files, &files);
  const int error = errno;
  Sys.close(folder);
  if (!opened) {
    CloseTrash(trash);
    errno = error;
    return false;
  }
  trash->mount = MountOf(files);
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

// The home trash, opened (and created, with $XDG_DATA_HOME itself if missing) on first use and again whenever the
// environment names another one. The data folder is the user's, reached by its path as the environment gives it;
// the trash in it is checked as any trash is.
TrashFolder* OpenHomeTrash() {
  const std::string location = HomeTrashLocation();
  if (location.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  if (HomeTrash.files >= 0 && location == HomeTrashPath) return &HomeTrash;
  CloseTrash(&HomeTrash);
  const size_t slash = location.rfind('/');
  const std::string data = slash == 0 ? "/" : location.substr(0, slash);
  if (!MakeFolders(data)) return nullptr;
  const int parent = Sys.open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (parent < 0) return nullptr;
  const bool opened = OpenTrashIn(parent, location.c_str() + slash + 1, location, &HomeTrash);
  const int error = errno;
  Sys.close(parent);
  errno = error;
  if (!opened) return nullptr;
  HomeTrashPath = location;
  return &HomeTrash;
}

// The top folder of the mount that `folder` lies on, reached from it by "..", never by a name: an O_PATH
// descriptor, or -1 with errno set.
int TopOfMount(const Folder& folder) {
  int here = -1;  // the level reached, once above the folder
  struct statx at = folder.opened;
  for (;;) {
    const int current = here >= 0 ? here : folder.fd;
    if (IsMountRoot(at)) return here >= 0 ? here : Sys.openat(folder.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    const int above = Sys.openat(current, "..", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    struct statx up;
    if (above < 0 || !StatFolder(above, &up)) {
      const int error = errno;
      if (above >= 0) Sys.close(above);
      if (here >= 0) Sys.close(here);
      errno = error;
      return -1;
    }
    // Above the root lies the root itself; and where the kernel does not mark the tops of mounts, another mount lies
    // above the top.
    if ((DeviceOf(up) == DeviceOf(at) && up.stx_ino == at.stx_ino) || MountOf(up) != folder.mount) {
      Sys.close(above);
      return here >= 0 ? here : Sys.openat(folder.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    }
    if (here >= 0) Sys.close(here);
    here = above;
    at = up;
  }
}

// The trash of the volume that `folder` lies on, found from the folder's descriptor: $topdir/.Trash/$uid when
// $topdir/.Trash is a real folder with the sticky bit, else $topdir/.Trash-$uid (see OpenTrashIn). Fails with
// EACCES when neither is sound.
bool OpenVolumeTrash(const Folder& folder, TrashFolder* trash) {
  const int top = TopOfMount(folder);
  if (top < 0) return false;
  std::string path;
  bool opened = false;
  if (PathOf(top, &path)) {
    const std::string uid = std::to_string(EffectiveUser()), base = path == "/" ? "" : path;
    const int shared = Sys.openat(top, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    struct statx info;
    if (shared >= 0) {
      if (StatFolder(shared, &info) && (info.stx_mode & S_ISVTX))
        opened = OpenTrashIn(shared, uid.c_str(), base + "/.Trash/" + uid, trash);
      Sys.close(shared);
    }
    if (!opened) opened = OpenTrashIn(top, (".Trash-" + uid).c_str(), base + "/.Trash-" + uid, trash);
  }
  const int error = errno;
  Sys.close(top);
  errno = error;
  if (opened) trash->top = path;
  return opened;
}

// The trash for an entry of `folder`: the home trash when it lies on the folder's mount (a rename can reach it),
// else the volume's own, opened into `volume`.
TrashFolder* TrashFor(const Folder& folder, TrashFolder* volume) {
  TrashFolder* home = OpenHomeTrash();
  if (!home) return nullptr;
  if (home->mount == folder.mount) return home;
  if (volume->files < 0 && !OpenVolumeTrash(folder, volume)) return nullptr;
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

// Writes `text` at once; false with errno set, EIO for a write cut short.
bool WriteWhole(int fd, const std::string& text) {
  const ssize_t written = Sys.write(fd, text.data(), text.size());
  if (written == static_cast<ssize_t>(text.size())) return true;
  if (written >= 0) errno = EIO;
  return false;
}

// Writes `text` into a new pending record of `trash`. The home trash's unnamed records are made ahead, on another
// thread, for a thread that trashes many files.
bool WritePendingRecord(const TrashFolder& trash, const std::string& text, PendingRecord* pending) {
  pending->fd = &trash == &HomeTrash ? TakeUnnamedFile(trash.info) : -1;
  if (pending->fd < 0) pending->fd = Sys.openat(trash.info, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (pending->fd >= 0) {
    if (WriteWhole(pending->fd, text)) return true;
    const int error = errno;
    Sys.close(pending->fd);
    pending->fd = -1;
    errno = error;
    return false;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  static unsigned counter = 0;
  for (;;) {
    pending->temporary = std::string(TemporaryRecordPrefix) + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const int fd = Sys.openat(trash.info, pending->temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    const bool written = WriteWhole(fd, text);
    const int error = errno;
    if (Sys.close(fd) == 0 && written) return true;
    Sys.unlinkat(trash.info, pending->temporary.c_str(), 0);
    errno = written ? EIO : error;
    return false;
  }
}

// Forgets a pending record that was not named.
void DropPendingRecord(const TrashFolder& trash, PendingRecord* pending) {
  const int error = errno;
  if (pending->fd >= 0) Sys.close(pending->fd);
  if (!pending->temporary.empty()) Sys.unlinkat(trash.info, pending->temporary.c_str(), 0);
  *pending = PendingRecord{};
  errno = error;
}

// True when the open folder `fd` has been removed.
bool Vanished(int fd) {
  struct stat st;
  return Sys.fstat(fd, &st) == 0 && st.st_nlink == 0;
}

// Gives the pending record the name `record` in info/, whole at once and without replacing anything there:
// false with EEXIST when the name is taken. A named record is pending no more.
bool NameRecord(const TrashFolder& trash, PendingRecord* pending, const std::string& record) {
  bool named;
  if (pending->fd >= 0) {
    // Linking the descriptor itself needs a capability that most users lack (the kernel then says ENOENT or
    // EPERM): after the first such refusal, the process links it through /proc/self/fd.
    static bool linksDescriptors = true;
    named = linksDescriptors && Sys.linkat(pending->fd, "", trash.info, record.c_str(), AT_EMPTY_PATH) == 0;
    if (!named && (!linksDescriptors || errno == ENOENT || errno == EPERM)) {
      linksDescriptors = false;
      const std::string self = "/proc/self/fd/" + std::to_string(pending->fd);
      named = Sys.linkat(AT_FDCWD, self.c_str(), trash.info, record.c_str(), AT_SYMLINK_FOLLOW) == 0;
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

enum class Outcome { Trashed, Failed, SourceMissing, TrashMissing };

// The Path= of entries of `folder` going to `trash`, not yet percent-encoded: where the folder is at this moment, as
// its descriptor tells (it may have moved since it was listed), and relative to the top of a volume trash's mount.
bool OriginalFolder(const Folder& folder, const TrashFolder& trash, std::string* original) {
  if (!PathOf(folder.fd, original)) return false;
  if (*original != "/") *original += '/';
  if (trash.top.empty()) return true;
  const std::string top = trash.top == "/" ? "/" : trash.top + '/';
  if (original->compare(0, top.size(), top) != 0) {  // not below the top of its own mount, as the kernel names it
    errno = EXDEV;
    return false;
  }
  original->erase(0, top.size());
  return true;
}

// Trashes `entry`, into `volume` when it lies on a volume without the home trash. The entry moves into files/, where
// no one else can change it, and is checked there to be the held entry: another entry goes back. errno tells why it
// fails.
Outcome TrashEntry(const CheckedEntry& entry, TrashFolder* volume) {
  const std::string& name = entry.name();
  TrashFolder* trash = TrashFor(*entry.folder(), volume);
  std::string original;
  if (!trash || !OriginalFolder(*entry.folder(), *trash, &original)) return Outcome::Failed;
  const std::string text = TrashInfo(PercentEncoded(original) + PercentEncoded(name));
  // The entry's own name first, then name.2, name.3, ... (continuing after the last clash of that name).
  const std::string base = TrashedBaseName(name);
  PendingRecord pending;
  Outcome outcome = Outcome::Failed;
  for (unsigned suffix = 1;;) {
    if (pending.fd < 0 && pending.temporary.empty()) {
      if (!WritePendingRecord(*trash, text, &pending))
        return errno == ENOENT || Vanished(trash->info) ? Outcome::TrashMissing : Outcome::Failed;
    }
    const std::string trashed = suffix == 1 ? base : base + "." + std::to_string(suffix);
    const std::string record = trashed + std::string(RecordSuffix);
    if (NameRecord(*trash, &pending, record)) {
      const PrivateMove moved = MoveIntoPrivateFolder(entry, trash->files, trashed, true);
      if (moved == PrivateMove::Moved) {
        if (suffix > 1) LastSuffix[base] = suffix;
        return Outcome::Trashed;
      }
      // Another entry that could not go back stays in the Trash with the record, which names where it was.
      if (moved == PrivateMove::Stranded) return Outcome::SourceMissing;
      const int error = errno;
      Sys.unlinkat(trash->info, record.c_str(), 0);  // the file did not move: its record goes
      errno = error;
      if (moved == PrivateMove::NotListed)
        return Vanished(trash->files) ? Outcome::TrashMissing : Outcome::SourceMissing;
      if (moved != PrivateMove::Taken) return Outcome::Failed;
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
// unnamed, then named at once), and are checked there to be the entry the lookup checked and held (see LookUpEntry,
// MoveIntoPrivateFolder). On a name
// clash the trashed name gets a suffix (name.2, name.3, ...); a name too long for its record is shortened in files/
// and info/. When the home trash cannot be opened or
// created, nothing is trashed.
bool MoveToTrash(const char* windowsPath) {
  std::lock_guard<std::mutex> lock(TrashLock);
  const std::optional<CheckedEntry> entry = LookUpEntry(windowsPath, EntryAction::Trash);
  if (!entry) return false;
  TrashFolder volume;
  Outcome outcome = TrashEntry(*entry, &volume);
  if (outcome == Outcome::TrashMissing) {
    // The trash folders went away: open (create) them again.
    CloseTrash(&HomeTrash);
    CloseTrash(&volume);
    outcome = TrashEntry(*entry, &volume);
  }
  if (outcome == Outcome::SourceMissing) errno = ENOENT;
  const int error = errno;
  CloseTrash(&volume);
  errno = error;
  return outcome == Outcome::Trashed || entry->Failed();
}

}  // namespace vq
