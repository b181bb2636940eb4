// Answers of system calls as other file systems give them, for tests to put in the stand-in's table of system calls.
#include "support/file_system_answers.h"

#include <fcntl.h>

#include <cerrno>

#include "system_calls.h"

int OpenWithoutUnnamedFiles(int folder, const char* name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return vq::KernelCalls.openat(folder, name, flags, mode);
}
