// Cut-off dates: a reference time moved back by whole months or days on the calendar.
#include "engine/cutoff.h"

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int DaysInMonth(int month, int year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 30;
  }
}

// Only the year, month and day change; the day of week and the time of day stay those of the reference.
static SYSTEMTIME WithDate(SYSTEMTIME reference, int year, int month, int day) {
  reference.wYear = (WORD)year;
  reference.wMonth = (WORD)month;
  reference.wDay = (WORD)day;
  return reference;
}

SYSTEMTIME MonthsBefore(SYSTEMTIME reference, int n) {
  if (n > 12) return reference;
  int year = reference.wYear;
  int month = reference.wMonth;
  int day = reference.wDay;
  int years = n / 12;
  int months = n % 12;
  if (years > 0) year -= years;
  if (months > 0) {
    if (months < month) {
      month -= months;
    } else {
      year -= 1;
      month = month - months + 12;
    }
  }
  if (day > DaysInMonth(month, year)) day = DaysInMonth(month, year);
  return WithDate(reference, year, month, day);
}

// Steps to the previous month, from January to December of the year before.
static void StepToPreviousMonth(int* month, int* year) {
  if (*month == 1) {
    *month = 12;
    *year -= 1;
  } else {
    *month -= 1;
  }
}

SYSTEMTIME DaysBefore(SYSTEMTIME reference, int n) {
  if (n > 30) return reference;
  int year = reference.wYear;
  int month = reference.wMonth;
  int day = reference.wDay;
  if (n < day) return WithDate(reference, year, month, day - n);
  for (;;) {
    StepToPreviousMonth(&month, &year);
    int length = DaysInMonth(month, year);
    if (n == day) return WithDate(reference, year, month, length);
    if (length > n - day) return WithDate(reference, year, month, length - (n - day));
    n = (n - day) - length + 1;
    day = 1;
  }
}
