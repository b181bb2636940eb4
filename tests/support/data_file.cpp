// Data files for tests on Linux: set and read file times (the headers and stamps are in data_stamps.h).
#include "support/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

// Turns local calendar times into epoch seconds, and sets or reads a file's times.
time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 has mktime work out whether daylight saving applies; 0 would put summer times an hour off
  // where it is observed.
  local.tm_isdst = -1;
  return mktime(&local);
}

time_t LocalSeconds(const SYSTEMTIME& local) {
  return LocalSeconds(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond);
}

void SetFileTimes(const std::string& linuxPath, time_t accessed, time_t modified) {
  // The order matters: utimensat takes the access time from the first element and the modification
  // time from the second.
  struct timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, linuxPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << linuxPath;
}

struct timespec AccessTimeOf(const std::string& linuxPath) {
  struct stat st = {};
  EXPECT_EQ(lstat(linuxPath.c_str(), &st), 0) << linuxPath;
  return st.st_atim;
}
