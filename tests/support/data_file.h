// Data files for tests: headers with a given identification and version, set file times, the product's stamps.
#pragma once

#include <ctime>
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

// The local time given, in seconds since the epoch (the test's time zone).
time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);
SYSTEMTIME LocalSystemTime(int year, int month, int day, int hour, int minute, int second);

// Sets a file's last-access and last-write times (seconds, no fraction), not following a link.
void SetFileTimes(const std::string& linuxPath, time_t accessed, time_t modified);
// The file's last-access time, with its nanoseconds, not following a link.
struct timespec AccessTimeOf(const std::string& linuxPath);
