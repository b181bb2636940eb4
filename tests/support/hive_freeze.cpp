// Stopping a process at the moments of its use of the hive that only SQLite's file layer sees: the fcntl of the
// stand-in's table of system calls, which SQLite's locks go through, stops the process once it holds the moment's
// lock.
#include "support/hive_freeze.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "system_calls.h"

namespace {

HiveMoment Moment;

// The bytes SQLite locks, as its file format describes them: a connection's exclusive lock of the database file is a
// write lock of the 510 shared bytes that follow the pending and the reserved byte (0x40000000 and on); the locks of
// the write-ahead log are bytes 120 to 127 of its index (the -shm file), the third of them the lock that rebuilding
// the index takes.
constexpr off_t SharedFirst = 0x40000000 + 2;
constexpr off_t SharedSize = 510;
constexpr off_t RecoverLockByte = 120 + 2;

bool IsLogIndex(int fd) {
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target);
  return length > 0 && std::string_view(target, static_cast<size_t>(length)).ends_with("-shm");
}

// The moment's lock, taken: a write lock of the database file's shared bytes (only a close takes it, in log mode),
// or one of the log index's locks that covers the recover lock.
bool IsMomentsLock(int fd, const struct flock& lock) {
  if (lock.l_type != F_WRLCK) return false;
  if (Moment == HiveMoment::ClosingLastConnection)
    return lock.l_start == SharedFirst && lock.l_len == SharedSize && !IsLogIndex(fd);
  return lock.l_start <= RecoverLockByte && RecoverLockByte < lock.l_start + lock.l_len && IsLogIndex(fd);
}

int StoppingFcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const int result = vq::KernelCalls.fcntl(fd, command, argument);
  const bool locks = command == F_SETLK || command == F_SETLKW;
  if (result == 0 && locks && IsMomentsLock(fd, *static_cast<struct flock*>(argument))) raise(SIGSTOP);
  return result;
}

}  // namespace

void StopAtHiveMoment(HiveMoment moment) {
  Moment = moment;
  vq::Sys.fcntl = StoppingFcntl;
}
