// SHFileOperationA (FO_DELETE: unlink, or the Trash on FOF_ALLOWUNDO) and SHChangeNotify.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "folder_access.h"
#include "trash.h"
#include "win_files.h"
#include "win_shell.h"

namespace {

bool DeleteFile(const char* path) {
  return vq::OnNamedEntry(path, vq::EntryAction::Delete, [](const vq::NamedEntry& entry) {
    if (entry.name.empty()) {
      errno = EACCES;
      return false;
    }
    return vq::CheckListedEntry(entry) && unlinkat(entry.folder->fd, entry.name.c_str(), 0) == 0;
  });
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
