// CreateFileA, ReadFile and SetFileTime: opening an existing file for reading without touching its access time.
#include <fcntl.h>

#include "file_time.h"
#include "handle_table.h"
#include "folder_access.h"
#include "system_calls.h"
#include "win_files.h"

namespace {

struct OpenFile : vq::HandleObject {
  static constexpr vq::HandleKind Kind = vq::HandleKind::File;
  OpenFile(int fd, DWORD access) : vq::HandleObject(Kind), fd(fd), access(access) {}
  ~OpenFile() override { vq::Sys.close(fd); }
  const int fd;
  const DWORD access;
};

// A time that SetFileTime leaves alone: none given, zero, or one of the two marks that ask a handle not
// to update (0xFFFFFFFF) or to update again (0xFFFFFFFE) that time.
bool LeavesTime(const FILETIME* time) {
  if (!time) return true;
  const uint64_t value = vq::FileTimeValue(*time);
  return value == 0 || value == ~0ULL || value == 0xFFFFFFFEFFFFFFFEULL;
}

timespec TimeToSet(const FILETIME* time) {
  if (LeavesTime(time)) return timespec{0, UTIME_OMIT};
  return vq::UnixFromFileTime(*time);
}

}  // namespace

// Opens an existing file (OPEN_EXISTING) for reading (GENERIC_READ), its attributes (FILE_READ_ATTRIBUTES)
// or its times (FILE_WRITE_ATTRIBUTES); other access or creation modes fail with ERROR_INVALID_PARAMETER.
// A symbolic link is never followed, with or without FILE_FLAG_OPEN_REPARSE_POINT: opening one fails with
// ERROR_STOPPED_ON_SYMLINK; nor is a mount entered (ERROR_NOT_SAME_DEVICE). What opening an entry that the thread's
// search listed gives is checked against the listing: another file is closed again and the call fails with
// ERROR_FILE_NOT_FOUND. Opening cannot act on anything by itself (read-only, no controlling terminal, no wait).
// Reads never update the access time (O_NOATIME) where the user owns the file; elsewhere the kernel may. Sharing modes,
// security and other flags are ignored. A FIFO is opened without waiting for a writer. A folder opens too
// (telling it apart would cost a system call per file); reading it fails.
HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD creation, DWORD, HANDLE) {
  const DWORD supported = GENERIC_READ | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  if (creation != OPEN_EXISTING || (access & ~supported) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::optional<vq::CheckedEntry> entry =
      vq::LookUpEntry(path, vq::EntryAction::Open, O_RDONLY | O_NOCTTY | O_NONBLOCK);
  if (!entry) return INVALID_HANDLE_VALUE;
  return vq::AddHandle(std::make_shared<OpenFile>(entry->TakeDescriptor(), access));
}

// Synchronous reads only. Fewer bytes than asked means the end of the file was reached; that is success.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  if (read) *read = 0;
  auto open = vq::LookUp<OpenFile>(file);
  if (!open) return FALSE;
  if (overlapped || (!buffer && toRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(open->access & GENERIC_READ)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  ssize_t count;
  do count = vq::Sys.read(open->fd, buffer, toRead);
  while (count < 0 && errno == EINTR);
  if (count < 0) {
    vq::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  if (read) *read = static_cast<DWORD>(count);
  return TRUE;
}

// Needs FILE_WRITE_ATTRIBUTES. The creation time cannot be set on Linux and is ignored. A last-access time
// of 0xFFFFFFFF:0xFFFFFFFF asks that the handle not update the access time, which its reads already do not
// (O_NOATIME), so it is accepted and changes nothing.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite) {
  auto open = vq::LookUp<OpenFile>(file);
  if (!open) return FALSE;
  if (!(open->access & FILE_WRITE_ATTRIBUTES)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (LeavesTime(lastAccess) && LeavesTime(lastWrite)) return TRUE;
  const timespec times[2] = {TimeToSet(lastAccess), TimeToSet(lastWrite)};
  if (vq::Sys.futimens(open->fd, times) != 0) {
    vq::SetLastErrorFromErrno(errno);
    return FALSE;
  }
  return TRUE;
}
