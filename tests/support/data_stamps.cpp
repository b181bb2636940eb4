// Data-file headers and the example product's stamps for tests; portable, so the Windows tests share it.
#include "support/data_stamps.h"

#include "config/request.h"

// Builds the bytes of stamped data files, points the configuration's globals at example stamps,
// and makes local times. UseExampleStamps repeats the text of the first three constants, so the
// two must change together.
const char* const TestIdentification = "VELMORA-Q DATA";
const char* const TestInstalledVersion = "7.2.0";
const char* const TestInstalledVersion2 = "7.1.4";
const char* const TestOldVersion = "6.0.0";

std::string DataFileBytes(const std::string& identification, const std::string& version, size_t size) {
  // At least 1524 bytes (768 + 756) keep both copies inside the buffer; the final resize then cuts
  // it, so a size of 800 leaves 32 bytes of the version field.
  std::string bytes(size < 1524 ? 1524 : size, 'x');
  identification.copy(&bytes[256], 512);
  if (identification.size() < 512) bytes[256 + identification.size()] = '\0';
  version.copy(&bytes[768], 756);
  if (version.size() < 756) bytes[768 + version.size()] = '\0';
  bytes.resize(size);
  return bytes;
}

void UseExampleStamps() {
  // Static, because the globals still point at these arrays after the return.
  static char identification[] = "VELMORA-Q DATA";
  static char installed[] = "7.2.0";
  static char installed2[] = "7.1.4";
  static char* versions[] = {installed, installed2, nullptr};
  FileIdentification = identification;
  InstalledVersions = versions;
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

SYSTEMTIME LocalTimeFromNow(long long seconds) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  now.wMilliseconds = 0;
  FILETIME time;
  SystemTimeToFileTime(&now, &time);
  // FILETIME counts units of 100 ns, 10000000 a second. Negative seconds wrap in the unsigned sum
  // and so still move the time back.
  const uint64_t moved = (((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime) + seconds * 10000000LL;
  time.dwLowDateTime = (DWORD)moved;
  time.dwHighDateTime = (DWORD)(moved >> 32);
  SYSTEMTIME result = {};
  FileTimeToSystemTime(&time, &result);
  return result;
}
