// Counting the path values of the product key, finding the one that names a folder, and keeping "Path List
// Size" equal to the count while runs in other processes delete path values and write their own counts.
#pragma once

#include "win32.h"

// Counts the path values as validation's pass does, which ends at the last value or at a name that does not fit
// its buffer. False when the key could not be read.
bool CountPathValues(HKEY key, DWORD* count);

// Finds the first path value that names the path (ignoring case), enumerating until it: its name goes into match,
// which stays empty when none does. False when the key, or a path value read on the way, could not be read.
bool FindPathValue(HKEY key, const char* path, char* match);

// Takes the count again and writes it while "Path List Size" holds another number. Another process may delete a
// value, or write its own count, between a count and its write; so whichever process writes a count takes it
// again after its write, and the last one leaves the true number.
void SettlePathListSize(HKEY key);
