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
#include <string>

#include "file_attributes.h"
#include "last_error.h"
#include "folder_access.h"
#include "win_files.h"

namespace vq {
namespace {

// One trash folder, opened once and kept for the process: the home trash, or a volume's
// $topdir/.Trash/$uid or $topdir/.Trash-$uid.
struct TrashFolder {
  std::string top;  // a volume trash's $topdir (Path= is written relative to it); empty for the home trash
  int info = -1;    // descriptors of info/ and files/
  int files = -1;
  uint64_t mount = 0;  // the mount that files/ lies on
};

// The folder a file was last trashed from, with its absolute path without links: files are usually
// trashed folder by folder, so the folder's real path is worked out once per folder, not per file.
struct KnownFolder {
  uint64_t device = 0, inode = 0;
  std::string absolute;
};

std::mutex TrashLock;
std::string HomeTrashPath;  // the home trash that HomeTrash was opened for
TrashFolder HomeTrash;
std::map<uint64_t, TrashFolder> VolumeTrashes;  // by mount
// The last suffix used for a name that clashed in a trash, so that the next clash does not try them all.
std::map<std::string, unsigned> LastSuffix;
KnownFolder LastFolder;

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
// lies on the same mount (a rename can reach it), else the volume's own.
TrashFolder* TrashFor(uint64_t mount, const std::string& absolute) {
  TrashFolder* home = OpenHomeTrash();
  if (!home) return nullptr;
  if (home->mount == mount) return home;
  auto found = VolumeTrashes.find(mount);
  if (found != VolumeTrashes.end()) return &found->second;
  TrashFolder trash;
  if (!OpenVolumeTrash(TopOfMount(absolute, mount), &trash)) return nullptr;
  return &(VolumeTrashes[mount] = trash);
}

// Forgets every opened trash (their folders went away), so that the next use opens (creates) them again.
void ForgetTrashes() {
  CloseTrash(&HomeTrash);
  for (auto& [mount, trash] : VolumeTrashes) CloseTrash(&trash);
  VolumeTrashes.clear();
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

std::string TrashInfo(const std::string& path) {
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char date[80];
  snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return "[Trash Info]\nPath=" + PercentEncoded(path) + "\nDeletionDate=" + date + "\n";
}

// Writes info/<name>.trashinfo, created exclusively: false with EEXIST when the name is taken.
bool WriteTrashInfo(const TrashFolder& trash, const std::string& infoName, const std::string& text) {
  const int fd = openat(trash.info, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int error = errno;
  if (close(fd) != 0 || !written) {
    unlinkat(trash.info, infoName.c_str(), 0);
    errno = written ? EIO : error;
    return false;
  }
  return true;
}

// Moves the entry `source` of `folder` into files/<name> without replacing anything there.
bool MoveIntoTrash(const Folder& folder, const std::string& source, const TrashFolder& trash, const std::string& name) {
  if (renameat2(folder.fd, source.c_str(), trash.files, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without RENAME_NOREPLACE: check first, then rename.
  struct stat st;
  if (fstatat(trash.files, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return false;
  }
  return renameat(folder.fd, source.c_str(), trash.files, name.c_str()) == 0;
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

// Trashes the entry `name` of `folder`. errno tells why when it fails.
Outcome TrashEntry(const Folder& folder, const std::string& name) {
  if (LastFolder.device != folder.device || LastFolder.inode != folder.inode || LastFolder.absolute.empty()) {
    KnownFolder known{folder.device, folder.inode, {}};
    if (!AbsolutePathOf(folder, &known.absolute)) return Outcome::Failed;
    LastFolder = std::move(known);
  }
  const std::string& absolute = LastFolder.absolute;
  TrashFolder* trash = TrashFor(folder.mount, absolute);
  if (!trash) return Outcome::Failed;
  std::string original = (absolute == "/" ? "" : absolute) + "/" + name;
  if (!trash->top.empty()) original.erase(0, trash->top == "/" ? 1 : trash->top.size() + 1);
  const std::string text = TrashInfo(original);
  // The entry's own name first, then name.2, name.3, ... (continuing after the last clash of that name).
  unsigned suffix = 1;
  for (;;) {
    const std::string trashed = suffix == 1 ? name : name + "." + std::to_string(suffix);
    const std::string infoName = trashed + ".trashinfo";
    if (!WriteTrashInfo(*trash, infoName, text)) {
      if (errno == ENOENT) return Outcome::TrashMissing;
      if (errno != EEXIST) return Outcome::Failed;
    } else if (MoveIntoTrash(folder, name, *trash, trashed)) {
      if (suffix > 1) LastSuffix[name] = suffix;
      return Outcome::Trashed;
    } else {
      const int error = errno;
      unlinkat(trash->info, infoName.c_str(), 0);
      errno = error;
      if (error == ENOENT) {
        struct stat st;
        return fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? Outcome::TrashMissing
                                                                               : Outcome::SourceMissing;
      }
      if (error != EEXIST) return Outcome::Failed;
    }
    if (suffix == UINT_MAX) return Outcome::Failed;
    auto last = LastSuffix.find(name);
    suffix = (suffix == 1 && last != LastSuffix.end()) ? last->second + 1 : suffix + 1;
  }
}

}  // namespace

// Files, links and folders move whole with one rename into files/ after their .trashinfo is written.
// On a name clash the trashed name gets a suffix (name.2, name.3, ...). A name too long to carry the
// ".trashinfo" suffix within NAME_MAX cannot be trashed. When the home trash cannot be opened or created,
// nothing is trashed.
bool MoveToTrash(const char* windowsPath) {
  std::lock_guard<std::mutex> lock(TrashLock);
  bool reopened = false;
  return OnNamedEntry(windowsPath, [&](const Folder& folder, const std::string& name) {
    if (name.empty()) {  // a drive's root
      errno = EACCES;
      return false;
    }
    for (;;) {
      switch (TrashEntry(folder, name)) {
        case Outcome::Trashed:
          return true;
        case Outcome::SourceMissing:
          errno = ENOENT;
          return false;
        case Outcome::TrashMissing:
          if (!reopened) {
            reopened = true;
            ForgetTrashes();
            continue;
          }
          return false;
        case Outcome::Failed:
          return false;
      }
    }
  });
}

}  // namespace vq
