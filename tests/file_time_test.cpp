// FILETIME and SYSTEMTIME: calendar conversions both ways, validation, comparison, and local time.
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "win32.h"

namespace {

uint64_t Value(const FILETIME& time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; }
FILETIME FromValue(uint64_t value) { return FILETIME{(DWORD)value, (DWORD)(value >> 32)}; }

constexpr uint64_t TicksPerDay = 864000000000ULL;

TEST(FileTimeTest, CalendarPointsConvertBothWays) {
  struct Case {
    const char* name;
    uint64_t value;
    SYSTEMTIME time;  // year, month, day of week (Sunday 0), day, hour, minute, second, milliseconds
  } cases[] = {
      {"the start, a Monday", 0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {"the Unix epoch, a Thursday", 116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {"a leap day of a 400-year century", 125962572345670000ULL, {2000, 2, 2, 29, 0, 20, 34, 567}},
      {"after a non-leap century's February", 157520160000000000ULL, {2100, 3, 1, 1, 0, 0, 0, 0}},
      {"the last day of a leap year", 133170048000000000ULL - 10000, {2022, 12, 6, 31, 23, 59, 59, 999}},
      {"the largest time Win32 converts", 0x7FFFFFFFFFFFFFFFULL - 0x7FFFFFFFFFFFFFFFULL % 10000,
       {30828, 9, 4, 14, 2, 48, 5, 477}},
  };
  for (const Case& c : cases) {
    SYSTEMTIME time;
    FILETIME file = FromValue(c.value);
    ASSERT_TRUE(FileTimeToSystemTime(&file, &time)) << c.name;
    EXPECT_EQ(memcmp(&time, &c.time, sizeof time), 0)
        << c.name << ": " << time.wYear << "-" << time.wMonth << "-" << time.wDay << " dow " << time.wDayOfWeek
        << " " << time.wHour << ":" << time.wMinute << ":" << time.wSecond << "." << time.wMilliseconds;
    if (c.time.wYear > 30827) continue;  // beyond what SystemTimeToFileTime takes
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &back)) << c.name;
    EXPECT_EQ(Value(back), c.value) << c.name;
  }
}

TEST(FileTimeTest, EveryDayOfFourCenturiesRoundTripsAndTheWeekTurns) {
  // 1900 (not leap) to 2300, day by day at noon: the date advances by one day and the weekday by one.
  SYSTEMTIME start = {1900, 1, 0, 1, 12, 0, 0, 0};
  FILETIME file;
  ASSERT_TRUE(SystemTimeToFileTime(&start, &file));
  SYSTEMTIME previous;
  ASSERT_TRUE(FileTimeToSystemTime(&file, &previous));
  EXPECT_EQ(previous.wDayOfWeek, 1) << "1900-01-01 was a Monday";
  for (int day = 1; day < 146097; day++) {
    FILETIME next = FromValue(Value(file) + day * TicksPerDay);
    SYSTEMTIME time;
    ASSERT_TRUE(FileTimeToSystemTime(&next, &time));
    ASSERT_EQ(time.wDayOfWeek, (previous.wDayOfWeek + 1) % 7) << day;
    const bool sameMonth = time.wYear == previous.wYear && time.wMonth == previous.wMonth;
    const bool nextMonth = time.wDay == 1 && (time.wMonth == previous.wMonth % 12 + 1);
    ASSERT_TRUE((sameMonth && time.wDay == previous.wDay + 1) || nextMonth) << day;
    FILETIME back;
    ASSERT_TRUE(SystemTimeToFileTime(&time, &back));
    ASSERT_EQ(Value(back), Value(next)) << day;
    previous = time;
  }
  EXPECT_EQ(previous.wYear, 2299);
  EXPECT_EQ(previous.wMonth, 12);
  EXPECT_EQ(previous.wDay, 31);
}

TEST(FileTimeTest, SystemTimeToFileTimeRefusesImpossibleFields) {
  struct Case {
    const char* name;
    SYSTEMTIME time;
  } cases[] = {
      {"month 13", {2024, 13, 0, 1, 0, 0, 0, 0}},   {"month 0", {2024, 0, 0, 1, 0, 0, 0, 0}},
      {"day 32", {2024, 1, 0, 32, 0, 0, 0, 0}},     {"day 0", {2024, 1, 0, 0, 0, 0, 0, 0}},
      {"February 30", {2024, 2, 0, 30, 0, 0, 0, 0}}, {"February 29 of 1900", {1900, 2, 0, 29, 0, 0, 0, 0}},
      {"April 31", {2023, 4, 0, 31, 0, 0, 0, 0}},    {"hour 24", {2024, 1, 0, 1, 24, 0, 0, 0}},
      {"minute 60", {2024, 1, 0, 1, 0, 60, 0, 0}},   {"second 60", {2024, 1, 0, 1, 0, 0, 60, 0}},
      {"millisecond 1000", {2024, 1, 0, 1, 0, 0, 0, 1000}}, {"year 1600", {1600, 12, 0, 31, 0, 0, 0, 0}},
      {"year 30828", {30828, 1, 0, 1, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    FILETIME file = {1, 2};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&c.time, &file)) << c.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER) << c.name;
  }
  SYSTEMTIME leap = {2024, 2, 6, 29, 23, 59, 59, 999}, anyWeekday = {2024, 2, 3, 29, 23, 59, 59, 999};
  FILETIME a, b;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &a));
  EXPECT_TRUE(SystemTimeToFileTime(&anyWeekday, &b)) << "the day of the week is not checked";
  EXPECT_EQ(Value(a), Value(b));
  FILETIME tooLarge = {0, 0x80000000};
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
}

