// Answers of system calls as other file systems give them, for tests to put in the stand-in's table of system calls.
#pragma once

#include <sys/types.h>

// openat on a file system without unnamed files: O_TMPFILE fails with EOPNOTSUPP; anything else opens as usual.
int OpenWithoutUnnamedFiles(int folder, const char* name, int flags, mode_t mode);
