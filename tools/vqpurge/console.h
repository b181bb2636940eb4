// What vqpurge needs of the system it runs on beyond the Win32 calls the system code makes: one source for Linux
// (console_linux.cpp) and one for Windows (console_windows.cpp).
#pragma once

#include <cstdio>
#include <string>

namespace vqpurge {

// Ctrl+C, SIGINT and SIGTERM (Ctrl+C and Ctrl+Break on Windows) ask the run to stop from now on; a closed
// standard output shows as a failed write rather than ending the program.
void CatchStopRequests();
bool IsTerminal(FILE* stream);
// The file on disk that a Windows path names (or, after the action, named), where that is another path than the
// Windows one; empty where there is none.
std::string FileOnDisk(const char* windowsPath);

}  // namespace vqpurge
