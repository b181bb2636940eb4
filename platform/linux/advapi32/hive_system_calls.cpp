// SQLite's file layer under the hive makes its system calls through the stand-in's table.
#include "hive_system_calls.h"

#include <sqlite3.h>

#include <cstdarg>
#include <mutex>

#include "system_calls.h"

namespace vq {
namespace {

// SQLite's calls by its names and shapes, each made through the table's entry for it. Looked up in the table at each
// call, so that a replaced entry serves SQLite too.
int Open(const char* path, int flags, int mode) { return Sys.open(path, flags, static_cast<mode_t>(mode)); }
int Close(int fd) { return Sys.close(fd); }
int Access(const char* path, int mode) { return Sys.faccessat(AT_FDCWD, path, mode, 0); }
int Stat(const char* path, struct stat* info) { return Sys.fstatat(AT_FDCWD, path, info, 0); }
int Lstat(const char* path, struct stat* info) { return Sys.fstatat(AT_FDCWD, path, info, AT_SYMLINK_NOFOLLOW); }
int Fstat(int fd, struct stat* info) { return Sys.fstat(fd, info); }
int Ftruncate(int fd, off_t size) { return Sys.ftruncate(fd, size); }
int Fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);  // an int or a pointer, as the C library's own fcntl takes it
  va_end(arguments);
  return Sys.fcntl(fd, command, argument);
}
ssize_t Read(int fd, void* buffer, size_t size) { return Sys.read(fd, buffer, size); }
ssize_t Pread(int fd, void* buffer, size_t size, off_t offset) { return Sys.pread(fd, buffer, size, offset); }
ssize_t Write(int fd, const void* buffer, size_t size) { return Sys.write(fd, buffer, size); }
ssize_t Pwrite(int fd, const void* buffer, size_t size, off_t offset) { return Sys.pwrite(fd, buffer, size, offset); }
int Unlink(const char* path) { return Sys.unlinkat(AT_FDCWD, path, 0); }

template <typename Call>
void Route(sqlite3_vfs* layer, const char* name, Call call) {
  // A call this SQLite is built without is not in its table (SQLITE_NOTFOUND): nothing to route.
  layer->xSetSystemCall(layer, name, reinterpret_cast<sqlite3_syscall_ptr>(call));
}

}  // namespace

void RouteHiveCalls() {
  static std::once_flag routed;
  std::call_once(routed, [] {
    sqlite3_vfs* layer = sqlite3_vfs_find("unix");
    if (!layer || layer->iVersion < 3 || !layer->xSetSystemCall) return;
    Route(layer, "open", Open);
    Route(layer, "close", Close);
    Route(layer, "access", Access);
    Route(layer, "stat", Stat);
    Route(layer, "lstat", Lstat);
    Route(layer, "fstat", Fstat);
    Route(layer, "ftruncate", Ftruncate);
    Route(layer, "fcntl", Fcntl);
    Route(layer, "read", Read);
    Route(layer, "pread", Pread);
    Route(layer, "pread64", Pread);
    Route(layer, "write", Write);
    Route(layer, "pwrite", Pwrite);
    Route(layer, "pwrite64", Pwrite);
    Route(layer, "unlink", Unlink);
  });
}

}  // namespace vq
