// kernel32's times: FILETIME and SYSTEMTIME converted both ways over the whole Gregorian range, the fields that
// are refused, and CompareFileTime.
#include <string>

#include "conformance/conformance.h"
#include "win32.h"

namespace {

// Converts times between FILETIME, a 64-bit count of 100-nanosecond ticks since 1601 split into
// two halves, and the calendar fields of SYSTEMTIME, and checks the answers. Small helpers join
// and split the halves, so the tests can do arithmetic on a time, and turn the fields into text,
// so one comparison covers them all. Fixed points, a day by day walk, refused fields and ordering
// are tested apart from one another, and no test relies on another's state.
uint64_t Value(const FILETIME& time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; }
// The first cast keeps the low 32 bits and the shift brings down the high ones: 0x100000005
// becomes {5, 1}, low part first.
FILETIME FromValue(uint64_t value) { return FILETIME{(DWORD)value, (DWORD)(value >> 32)}; }
// Numbers are not padded: the leap day row below reads "2000-2-29 dow 2 0:20:34.567". The text
// serves comparison and messages, not sorting.
std::string Shown(const SYSTEMTIME& t) {
  return std::to_string(t.wYear) + "-" + std::to_string(t.wMonth) + "-" + std::to_string(t.wDay) + " dow " +
         std::to_string(t.wDayOfWeek) + " " + std::to_string(t.wHour) + ":" + std::to_string(t.wMinute) + ":" +
         std::to_string(t.wSecond) + "." + std::to_string(t.wMilliseconds);
}

// 86,400 seconds of 10,000,000 ticks each.
constexpr uint64_t TicksPerDay = 864000000000ULL;

TEST(TimeTest, CalendarPointsConvertBothWays) {
  struct Case {
    const char* name;
    // A multiple of 10000, the ticks in a millisecond: SYSTEMTIME holds nothing finer, so any
    // remainder would be lost on the way back. That is why the largest value has its remainder
    // taken off, and why the last moment of 2022 is midnight minus 10000.
    uint64_t value;
    // The weekday follows from the day count. The Unix epoch is 134774 days after Monday, January
    // 1, 1601; that leaves 3 when divided by 7, and Monday plus 3 is Thursday, 4.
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
    const std::string name = c.name;
    SYSTEMTIME time = {};
    FILETIME file = FromValue(c.value);
    ExpectCase(name + ": FileTimeToSystemTime", FileTimeToSystemTime(&file, &time) != FALSE, true);
    ExpectCase(name + ": the fields", Shown(time), Shown(c.time));
    if (c.time.wYear > 30827) continue;  // beyond what SystemTimeToFileTime takes
    FILETIME back = {};
    ExpectCase(name + ": SystemTimeToFileTime", SystemTimeToFileTime(&c.time, &back) != FALSE, true);
    ExpectCase(name + ": back", Value(back), c.value);
  }
}

// 1900 (not leap) to 2300, day by day at noon: the date advances by one day and the weekday by one, and each
// converts back to the same time.
TEST(TimeTest, EveryDayOfFourCenturiesRoundTripsAndTheWeekTurns) {
  // The weekday is given as 0 although the day is a Monday: it is ignored on the way in, and the
  // conversion back has to work out the 1 checked below.
  SYSTEMTIME start = {1900, 1, 0, 1, 12, 0, 0, 0};
  FILETIME file;
  ASSERT_TRUE(SystemTimeToFileTime(&start, &file)) << "1900-01-01";
  SYSTEMTIME previous;
  ASSERT_TRUE(FileTimeToSystemTime(&file, &previous)) << "1900-01-01 back";
  ExpectCase("1900-01-01: a Monday", previous.wDayOfWeek, (WORD)1);
  int firstWrongDay = -1;
  // 146097 is 400 times 365 plus 97 leap days, since 1900, 2100 and 2200 have none. Day 0 is the
  // start itself, so the last one tried is 146096, December 31, 2299. The loop stops at the first
  // wrong day.
  for (int day = 1; day < 146097 && firstWrongDay < 0; day++) {
    FILETIME next = FromValue(Value(file) + day * TicksPerDay), back = {};
    SYSTEMTIME time = {};
    const bool converted = FileTimeToSystemTime(&next, &time) && SystemTimeToFileTime(&time, &back);
    const bool sameMonth = time.wYear == previous.wYear && time.wMonth == previous.wMonth;
    // The remainder takes December to January: 12 % 12 + 1 = 1. The day the old month ended on is
    // not looked at here; a month cut short would move the last date, which is compared after the
    // loop.
    const bool nextMonth = time.wDay == 1 && time.wMonth == previous.wMonth % 12 + 1;
    if (!converted || time.wDayOfWeek != (previous.wDayOfWeek + 1) % 7 ||
        !((sameMonth && time.wDay == previous.wDay + 1) || nextMonth) || Value(back) != Value(next))
      firstWrongDay = day;
    // Also stored for a wrong day, so the last comparison then shows the date at which the walk
    // broke off.
    previous = time;
  }
  ExpectCase("every day from 1900 to 2299: the first wrong day", firstWrongDay, -1);
  ExpectCase("every day from 1900 to 2299: the last day", Shown(previous), Shown({2299, 12, 0, 31, 12, 0, 0, 0}));
}

TEST(TimeTest, SystemTimeToFileTimeRefusesImpossibleFields) {
  // Each row has one value out of range, the weekday aside, so a refusal can be put down to that
  // value. 1900 has no February 29 because it divides by 100 but not by 400.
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
    const std::string name = c.name;
    FILETIME file = {1, 2};
    SetLastError(0);
    ExpectCase(name + ": refused", SystemTimeToFileTime(&c.time, &file), FALSE);
    ExpectCase(name + ": error", GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // The two differ only in the weekday, 6 and 3, so equal results show that it plays no part.
  SYSTEMTIME leap = {2024, 2, 6, 29, 23, 59, 59, 999}, anyWeekday = {2024, 2, 3, 29, 23, 59, 59, 999};
  FILETIME a = {}, b = {};
  ExpectCase("leap day: taken", SystemTimeToFileTime(&leap, &a) != FALSE, true);
  ExpectCase("a wrong day of the week: taken", SystemTimeToFileTime(&anyWeekday, &b) != FALSE, true);
  ExpectCase("a wrong day of the week: not checked", Value(b), Value(a));
  // The top bit alone is 2^63, one tick past the largest value that converts.
  FILETIME tooLarge = {0, 0x80000000};
  SYSTEMTIME out;
  ExpectCase("a FILETIME past 30828: refused", FileTimeToSystemTime(&tooLarge, &out), FALSE);
}

TEST(TimeTest, CompareFileTimeOrders) {
  // The braces give the low part first. {0xFFFFFFFF, 1} is 0x1FFFFFFFF, just under {0, 2}, which
  // is 0x200000000, so comparing low parts first would turn the answer round. In the last row a
  // signed comparison would take 0x80000000 for negative and answer -1.
  struct Case {
    const char* name;
    FILETIME first, second;
    LONG result;
  } cases[] = {
      {"equal", {5, 1}, {5, 1}, 0},
      {"lower in the low part", {4, 1}, {5, 1}, -1},
      {"higher in the low part", {6, 1}, {5, 1}, 1},
      {"the high part first", {0xFFFFFFFF, 1}, {0, 2}, -1},
      {"the high part first, turned", {0, 2}, {0xFFFFFFFF, 1}, 1},
      {"unsigned high parts", {0, 0x80000000}, {0, 0x7FFFFFFF}, 1},
  };
  for (const Case& c : cases) ExpectCase(c.name, CompareFileTime(&c.first, &c.second), c.result);
}

}  // namespace
