// The conformance tests' one check: every assertion names its case, and the known differences of the
// implementation under test (known_differences.cpp) are reported instead of failed.
#pragma once

#include <gtest/gtest.h>

#include <string>

// "stand-in", "Wine" or "Windows": the implementation of the Win32 calls this program runs against.
const char* Implementation();

// Reports the outcome of a case the list names for this implementation and returns true; false for every
// other case. A listed case that agrees with Windows fails, so that the list stays true.
bool ReportKnownDifference(const std::string& name, bool agrees, const std::string& got, const std::string& expected);

// Expects `actual` to be what Windows documents for the case `name` (the case and what is checked of it).
template <class Actual, class Expected>
void ExpectCase(const std::string& name, const Actual& actual, const Expected& expected) {
  const bool agrees = actual == expected;
  if (ReportKnownDifference(name, agrees, ::testing::PrintToString(actual), ::testing::PrintToString(expected))) {
    return;
  }
  EXPECT_TRUE(agrees) << name << "\n  got:      " << ::testing::PrintToString(actual)
                      << "\n  expected: " << ::testing::PrintToString(expected);
}
