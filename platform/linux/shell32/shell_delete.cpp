// SHFileOperationA (FO_DELETE: unlink, or the Trash on FOF_ALLOWUNDO) and SHChangeNotify.
#include <fcntl.h>

#include <cstring>

#include "folder_access.h"
#include "system_calls.h"
#include "trash.h"
#include "win_files.h"
#include "win_shell.h"

namespace {

// Unlinks the file (or link, FIFO, ...) that `path` names, never a folder. In a folder that others may change, the
// file (held by its check) first moves into the thread's staging folder there, is checked there and removed there:
// another entry that took its name goes back. Where no staging folder can be made, and in a folder that only the user
// may change, the file is unlinked in place.
bool DeleteFile(const char* path) {
  const std::optional<vq::CheckedEntry> entry = vq::LookUpEntry(path, vq::EntryAction::Delete);
  if (!entry) return false;
  const vq::Folder& folder = *entry->folder();
  const char* name = entry->name().c_str();
  const int staging = entry->descriptor() >= 0 ? vq::StagingFolderIn(entry->folder()) : -1;
  if (staging < 0) return vq::Sys.unlinkat(folder.fd, name, 0) == 0 || entry->Failed();
  if (vq::MoveIntoPrivateFolder(*entry, staging, entry->name(), false) != vq::PrivateMove::Moved)
    return entry->Failed();
  if (vq::Sys.unlinkat(staging, name, 0) == 0) return true;
  const int error = errno;
  vq::RenameWithoutReplacing(staging, entry->name(), folder.fd, entry->name());
  errno = error;
  return entry->Failed();
}

}  // namespace

// FO_DELETE only (other operations fail with ERROR_INVALID_PARAMETER). pFrom is a list of full paths, each
// NUL-terminated, ended by an empty one; names are taken literally (no wildcards). Each file or link is
// removed itself (a link's target is never touched); a folder is not deleted and fails. Without
// FOF_ALLOWUNDO the name is unlinked; with it the entry moves to the freedesktop.org Trash, and when that is
// impossible it stays where it is and the call fails. No dialog is ever shown, whatever the flags. The
// first failure ends the operation and its Win32 error number is returned (and set as last error);
// 0 means every name was deleted.
int SHFileOperationA(LPSHFILEOPSTRUCTA operation) {
  if (!operation || operation->wFunc != FO_DELETE || !operation->pFrom || !*operation->pFrom) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR_INVALID_PARAMETER;
  }
  operation->fAnyOperationsAborted = FALSE;
  const bool toTrash = operation->fFlags & FOF_ALLOWUNDO;
  for (const char* name = operation->pFrom; *name; name += strlen(name) + 1) {
    if (!(toTrash ? vq::MoveToTrash(name) : DeleteFile(name))) return static_cast<int>(GetLastError());
  }
  return 0;
}

// There is no shell to notify.
void SHChangeNotify(LONG, UINT, LPCVOID, LPCVOID) {}
