// Threads beyond the conformance tests (conformance/kernel32_threads_test.cpp): what the stand-in refuses, and a
// wait on a handle that is no thread.
#include <gtest/gtest.h>

#include "win32.h"

namespace {

DWORD WINAPI ReturnAtOnce(LPVOID) { return 0; }

TEST(ThreadTest, RefusalsAndOtherHandles) {
  EXPECT_EQ(CreateThread(nullptr, 0, ReturnAtOnce, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), (DWORD)WAIT_FAILED);
}

}  // namespace
