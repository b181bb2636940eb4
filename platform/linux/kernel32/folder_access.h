// How a Windows path becomes a descriptor: through the folders the calling thread listed, held open while it works
// below them, or else from the drive's root; and the check that an entry is still the one a search listed.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "folder_listing.h"
#include "last_error.h"
#include "path_syntax.h"
#include "read_ahead.h"
#include "staging_folder.h"

namespace vq {

// A folder's descriptor, shared by the Folders that stand for it; closed with the last of them.
struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  const int fd;
  bool read = false;  // its names were read: a new reading starts by going back to their start
};

// Reads the names of the open folder `descriptor` from their start into `listing`, and indexes them (see
// FolderListing::Index); false with errno set.
bool ReadNames(Descriptor* descriptor, FolderListing* listing);

// An open folder, reached from its drive's root (the prefix's drive link, the one link ever followed) through real
// folders on the root's mount, each opened without following a link or crossing a mount, and each the entry that
// the folder above listed when the thread's search there saw it.
struct Folder {
  std::shared_ptr<Descriptor> descriptor;
  int fd = -1;            // the descriptor: readable, or O_PATH when the folder may be passed through but not read
  bool readable = false;
  uint64_t device = 0, inode = 0, mount = 0;
  struct statx opened;    // what it was when opened: all a search tells of "."
  std::string prefix;     // the prefix folder whose drive link it was reached through
  std::string spelled;    // the drive and the lower-case components ("d:\data\work"): which Windows folder this is
  size_t depth = 0;       // how many components lie below the drive's root
  bool plainlySpelled = false;  // no component ends with a dot, so a path beginning with `spelled` names it
  // Its names as last read (by a search, or to look a name up); null until read, and for a folder not readable,
  // where a name is taken as spelled.
  std::shared_ptr<FolderListing> listing;
  // A searched folder's read-ahead (see read_ahead.h); last, so that it ends before the listing and descriptor go.
  ReadAhead readAhead;
};

// False with ERROR_INVALID_NAME when a component of `path` is one that Win32 refuses.
bool CheckComponents(const WindowsPath& path);

// Opens the folder the components of `path` name for a search, with its names read afresh, and holds it for the
// calling thread (and starts reading its entries ahead, until the folder goes: see read_ahead.h): from then on a
// path inside it resolves through it, its listed names reach only the entries the search describes, and the folders
// held before that do not lie on its way are let go. The folder itself is
// reached anew, as an entry of the deepest held folder above it (the one that folder's search listed), else from
// the drive's root. Fails with
// ERROR_PATH_NOT_FOUND when the drive, a folder on the way or the folder itself is missing, is a link, lies on
// another mount or is no longer the entry that was listed; with ERROR_ACCESS_DENIED when it cannot be read.
bool OpenSearchedFolder(const WindowsPath& path, std::shared_ptr<Folder>* folder);

// What a look at an entry (StatEntry) tells of which file it is.
EntryIdentity IdentityOf(const struct statx& info);

// What a call does to the entry a path names, and so how LookUpEntry checks it.
enum class EntryAction { Examine, Open, Delete, Trash, RemoveFolder };

// An entry that a Windows path names, found and checked by LookUpEntry for what a call does. Only the lookup makes
// one: a call cannot act on an entry that was not checked.
class CheckedEntry {
 public:
  CheckedEntry(CheckedEntry&& other) noexcept;
  CheckedEntry& operator=(CheckedEntry&&) = delete;
  ~CheckedEntry();

  // The folder it lies in, and its Linux name there ("" names the folder itself: a drive's root).
  const std::shared_ptr<Folder>& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // What the check saw of it (see LookUpEntry), as StatEntry sees an entry.
  const struct statx& seen() const { return seen_; }
  // Open: the descriptor opened, until the caller takes it over. Trash, and Delete where others may change the
  // folder: the entry held open (O_PATH), so that its inode number cannot pass to another file meanwhile. Else -1.
  int descriptor() const { return fd_; }
  int TakeDescriptor() { return std::exchange(fd_, -1); }
  // Sets the last error for a call on the entry that failed with errno, and answers false: a listed folder that is
  // gone is ERROR_PATH_NOT_FOUND, as Windows says of a missing folder.
  bool Failed() const;

 private:
  CheckedEntry() = default;
  friend std::optional<CheckedEntry> LookUpEntry(const char* windowsPath, EntryAction action, int openFlags);

