// Data files for tests: headers with a given identification and version, set file times, the product's stamps.
#include "support/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/request.h"

const char* const TestIdentification = "VELMORA-Q DATA";
const char* const TestInstalledVersion = "7.2.0";
const char* const TestInstalledVersion2 = "7.1.4";
const char* const TestOldVersion = "6.0.0";

std::string DataFileBytes(const std::string& identification, const std::string& version, size_t size) {
  std::string bytes(size < 1524 ? 1524 : size, 'x');
  identification.copy(&bytes[256], 512);
  if (identification.size() < 512) bytes[256 + identification.size()] = '\0';
  version.copy(&bytes[768], 756);
  if (version.size() < 756) bytes[768 + version.size()] = '\0';
  bytes.resize(size);
  return bytes;
}

void UseExampleStamps() {
  static char identification[] = "VELMORA-Q DATA";
  static char installed[] = "7.2.0";
  static char installed2[] = "7.1.4";
  static char* versions[] = {installed, installed2, nullptr};
  FileIdentification = identification;
  InstalledVersions = versions;
}

time_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return mktime(&local);
}

SYSTEMTIME LocalSystemTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME time = {};
  time.wYear = (WORD)year;
  time.wMonth = (WORD)month;
  time.wDay = (WORD)day;
  time.wHour = (WORD)hour;
  time.wMinute = (WORD)minute;
  time.wSecond = (WORD)second;
  return time;
}

void SetFileTimes(const std::string& linuxPath, time_t accessed, time_t modified) {
  struct timespec times[2] = {{accessed, 0}, {modified, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, linuxPath.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << linuxPath;
}

struct timespec AccessTimeOf(const std::string& linuxPath) {
  struct stat st = {};
  EXPECT_EQ(lstat(linuxPath.c_str(), &st), 0) << linuxPath;
  return st.st_atim;
}
