// FILETIME (UTC, 100 ns since 1601) and SYSTEMTIME conversions, and their link to Unix times.
#pragma once

#include <ctime>

#include "win_types.h"

namespace vq {

uint64_t FileTimeValue(const FILETIME& time);
FILETIME FileTimeFromValue(uint64_t value);
// A Unix time as a FILETIME; times before 1601 become 0.
FILETIME FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
timespec UnixFromFileTime(const FILETIME& time);

}  // namespace vq
