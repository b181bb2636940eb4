// Cut-off dates: a reference time moved back by whole months or days on the calendar.
#pragma once

#include "win32.h"

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
SYSTEMTIME MonthsBefore(SYSTEMTIME reference, int n);
SYSTEMTIME DaysBefore(SYSTEMTIME reference, int n);
