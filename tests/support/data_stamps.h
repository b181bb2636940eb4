// Data-file headers and the example product's stamps for tests; portable, so the Windows tests share it.
#pragma once

#include <string>

#include "win32.h"

// The example product's identification and the versions its executed editions write.
extern const char* const TestIdentification;
extern const char* const TestInstalledVersion;   // "7.2.0"
extern const char* const TestInstalledVersion2;  // "7.1.4"
extern const char* const TestOldVersion;         // "6.0.0": written by an edition that never ran

// size bytes (1524 by default) holding identification at offset 256 and version at offset 768, each
// followed by a NUL when it leaves room for one; the other bytes are a fixed filler that is never NUL.
std::string DataFileBytes(const std::string& identification, const std::string& version, size_t size = 1524);

// Points FileIdentification and InstalledVersions at the example product's stamps (7.2.0 and 7.1.4 installed).
void UseExampleStamps();

// A local time in whole seconds.
SYSTEMTIME LocalSystemTime(int year, int month, int day, int hour, int minute, int second);
// The local time `seconds` from now (before it when negative), in whole seconds.
SYSTEMTIME LocalTimeFromNow(long long seconds);
