// The system calls of the stand-in's file work (kernel32, shell32, advapi32 and the SQLite file layer under the hive),
// made through one table that a test replaces entry by entry: to make a call fail, or answer as an older kernel or
// another file system would.
#pragma once

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <ctime>
#include <type_traits>
#include <utility>

namespace vq {

// One entry a call, named and shaped as the C library's call of that name (openat2, which the C library lacks, as
// the kernel's). A call made once per process (the environment, the user's identity, the threads) is not here.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*openat)(int folder, const char* name, int flags, mode_t mode);
  long (*openat2)(int folder, const char* name, open_how* how, size_t size);
  int (*close)(int fd);
  int (*statx)(int folder, const char* name, int flags, unsigned mask, struct statx* info);
  int (*fstat)(int fd, struct stat* info);
  int (*fstatat)(int folder, const char* name, struct stat* info, int flags);
  int (*fstatfs)(int fd, struct statfs* info);
  int (*faccessat)(int folder, const char* name, int mode, int flags);
  ssize_t (*getdents64)(int fd, void* buffer, size_t size);
  off_t (*lseek)(int fd, off_t offset, int whence);
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*pread)(int fd, void* buffer, size_t size, off_t offset);
  ssize_t (*preadv2)(int fd, const iovec* vectors, int count, off_t offset, int flags);
  ssize_t (*write)(int fd, const void* buffer, size_t size);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t size, off_t offset);
  int (*ftruncate)(int fd, off_t size);
  int (*fcntl)(int fd, int command, ...);
  int (*posix_fadvise)(int fd, off_t offset, off_t length, int advice);
  int (*futimens)(int fd, const timespec times[2]);
  int (*fchmod)(int fd, mode_t mode);
  int (*mkdirat)(int folder, const char* name, mode_t mode);
  int (*unlinkat)(int folder, const char* name, int flags);
  int (*renameat2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  ssize_t (*readlinkat)(int folder, const char* name, char* buffer, size_t size);
  int (*mkstemp)(char* pattern);
  char* (*mkdtemp)(char* pattern);
};

// The kernel's own calls.
extern const SystemCalls KernelCalls;
// The calls the stand-in makes: KernelCalls, but for the entries a test replaced. An entry changes only while no
// other thread of the stand-in makes calls (before a search starts, or once its folders are let go).
extern SystemCalls Sys;

// For tests: `replacement` stands in the entry `Entry` of Sys (&SystemCalls::renameat2, ...) while this lives; the
// entry as it was comes back after.
template <auto Entry>
class ReplacedCall {
 public:
  using Call = std::remove_reference_t<decltype(std::declval<SystemCalls&>().*Entry)>;
  explicit ReplacedCall(Call replacement) : before_(Sys.*Entry) { Sys.*Entry = replacement; }
  ~ReplacedCall() { Sys.*Entry = before_; }
  ReplacedCall(const ReplacedCall&) = delete;
  ReplacedCall& operator=(const ReplacedCall&) = delete;

 private:
  const Call before_;
};

}  // namespace vq
