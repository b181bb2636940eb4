// How a Windows path becomes a descriptor: through the folders the calling thread listed, held open while it works
// below them, or else from the drive's root; and the check that an entry is still the one a search listed.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>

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

// The entry a path names: its folder, its Linux name ("" names the folder itself: a drive's root), and what the
// thread's search of that folder saw of it (type 0 when no search described it: it is then whatever the name
// reaches when acted on).
struct NamedEntry {
  std::shared_ptr<Folder> folder;
  std::string name;
  EntryIdentity listed;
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

// The entry `windowsPath` names, through the deepest folder the thread holds on its way, else from the drive's
// root. A last component that the folder holds no name for fails with ERROR_FILE_NOT_FOUND.
bool FindNamedEntry(const char* windowsPath, NamedEntry* entry);

// What a look at an entry (with IdentityMask at least) tells of which file it is.
constexpr unsigned IdentityMask = STATX_TYPE | STATX_INO | STATX_MTIME | STATX_SIZE | STATX_BTIME;
EntryIdentity IdentityOf(const struct statx& info);

// True when `info` (a look at the entry, or at what opening it gave) is the file the search listed (see
// EntryIdentity), not written since unless it is a folder, or when no search described the entry; else false with
// errno ENOENT: the listed entry is gone.
bool IsListedEntry(const NamedEntry& entry, const struct statx& info);
// True when the entry's name still reaches the file the search listed, or, given `opened`, when that descriptor
// opened through the name is that file (see IsListedEntry); false with errno set.
bool CheckListedEntry(const NamedEntry& entry, int opened = -1);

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

// What moving a listed entry into a private folder came to (see MoveIntoPrivateFolder).
enum class PrivateMove {
  Moved,      // the listed entry is there now
  Taken,      // the name there is taken (errno EEXIST): nothing moved
  NotListed,  // the name reaches another entry, or none (errno ENOENT): nothing moved, or what moved went back
  Stranded,   // another entry moved, and could not go back, its name being taken again: it stays there (errno ENOENT)
  Failed,     // nothing moved; errno tells why
};
// Moves the entry `entry` names to `toName` in `toFolder`, a folder on the same mount that only the calling user may
// change (see IsPrivateFolder), and makes sure there, where nobody else can exchange it, that it is the entry the
// search listed (or, for an entry no search described, the one its name reached just before). Before the move the
// entry is opened (O_PATH, not following a link nor entering a mount) and checked against the listing, so that its
// inode number cannot pass to another file; once moved, the name in `toFolder` must reach that inode. Another entry
// goes back under its name with a rename that replaces nothing. A folder moves only when `folders` says so (else
// Failed with EISDIR): a call asked for a file never moves or removes a folder.
PrivateMove MoveIntoPrivateFolder(const NamedEntry& entry, int toFolder, const std::string& toName, bool folders);

// Opens the entry `name` of the folder `parent` with `flags`, never through a link nor onto another mount: fails with
// errno ELOOP at a link and EXDEV at a mount (openat2 refuses both where the kernel has it; elsewhere O_NOFOLLOW and
// a comparison of mount ids do).
int OpenBeneath(const Folder& parent, const char* name, int flags);

// Sets the last error for a call on `entry` that failed with `error`: a listed folder that is gone is
// ERROR_PATH_NOT_FOUND, as Windows says of a missing folder.
void SetLastErrorOfEntry(const NamedEntry& entry, int error);

// After a call on a folder failed with ERROR_PATH_NOT_FOUND: when `windowsPath` names a file (not a link), the
// error becomes ERROR_DIRECTORY, Windows' answer for a file where a folder is asked for.
void ReportFileAsFolder(const char* windowsPath);

// Lets go of every folder the calling thread holds, and of its staging folder.
void ForgetHeldFolders();

// What a call does to the entry a path names.
enum class EntryAction { Examine, Open, Delete, Trash, RemoveFolder };
// What runs once the entry a path names is found and before the call acts on it (nothing, unless a test needs to
// change the folders there, as another program may).
extern void (*EntryStep)(EntryAction action, const char* windowsPath);
// The moments of MoveIntoPrivateFolder, and what runs at each (nothing, unless a test needs to change the folders
// there, as another program may).
enum class MoveMoment {
  Checked,  // the entry is checked against the listing and held, not yet moved
  Moved,    // something moved under the entry's name, not yet checked again
};
extern void (*MoveStep)(const NamedEntry& entry, MoveMoment moment);

// Runs `act(entry)` on the entry `windowsPath` names; `act` checks the entry against the listing (see
// CheckListedEntry) and returns true on success, false with errno set. A failure is final: the path is not looked
// up again. On failure the calling thread's last error is set and false returned.
template <typename Act>
bool OnNamedEntry(const char* windowsPath, EntryAction action, Act act) {
  if (action == EntryAction::RemoveFolder) LetGoOfStagingFolder();
  NamedEntry entry;
  if (!FindNamedEntry(windowsPath, &entry)) return false;
  EntryStep(action, windowsPath);
  if (act(entry)) return true;
  SetLastErrorOfEntry(entry, errno);
  return false;
}

}  // namespace vq
