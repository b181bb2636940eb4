// vqpurge's pieces for Windows: Ctrl+C and Ctrl+Break, and the console.
#include <io.h>

#include "console.h"
#include "vqpurge.h"
#include "win32.h"

namespace vqpurge {

namespace {

// Runs on a thread of its own; TRUE keeps the process alive until the run has stopped.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  AskToStop();
  return TRUE;
}

}  // namespace

void CatchStopRequests() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool IsTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

// A Windows path is the file's own name.
std::string FileOnDisk(const char*) { return ""; }

}  // namespace vqpurge
