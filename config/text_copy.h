// Copies of strings for the configuration records, taken with calloc.
#pragma once

#include "win32.h"

// A NUL-terminated copy of the first length bytes of text, or null when it cannot be allocated.
char* CopyText(const char* text, size_t length);
