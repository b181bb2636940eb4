// The implementation of the Win32 calls the Linux build's tests run against.
#include "conformance/conformance.h"

const char* Implementation() { return "stand-in"; }
