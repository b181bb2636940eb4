// The implementation of the Win32 calls the Windows build's tests run against: Wine, or Windows itself.
#include "conformance/conformance.h"
#include "scratch.h"

const char* Implementation() { return RunningUnderWine() ? "Wine" : "Windows"; }
