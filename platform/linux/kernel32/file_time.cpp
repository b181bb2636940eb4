// FILETIME (UTC, 100 ns since 1601) and SYSTEMTIME conversions, the local time and its offset.
#include "file_time.h"

#include "win_files.h"

namespace vq {
namespace {

constexpr uint64_t TicksPerSecond = 10000000;
constexpr uint64_t TicksPerMillisecond = 10000;
constexpr int64_t SecondsFrom1601To1970 = 11644473600;
constexpr int64_t DaysFrom1601To1970 = 134774;
// The largest FILETIME that Win32 converts (the top bit is never set).
constexpr uint64_t LargestFileTime = 0x7FFFFFFFFFFFFFFFULL;

// Days since 1970-01-01 of a Gregorian date, and back (proleptic calendar, valid for every year here).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, unsigned* month, unsigned* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  *day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  *month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  *year = static_cast<int64_t>(yearOfEra) + era * 400 + (*month <= 2);
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// The local time zone's offset from UTC in seconds as it is now. Like Windows, local file times use the
// offset in effect at the moment of conversion (not the one at the time being converted), so every
// FILETIME of a run shifts by the same amount and comparisons with the current local time stay consistent
// across daylight-saving changes. Looked up again once a second (and then $TZ is read again).
int64_t CurrentLocalOffset() {
  thread_local time_t computedAt = -1;
  thread_local int64_t offset = 0;
  const time_t now = time(nullptr);
  if (now != computedAt) {
    tzset();
    struct tm local;
    offset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
    computedAt = now;
  }
  return offset;
}

}  // namespace

uint64_t FileTimeValue(const FILETIME& time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FileTimeFromValue(uint64_t value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  if (seconds < -SecondsFrom1601To1970) return FileTimeFromValue(0);
  return FileTimeFromValue(static_cast<uint64_t>(seconds + SecondsFrom1601To1970) * TicksPerSecond + nanoseconds / 100);
}

timespec UnixFromFileTime(const FILETIME& time) {
  const uint64_t value = FileTimeValue(time);
  timespec result;
  result.tv_sec = static_cast<time_t>(static_cast<int64_t>(value / TicksPerSecond) - SecondsFrom1601To1970);
  result.tv_nsec = static_cast<long>(value % TicksPerSecond) * 100;
  return result;
}

}  // namespace vq

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime || vq::FileTimeValue(*fileTime) > vq::LargestFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint64_t milliseconds = vq::FileTimeValue(*fileTime) / vq::TicksPerMillisecond;
  const uint64_t days = milliseconds / 86400000;
  const uint64_t ofDay = milliseconds % 86400000;
  int64_t year;
  unsigned month, day;
  vq::CivilFromDays(static_cast<int64_t>(days) - vq::DaysFrom1601To1970, &year, &month, &day);
  systemTime->wYear = static_cast<WORD>(year);
  systemTime->wMonth = static_cast<WORD>(month);
  systemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday; Sunday is 0
  systemTime->wDay = static_cast<WORD>(day);
  systemTime->wHour = static_cast<WORD>(ofDay / 3600000);
  systemTime->wMinute = static_cast<WORD>(ofDay / 60000 % 60);
  systemTime->wSecond = static_cast<WORD>(ofDay / 1000 % 60);
  systemTime->wMilliseconds = static_cast<WORD>(ofDay % 1000);
  return TRUE;
}

// Converts without any time zone; the day of the week is ignored. Fields out of range fail.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
  if (!systemTime || !fileTime || systemTime->wYear < 1601 || systemTime->wYear > 30827 || systemTime->wMonth < 1 ||
      systemTime->wMonth > 12 || systemTime->wDay < 1 ||
      systemTime->wDay > vq::DaysInMonth(systemTime->wYear, systemTime->wMonth) || systemTime->wHour > 23 ||
      systemTime->wMinute > 59 || systemTime->wSecond > 59 || systemTime->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days =
      vq::DaysFromCivil(systemTime->wYear, systemTime->wMonth, systemTime->wDay) + vq::DaysFrom1601To1970;
  const uint64_t milliseconds = static_cast<uint64_t>(days) * 86400000 + systemTime->wHour * 3600000ULL +
                                systemTime->wMinute * 60000ULL + systemTime->wSecond * 1000ULL +
                                systemTime->wMilliseconds;
  *fileTime = vq::FileTimeFromValue(milliseconds * vq::TicksPerMillisecond);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  if (!fileTime || !localFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t shift = vq::CurrentLocalOffset() * static_cast<int64_t>(vq::TicksPerSecond);
  const uint64_t value = vq::FileTimeValue(*fileTime);
  if ((shift < 0 && value < static_cast<uint64_t>(-shift)) ||
      (shift > 0 && value > vq::LargestFileTime - static_cast<uint64_t>(shift))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *localFileTime = vq::FileTimeFromValue(value + static_cast<uint64_t>(shift));
  return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
  const uint64_t a = vq::FileTimeValue(*first), b = vq::FileTimeValue(*second);
  return a < b ? -1 : a > b ? 1 : 0;
}

// The current local time, with milliseconds, shifted by the same offset as FileTimeToLocalFileTime.
void GetLocalTime(LPSYSTEMTIME systemTime) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const FILETIME utc = vq::FileTimeFromUnix(now.tv_sec, static_cast<uint32_t>(now.tv_nsec));
  FILETIME local;
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, systemTime);
}
