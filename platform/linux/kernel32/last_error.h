// The per-thread last error, and the translation of errno values into Win32 error numbers.
#pragma once

#include "win_types.h"

namespace vq {

// Maps an errno value to the documented Win32 error number closest in meaning.
DWORD ErrorFromErrno(int error);
// Sets the calling thread's last error from errno and returns it.
DWORD SetLastErrorFromErrno(int error);

}  // namespace vq
