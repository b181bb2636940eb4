// Local time in the stand-in: the zone offset from $TZ, and GetLocalTime against the clock (the calendar
// conversions: conformance/kernel32_time_test.cpp).
#include <cstdlib>
#include <ctime>
#include <thread>

#include <gtest/gtest.h>

#include "win32.h"

namespace {

uint64_t Value(const FILETIME& time) { return ((uint64_t)time.dwHighDateTime << 32) | time.dwLowDateTime; }
FILETIME FromValue(uint64_t value) { return FILETIME{(DWORD)value, (DWORD)(value >> 32)}; }

constexpr uint64_t TicksPerDay = 864000000000ULL;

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
