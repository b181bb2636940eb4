// CreateThread, WaitForSingleObject, GetExitCodeThread and CloseHandle on real threads; per-thread last error.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "win32.h"

namespace {

// A gate a thread procedure waits at until the test opens it.
struct Gate {
  std::mutex lock;
  std::condition_variable changed;
  bool open = false;
  int value = 0;  // written by the thread before it ends
  void Open() {
    std::lock_guard<std::mutex> guard(lock);
    open = true;
    changed.notify_all();
  }
  void WaitOpen() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return open; });
  }
};

DWORD WINAPI WaitThenReturn(LPVOID parameter) {
  Gate* gate = static_cast<Gate*>(parameter);
  gate->WaitOpen();
  gate->value = 42;
  return 7;
}

TEST(ThreadTest, AThreadRunsTheProcedureAndIsWaitedFor) {
  Gate gate;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, &gate, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE) << "held at the gate";
  EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT);
  gate.Open();
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), (DWORD)WAIT_OBJECT_0);
  EXPECT_EQ(gate.value, 42) << "the procedure's writes are seen after the wait";
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_OBJECT_0) << "an ended thread stays signalled";
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(WaitForSingleObject(thread, 0), (DWORD)WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST(ThreadTest, ClosingTheHandleOfARunningThreadLeavesItRunning) {
  static Gate gate;
  static Gate ended;
  HANDLE thread = CreateThread(
      nullptr, 64 * 1024,
      [](LPVOID) -> DWORD {
        gate.WaitOpen();
        ended.Open();
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  gate.Open();
  ended.WaitOpen();  // the thread got past the gate after its handle was closed
}

TEST(ThreadTest, RefusalsAndOtherHandles) {
  EXPECT_EQ(CreateThread(nullptr, 0, WaitThenReturn, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(nullptr, &code));
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), (DWORD)WAIT_FAILED);
}

TEST(ThreadTest, EachThreadHasItsOwnLastError) {
  SetLastError(ERROR_ACCESS_DENIED);
  std::atomic<DWORD> seenThere{0}, setThere{0};
  std::thread other([&] {
    seenThere = GetLastError();
    WIN32_FIND_DATAA data;
    FindFirstFileA("no drive\\*.*", &data);
    setThere = GetLastError();
  });
  other.join();
  EXPECT_EQ(seenThere, (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(setThere, (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

}  // namespace
