// A seam in the registry calls for tests: a function called before each call that writes opens the hive, so
// that a test can end a process between two writes as a kill would, or act as another process at that moment.
#pragma once

namespace vq {

using RegistryWriteHook = void (*)();
// Null (the default) calls nothing.
void SetRegistryWriteHook(RegistryWriteHook hook);

}  // namespace vq
