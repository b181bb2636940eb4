// A seam in the registry calls for tests: a function called after each write has reached the hive, so that a
// test can end a process between two writes as a kill would.
#pragma once

namespace vq {

using RegistryWriteHook = void (*)();
// Null (the default) calls nothing.
void SetRegistryWriteHook(RegistryWriteHook hook);

}  // namespace vq
