// Seams in the registry calls for tests: a function called before each call that writes opens the hive, so
// that a test can end a process between two writes as a kill would, or act as another process at that moment;
// and the closing of the process's connection to the hive, as at the process's end.
#pragma once

namespace vq {

using RegistryWriteHook = void (*)();
// Null (the default) calls nothing.
void SetRegistryWriteHook(RegistryWriteHook hook);
// Closes the process's kept connection to the hive; the next registry call opens it again.
void CloseHiveConnection();

}  // namespace vq
