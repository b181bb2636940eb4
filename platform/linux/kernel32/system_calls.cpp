// The system calls of the stand-in's file work, through one table that tests replace entry by entry.
#include "system_calls.h"

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vq {

constexpr SystemCalls KernelCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); },
    [](int folder, const char* name, open_how* how, size_t size) {
      return syscall(SYS_openat2, folder, name, how, size);
    },
    ::close,
    ::statx,
    ::fstat,
    ::fstatat,
    ::fstatfs,
    ::faccessat,
    ::getdents64,
    ::lseek,
    ::read,
    ::pread,
    ::preadv2,
    ::write,
    ::pwrite,
    ::ftruncate,
    ::fcntl,
    ::posix_fadvise,
    ::futimens,
    ::fchmod,
    ::mkdirat,
    ::unlinkat,
    ::renameat2,
    ::linkat,
    ::readlinkat,
    ::mkstemp,
    ::mkdtemp,
};

// Filled before any code of the program runs (constinit), whatever the order of its files.
constinit SystemCalls Sys = KernelCalls;

}  // namespace vq
