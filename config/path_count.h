// Counting the path values of the product key, and keeping "Path List Size" equal to that count while runs in
// other processes delete path values and write their own counts.
#pragma once

#include "win32.h"

// Counts the path values, up to where validation's pass would end (no value left, or a name that does not fit
// its buffer). With a path, also finds the first path value that names it (ignoring case) and copies its name
// into match, which stays empty when none does. False when the key, or a path value read for the search, could
// not be read.
bool CountPathValues(HKEY key, DWORD* count, const char* path = nullptr, char* match = nullptr);

// Takes the count again and writes it while "Path List Size" holds another number. Another process may delete a
// value, or write its own count, between a count and its write; so whichever process writes a count takes it
// again after its write, and the last one leaves the true number.
void SettlePathListSize(HKEY key);
