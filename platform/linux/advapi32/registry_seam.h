// Seams in the registry calls for tests: a function called before each call that writes opens the hive, so that a
// test can end a process between two writes as a kill would, or act as another process at that moment; and one
// called before each read of a value, which can fail the read as the registry may.
// They stand between registry calls, a moment that no system call marks (the table of system calls, system_calls.h,
// serves faults of the hive's files), where another process may take the hive and this one holds nothing of it.
#pragma once

#include "win_types.h"

namespace vq {

using RegistryWriteHook = void (*)();
// Null (the default) calls nothing.
void SetRegistryWriteHook(RegistryWriteHook hook);

// Called by RegQueryValueExA with the value's name before it opens the hive: ERROR_SUCCESS lets the read go on, any
// other result fails it with that result. Null (the default) calls nothing.
using RegistryReadHook = LONG (*)(const char* valueName);
void SetRegistryReadHook(RegistryReadHook hook);

}  // namespace vq
