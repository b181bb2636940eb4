// kernel32's threads and waits: a thread's procedure, its exit code and handle, waits with and without messages,
// a last error per thread, and a message queue that ends with its thread.
#include <atomic>
#include <string>

#include "conformance/conformance.h"
#include "win32.h"

namespace {

// A gate a thread procedure waits at until the test opens it.
struct Gate {
  // Atomic because one thread polls it while another sets it.
  std::atomic<bool> open{false};
  std::atomic<bool> passed{false};  // set by the procedure once through
  // Needs no atomic: it is written before `passed` is set and read only after a wait for the
  // thread's end.
  int value = 0;                    // written by the procedure before it ends
};

// Polls the gate with short sleeps, so the thread is certain to be running until the test opens
// it. The Gate must outlive the procedure, which still writes to it after the gate opens. The 7
// becomes the thread's exit code.
DWORD WINAPI WaitThenReturn(LPVOID parameter) {
  Gate* gate = static_cast<Gate*>(parameter);
  while (!gate->open) Sleep(1);
  // Written before `passed`, so whoever sees `passed` as true also sees the 42.
  gate->value = 42;
  gate->passed = true;
  return 7;
}

TEST(ThreadsAndWaits, AThreadRunsTheProcedureAndIsWaitedFor) {
  // The stack is good enough here, since the INFINITE wait below keeps the test from returning
  // while the thread uses the gate.
  Gate gate;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitThenReturn, &gate, 0, &id);
  ASSERT_NE(thread, nullptr) << "CreateThread";
  ExpectCase("CreateThread: an id", id != 0, true);
  // Starts at a value that is neither STILL_ACTIVE nor 7, so a call that stores nothing shows up
  // in the checks.
  DWORD code = 0;
  ExpectCase("running: GetExitCodeThread", GetExitCodeThread(thread, &code) != FALSE, true);
  ExpectCase("running: exit code", code, (DWORD)STILL_ACTIVE);
  // The timeouts do not depend on the machine's speed: with the gate closed the thread cannot end,
  // however long the wait.
  ExpectCase("running: wait of 0 ms", WaitForSingleObject(thread, 0), (DWORD)WAIT_TIMEOUT);
  ExpectCase("running: wait of 20 ms", WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT);
  // Must come before the INFINITE wait, which would otherwise never return.
  gate.open = true;
  ExpectCase("ended: INFINITE wait", WaitForSingleObject(thread, INFINITE), (DWORD)WAIT_OBJECT_0);
  ExpectCase("ended: the procedure's writes are seen", gate.value, 42);
  ExpectCase("ended: GetExitCodeThread", GetExitCodeThread(thread, &code) != FALSE, true);
  ExpectCase("ended: exit code", code, 7u);
  // Waiting does not use up a thread's signal, unlike that of an auto-reset event, so a second
  // wait succeeds at once.
  ExpectCase("ended: stays signalled", WaitForSingleObject(thread, 0), (DWORD)WAIT_OBJECT_0);
  ExpectCase("CloseHandle", CloseHandle(thread) != FALSE, true);
  ExpectCase("closed: wait", WaitForSingleObject(thread, 0), (DWORD)WAIT_FAILED);
  ExpectCase("closed: wait error", GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  ExpectCase("no handle: GetExitCodeThread", GetExitCodeThread(nullptr, &code), FALSE);
}

TEST(ThreadsAndWaits, ClosingTheHandleOfARunningThreadLeavesItRunning) {
  // Static because once the handle is closed nothing can wait for the thread's end. If the loop
  // below gives up, the thread may still touch the gate after the test has returned.
  static Gate gate;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, WaitThenReturn, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr) << "CreateThread";
  ExpectCase("closing a running thread's handle", CloseHandle(thread) != FALSE, true);
  gate.open = true;
  // Bounded at 5000 sleeps of at least about a millisecond each, so a thread that died with its
  // handle fails the test instead of hanging it.
  for (int i = 0; i < 5000 && !gate.passed; i++) Sleep(1);
  ExpectCase("the thread went on after its handle was closed", gate.passed.load(), true);
}

// The UI thread's wait for a worker that sends to the UI thread's window: the sent message wakes the wait
// (WAIT_OBJECT_0 + 1) and is handled by a peek for sent messages, the worker's end ends the wait (WAIT_OBJECT_0).
std::atomic<int> Handled{0};

// Runs on the thread that made the window, while that thread peeks for messages. Other messages,
// such as those sent during creation, must reach DefWindowProcA or the window would not come into
// being.
LRESULT CALLBACK AnswerSent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP + 5) {
    Handled++;
    return (LRESULT)wParam * 9;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window class whose windows answer WM_APP + 5 (AnswerSent).
bool RegisterAnsweringClass(const char* name) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = AnswerSent;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = name;
  return RegisterClassExA(&windowClass) != 0;
}

struct Sender {
  HWND window;
  LRESULT answer;
};

