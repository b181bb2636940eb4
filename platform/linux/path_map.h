// Windows paths ("D:\Data\Work") mapped to Linux paths through the prefix's drive links.
#pragma once

#include <cerrno>
#include <string>

#include "last_error.h"
#include "win_types.h"

namespace vq {

// Maps `windowsPath` to the Linux path spelled exactly as given, without touching the disk:
// "<prefix>/dosdevices/d:/Data/Work". "." and ".." components are folded as Windows folds them, and
// "\" and "/" both separate. A drive's root comes out as "<prefix>/dosdevices/d:/", ending with "/" so that
// the drive link is followed; no other mapped path ends with "/". Fails (false, last error set) for a null
// path (ERROR_INVALID_PARAMETER), a path of MAX_PATH characters or more (ERROR_FILENAME_EXCED_RANGE), or one
// without a drive, "X:" followed by a separator or by nothing (ERROR_PATH_NOT_FOUND).
bool MapPath(const char* windowsPath, std::string* linuxPath);

// After the mapped path was not found: the Linux path whose components match ignoring (ASCII) case, with
// "z:" standing for "/" when the prefix has no z: link. A component that exists with its exact spelling is
// taken as it is; otherwise the folder is scanned. Returns false with ERROR_PATH_NOT_FOUND when the drive or
// a folder on the way is missing, and with ERROR_FILE_NOT_FOUND when only the last component is missing
// (then `linuxPath` still holds the best match, with the last component as given).
bool ResolvePathIgnoringCase(const char* windowsPath, std::string* linuxPath);

// Runs `attempt(linuxPath)` on the mapped path and, when that fails with ENOENT, once more on the path
// matched ignoring case. `attempt` returns true on success and false with errno set. On failure the
// calling thread's last error is set and false returned.
template <typename Attempt>
bool OnLinuxPath(const char* windowsPath, Attempt attempt);

template <typename Attempt>
bool OnLinuxPath(const char* windowsPath, Attempt attempt) {
  std::string linuxPath;
  if (!MapPath(windowsPath, &linuxPath)) return false;
  if (attempt(linuxPath)) return true;
  if (errno != ENOENT) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  std::string matched;
  if (!ResolvePathIgnoringCase(windowsPath, &matched)) return false;
  if (matched == linuxPath) {
    SetLastErrorFromErrno(ENOENT);
    return false;
  }
  if (attempt(matched)) return true;
  SetLastErrorFromErrno(errno);
  return false;
}

}  // namespace vq
