// The per-thread last error, and the translation of errno values into Win32 error numbers.
#include "last_error.h"

#include <cerrno>

#include "win_files.h"

namespace {
// Reading the value does not clear it, and success through these functions does not reset it, so
// it tells something only after a call that reported failure.
thread_local DWORD LastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return LastError; }

void SetLastError(DWORD error) { LastError = error; }

namespace vq {

DWORD ErrorFromErrno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    // ENOENT does not tell a missing last component from a missing parent folder; a caller that
    // must answer ERROR_PATH_NOT_FOUND for the latter has to find that out itself.
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: return ERROR_DISK_FULL;
    case EBUSY: return ERROR_BUSY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case EISDIR: return ERROR_DIRECTORY;
    case ELOOP: return ERROR_STOPPED_ON_SYMLINK;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    // On Linux EOPNOTSUPP has the same value, so a case of its own would not compile.
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_CANTREAD;
    // An errno without a case still comes out as a failure: only 0 gives ERROR_SUCCESS.
    default: return ERROR_INVALID_FUNCTION;
  }
}

DWORD SetLastErrorFromErrno(int error) {
  DWORD translated = ErrorFromErrno(error);
  SetLastError(translated);
  return translated;
}

}  // namespace vq
