// Data files for tests on Linux: set and read file times (the headers and stamps are in data_stamps.h).
#pragma once

#include <ctime>
#include <string>

#include "support/data_stamps.h"

// The local time given, in seconds since the epoch (the test's time zone).
time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second);
time_t LocalSeconds(const SYSTEMTIME& local);

// Sets a file's last-access and last-write times (seconds, no fraction), not following a link.
void SetFileTimes(const std::string& linuxPath, time_t accessed, time_t modified);
// The file's last-access time, with its nanoseconds, not following a link.
struct timespec AccessTimeOf(const std::string& linuxPath);
