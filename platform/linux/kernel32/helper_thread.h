// Threads of the stand-in's own (read-ahead, closing, making files ahead), which never run the program's code.
#pragma once

namespace vq {

// Starts `run(argument)` on a detached thread named `name` (at most 15 characters), with every signal blocked so
// that signals go to the program's own threads; false when no thread could be started.
bool StartHelperThread(void* (*run)(void*), void* argument, const char* name);

}  // namespace vq
