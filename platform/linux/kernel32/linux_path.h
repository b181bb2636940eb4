// The Linux file a Windows path names, for programs that tell people where a file was.
#pragma once

#include <string>

namespace vq {

// The Linux path of the entry `windowsPath` names, found as every call finds it: through the calling thread's held
// folders, so that a name a search listed still gives where its entry was after the entry has gone. Empty when the
// path names nothing. The last error is kept.
std::string LinuxPathOf(const char* windowsPath);

}  // namespace vq