// The sleep gives the test time to enter its wait first. SendMessageA returns only once the
// window's thread has handled the message, so this thread cannot end before the answer is stored.
DWORD WINAPI SendToWindow(LPVOID parameter) {
  Sender* sender = static_cast<Sender*>(parameter);
  Sleep(20);
  sender->answer = SendMessageA(sender->window, WM_APP + 5, 11, 0);
  return 0;
}

TEST(ThreadsAndWaits, WaitingForAWorkerHandlesWhatItSends) {
  ASSERT_TRUE(RegisterAnsweringClass("ConformanceWait")) << "the window class";
  Sender sender = {CreateWindowExA(0, "ConformanceWait", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   GetModuleHandleA(nullptr), nullptr),
                   0};
  ASSERT_NE(sender.window, nullptr) << "the window";
  HANDLE thread = CreateThread(nullptr, 0, SendToWindow, &sender, 0, nullptr);
  ASSERT_NE(thread, nullptr) << "CreateThread";
  DWORD woken;
  int wakes = 0;
  while ((woken = MsgWaitForMultipleObjects(1, &thread, FALSE, 10000, QS_SENDMESSAGE)) == WAIT_OBJECT_0 + 1 &&
         wakes++ < 10000) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  ExpectCase("the worker's end ends the wait", woken, (DWORD)WAIT_OBJECT_0);
  ExpectCase("the sent message was handled once, during the wait", Handled.load(), 1);
  ExpectCase("the worker got the window's answer", sender.answer, (LRESULT)99);
  CloseHandle(thread);
  DestroyWindow(sender.window);
}

struct LastErrors {
  DWORD seen;  // on the thread's start
  DWORD set;   // after a failed call on it
};

DWORD WINAPI ReadAndSetLastError(LPVOID parameter) {
  LastErrors* errors = static_cast<LastErrors*>(parameter);
  // Read before anything else on the thread can change it.
  errors->seen = GetLastError();
  SetLastError(ERROR_PATH_NOT_FOUND);
  errors->set = GetLastError();
  return 0;
}

TEST(ThreadsAndWaits, EachThreadHasItsOwnLastError) {
  // A nonzero error on the creating thread, so a new thread that inherited it would not report
  // ERROR_SUCCESS.
  SetLastError(ERROR_ACCESS_DENIED);
  // 99 is neither expected value, so a field the thread never wrote fails its check.
  LastErrors errors = {99, 99};
  HANDLE thread = CreateThread(nullptr, 0, ReadAndSetLastError, &errors, 0, nullptr);
  ASSERT_NE(thread, nullptr) << "CreateThread";
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ExpectCase("a new thread's last error", errors.seen, (DWORD)ERROR_SUCCESS);
  ExpectCase("set on that thread", errors.set, (DWORD)ERROR_PATH_NOT_FOUND);
  SetLastError(ERROR_ACCESS_DENIED);
  ExpectCase("this thread's last error", GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

// A thread's posted messages and quit end with it. Each thread of a row finds what its queue holds, then posts
// to itself, quits and ends with both left untaken. Thread ids are reused (here, as on Windows), so a queue that
// outlived its thread would hand the next thread with that id the messages and the quit of the one before.
DWORD WINAPI FindMessagesThenLeaveSome(LPVOID parameter) {
  MSG message;
  *static_cast<UINT*>(parameter) = PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) ? message.message : 0;
  PostMessageA(nullptr, WM_APP + 7, 0, 0);
  PostQuitMessage(5);
  return 0;
}

TEST(ThreadsAndWaits, AThreadsMessagesAndQuitEndWithIt) {
  for (int i = 0; i < 20; i++) {
    UINT found = 99;
    HANDLE thread = CreateThread(nullptr, 0, FindMessagesThenLeaveSome, &found, 0, nullptr);
    ASSERT_NE(thread, nullptr) << "CreateThread";
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    ExpectCase("thread " + std::to_string(i) + ": a message at its start", found, 0u);
  }
}

// A window whose thread has ended takes no more messages: a send answers 0 at once and a post fails.
DWORD WINAPI MakeAWindowAndEnd(LPVOID parameter) {
  *static_cast<HWND*>(parameter) = CreateWindowExA(0, "ConformanceEnded", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                                   GetModuleHandleA(nullptr), nullptr);
  return 0;
}

TEST(ThreadsAndWaits, AWindowOfAnEndedThreadTakesNoMessages) {
  ASSERT_TRUE(RegisterAnsweringClass("ConformanceEnded")) << "the window class";
  HWND window = nullptr;
  HANDLE thread = CreateThread(nullptr, 0, MakeAWindowAndEnd, &window, 0, nullptr);
  ASSERT_NE(thread, nullptr) << "CreateThread";
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  ASSERT_NE(window, nullptr) << "the window";
  const int handled = Handled.load();
  ExpectCase("a send to it", SendMessageA(window, WM_APP + 5, 11, 0), (LRESULT)0);
  ExpectCase("its procedure did not run", Handled.load(), handled);
  ExpectCase("a post to it", PostMessageA(window, WM_APP + 5, 11, 0), FALSE);
}

}  // namespace