TEST(FileTimeTest, CompareFileTimeOrders) {
  struct Case {
    FILETIME first, second;
    LONG result;
  } cases[] = {
      {{5, 1}, {5, 1}, 0},  {{4, 1}, {5, 1}, -1},          {{6, 1}, {5, 1}, 1},
      {{0xFFFFFFFF, 1}, {0, 2}, -1}, {{0, 2}, {0xFFFFFFFF, 1}, 1}, {{0, 0x80000000}, {0, 0x7FFFFFFF}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareFileTime(&c.first, &c.second), c.result) << Value(c.first) << " vs " << Value(c.second);
}

// The local offset is read per thread and at most once a second, so each time zone is tried on a fresh
// thread after $TZ is set.
void InZone(const char* zone, void (*check)()) {
  setenv("TZ", zone, 1);
  std::thread(check).join();
}

TEST(FileTimeTest, LocalTimeAppliesTheZoneOffset) {
  const uint64_t noon = 133170048000000000ULL + TicksPerDay / 2;  // 2023-01-01 12:00 UTC
  static uint64_t base;
  base = noon;
  InZone("<+0330>-3:30", [] {
    FILETIME utc = FromValue(base), local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Value(local), base + 3 * 36000000000ULL + 18000000000ULL) << "UTC+3:30";
  });
  InZone("<-05>5", [] {
    FILETIME utc = FromValue(base), local;
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    EXPECT_EQ(Value(local), base - 5 * 36000000000ULL) << "UTC-5";
    FILETIME early = FromValue(1000), out;
    EXPECT_FALSE(FileTimeToLocalFileTime(&early, &out)) << "before 1601 in local time";
  });
}

// GetLocalTime lies between two readings of the clock taken around it and shifted to local time.
TEST(FileTimeTest, GetLocalTimeIsNowInLocalTime) {
  InZone("<+0530>-5:30", [] {
    auto nowLocal = [] {
      timespec now;
      clock_gettime(CLOCK_REALTIME, &now);
      FILETIME utc = FromValue((uint64_t)(now.tv_sec + 11644473600LL) * 10000000ULL + now.tv_nsec / 100), local;
      FileTimeToLocalFileTime(&utc, &local);
      return Value(local) / 10000 * 10000;  // SYSTEMTIME holds milliseconds
    };
    const uint64_t before = nowLocal();
    SYSTEMTIME time;
    GetLocalTime(&time);
    const uint64_t after = nowLocal();
    FILETIME got;
    ASSERT_TRUE(SystemTimeToFileTime(&time, &got));
    EXPECT_LE(before, Value(got));
    EXPECT_GE(after, Value(got));
  });
}

}  // namespace