  std::shared_ptr<Folder> folder_;
  std::string name_;
  struct statx seen_;  // filled by the check before the lookup gives the entry out
  uint32_t listedType_ = 0;
  int fd_ = -1;
};

// The one way from a Windows path to an entry a call acts on. Finds the entry `windowsPath` names, through the
// deepest folder the thread holds on its way, else from the drive's root, and checks it for `action`:
// - Delete, Trash and RemoveFolder refuse a drive's root (ERROR_ACCESS_DENIED); RemoveFolder first lets go of the
//   thread's staging folder, so that it never keeps a folder from being empty;
// - Examine and RemoveFolder look at the entry (statx, not following a link nor triggering an automount), and so
//   does Delete in a folder that only the user may change (it is unlinked in place, where no one else can exchange
//   it);
// - Open opens it with `openFlags` and O_NOATIME (without O_NOATIME where the user may not keep the access time),
//   never through a link nor onto another mount (see OpenBeneath), and looks at what opening gave;
// - Trash, and Delete in a folder that others may change, hold it open (O_PATH, the same way) and look at that;
// and what it saw must be the entry the folder's search listed (see EntryIdentity), not written since unless it is
// a folder. An entry that no search described (a name made since the search, or one in a folder that cannot be
// read) is whatever its name reaches now. On failure null, with the last error set: ERROR_FILE_NOT_FOUND when the
// folder holds no such name or the name no longer reaches the listed entry (ERROR_PATH_NOT_FOUND for a listed
// folder and a missing folder on the way), else as the failing call says. A failure is final: nothing is looked up
// again.
std::optional<CheckedEntry> LookUpEntry(const char* windowsPath, EntryAction action, int openFlags = 0);

// True when someone other than the calling user may change the entries of `folder` (rename, exchange or remove
// them): its owner is another user, or its group or others may write it (as the permission bits, which hold the mask
// of any access list, say).
bool OthersMayChange(const Folder& folder);
// True when `info` (with STATX_TYPE, STATX_MODE and STATX_UID) is a real folder that only the calling user may
// change: the user's own, writable by neither its group nor others.
bool IsPrivateFolder(const struct statx& info);

// Renames the entry `from` of the folder `fromFolder` to `to` in `toFolder` without replacing anything there: false
// with EEXIST when `to` is taken.
bool RenameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// What moving a checked entry into a private folder came to (see MoveIntoPrivateFolder).
enum class PrivateMove {
  Moved,      // the checked entry is there now
  Taken,      // the name there is taken (errno EEXIST): nothing moved
  NotListed,  // the name no longer reaches the checked entry (errno ENOENT): nothing moved, or what moved went back
  Stranded,   // another entry moved, and could not go back, its name being taken again: it stays there (errno ENOENT)
  Failed,     // nothing moved; errno tells why
};
// Moves the entry `entry` names, held by its check (see CheckedEntry::descriptor), to `toName` in `toFolder`, a
// folder on the same mount that only the calling user may change (see IsPrivateFolder), and makes sure there, where
// nobody else can exchange it, that it is the held inode. Another entry goes back under its name with a rename that
// replaces nothing. A folder moves only when `folders` says so (else Failed with EISDIR): a call asked for a file
// never moves or removes a folder.
PrivateMove MoveIntoPrivateFolder(const CheckedEntry& entry, int toFolder, const std::string& toName, bool folders);

// Opens the entry `name` of the folder `parent` with `flags`, never through a link nor onto another mount: fails with
// errno ELOOP at a link and EXDEV at a mount (openat2 refuses both where the kernel has it; elsewhere O_NOFOLLOW and
// a comparison of mount ids do).
int OpenBeneath(const Folder& parent, const char* name, int flags);
// OpenBeneath with O_NOATIME where the user may keep the access time (the file's owner): elsewhere without it, and
// then `keptAccessTime`, when given, is set false.
int OpenKeepingAccessTime(const Folder& parent, const char* name, int flags, bool* keptAccessTime = nullptr);

// After a call on a folder failed with ERROR_PATH_NOT_FOUND: when `windowsPath` names a file (not a link), the
// error becomes ERROR_DIRECTORY, Windows' answer for a file where a folder is asked for.
void ReportFileAsFolder(const char* windowsPath);

// Lets go of every folder the calling thread holds, and of its staging folder.
void ForgetHeldFolders();

}  // namespace vq
