// Cut-off dates: leap years, month lengths, and references moved back by months or days.
#include "engine/cutoff.h"

#include <gtest/gtest.h>

namespace {

SYSTEMTIME At(int year, int month, int day) {
  // The time of day and day of week are arbitrary but distinctive, so that a result that changes them shows.
  SYSTEMTIME time = {};
  time.wYear = (WORD)year;
  time.wMonth = (WORD)month;
  time.wDayOfWeek = 3;
  time.wDay = (WORD)day;
  time.wHour = 13;
  time.wMinute = 47;
  time.wSecond = 29;
  time.wMilliseconds = 512;
  return time;
}

TEST(CutoffTest, LeapYearsFollowTheGregorianCenturyRules) {
  struct Case {
    int year;
    bool leap;
  } cases[] = {
      {2023, false}, {2024, true}, {1900, false}, {2100, false}, {2000, true}, {1600, true}, {2400, true}, {4, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
    EXPECT_EQ(DaysInMonth(2, c.year), c.leap ? 29 : 28) << "February " << c.year;
  }
}

TEST(CutoffTest, MonthLengths) {
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int month = 1; month <= 12; month++) EXPECT_EQ(DaysInMonth(month, 2023), lengths[month - 1]) << month;
  // Any number outside 1 to 12 counts as a 30-day month.
  EXPECT_EQ(DaysInMonth(0, 2023), 30);
  EXPECT_EQ(DaysInMonth(13, 2023), 30);
  EXPECT_EQ(DaysInMonth(-1, 2023), 30);
}

TEST(CutoffTest, ReferenceMovedBack) {
  enum Unit { ByDays, ByMonths };
  struct Case {
    const char* name;
    SYSTEMTIME reference;
    Unit unit;
    int n;
    int year, month, day;
  } cases[] = {
      {"1 March common year, 30 days", At(2023, 3, 1), ByDays, 30, 2023, 1, 30},
      {"1 March common year, 29 days", At(2023, 3, 1), ByDays, 29, 2023, 1, 31},
      {"1 March leap year, 29 days", At(2024, 3, 1), ByDays, 29, 2024, 2, 1},
      {"1 March leap year, 30 days", At(2024, 3, 1), ByDays, 30, 2024, 1, 31},
      {"1 March 1900, 29 days", At(1900, 3, 1), ByDays, 29, 1900, 1, 31},
      {"1 March 2000, 29 days", At(2000, 3, 1), ByDays, 29, 2000, 2, 1},
      {"5 March common year, 5 days", At(2023, 3, 5), ByDays, 5, 2023, 2, 28},
      {"5 March common year, 4 days", At(2023, 3, 5), ByDays, 4, 2023, 3, 1},
      {"10 January, 12 days", At(2024, 1, 10), ByDays, 12, 2023, 12, 29},
      {"1 January, 1 day", At(2024, 1, 1), ByDays, 1, 2023, 12, 31},
      {"31 December, 30 days", At(2023, 12, 31), ByDays, 30, 2023, 12, 1},
      {"15 July, 30 days", At(2023, 7, 15), ByDays, 30, 2023, 6, 15},
      {"31 March common year, 1 month", At(2023, 3, 31), ByMonths, 1, 2023, 2, 28},
      {"31 March leap year, 1 month", At(2024, 3, 31), ByMonths, 1, 2024, 2, 29},
      {"31 March 1900, 1 month", At(1900, 3, 31), ByMonths, 1, 1900, 2, 28},
      {"31 March 2000, 1 month", At(2000, 3, 31), ByMonths, 1, 2000, 2, 29},
      {"15 January, 1 month", At(2024, 1, 15), ByMonths, 1, 2023, 12, 15},
      {"29 February leap year, 12 months", At(2024, 2, 29), ByMonths, 12, 2023, 2, 28},
      {"31 May, 3 months", At(2024, 5, 31), ByMonths, 3, 2024, 2, 29},
      {"31 May, 11 months", At(2024, 5, 31), ByMonths, 11, 2023, 6, 30},
      {"12 March, 3 months", At(2024, 3, 12), ByMonths, 3, 2023, 12, 12},
      {"12 December, 11 months", At(2024, 12, 12), ByMonths, 11, 2024, 1, 12},
      {"months 13 leave the reference", At(2024, 5, 31), ByMonths, 13, 2024, 5, 31},
      {"days 31 leave the reference", At(2024, 5, 31), ByDays, 31, 2024, 5, 31},
  };
  for (const Case& c : cases) {
    SYSTEMTIME result = c.unit == ByDays ? DaysBefore(c.reference, c.n) : MonthsBefore(c.reference, c.n);
    EXPECT_EQ(result.wYear, c.year) << c.name;
    EXPECT_EQ(result.wMonth, c.month) << c.name;
    EXPECT_EQ(result.wDay, c.day) << c.name;
    // The time of day and the day of week are the reference's (the day of week is not recomputed).
    EXPECT_EQ(result.wDayOfWeek, c.reference.wDayOfWeek) << c.name;
    EXPECT_EQ(result.wHour, c.reference.wHour) << c.name;
    EXPECT_EQ(result.wMinute, c.reference.wMinute) << c.name;
    EXPECT_EQ(result.wSecond, c.reference.wSecond) << c.name;
    EXPECT_EQ(result.wMilliseconds, c.reference.wMilliseconds) << c.name;
  }
}

// Every day count from 1 to 30, from every day of a leap year and the common year after, lands exactly n calendar
// days back (checked against a day-number count).
TEST(CutoffTest, DaysBeforeIsAlwaysExactlyNCalendarDaysBack) {
  auto dayNumber = [](int year, int month, int day) {
    int number = day;
    for (int y = 2000; y < year; y++) number += IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; m++) number += DaysInMonth(m, year);
    return number;
  };
  for (int year = 2024; year <= 2025; year++) {
    for (int month = 1; month <= 12; month++) {
      for (int day = 1; day <= DaysInMonth(month, year); day++) {
        for (int n = 1; n <= 30; n++) {
          SYSTEMTIME result = DaysBefore(At(year, month, day), n);
          ASSERT_EQ(dayNumber(result.wYear, result.wMonth, result.wDay), dayNumber(year, month, day) - n)
              << year << "-" << month << "-" << day << " minus " << n;
        }
      }
    }
  }
}

}  // namespace
