// CreateThread and the calls that wait on a thread: each CreateThread runs on a real thread of its own.
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "deferred_close.h"
#include "folder_access.h"
#include "handle_table.h"
#include "last_error.h"
#include "unnamed_files.h"
#include "win_files.h"
#include "win_thread.h"

namespace {

// A thread's state, shared by its handle and by the running thread, so that either may go first.
struct Thread : vq::HandleObject {
  static constexpr vq::HandleKind Kind = vq::HandleKind::Thread;
  Thread(LPTHREAD_START_ROUTINE start, LPVOID parameter)
      : vq::HandleObject(Kind), start(start), parameter(parameter) {}
  const LPTHREAD_START_ROUTINE start;
  const LPVOID parameter;
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
};

std::atomic<DWORD> NextThreadId{1};

void* RunThread(void* argument) {
  std::shared_ptr<Thread> thread = std::move(*static_cast<std::shared_ptr<Thread>*>(argument));
  delete static_cast<std::shared_ptr<Thread>*>(argument);
  vq::AllowUnnamedFilesAhead();
  const DWORD exitCode = thread->start(thread->parameter);
  // What the thread held open goes before it counts as ended (thread-local objects would go only later), and so do
  // the files it deleted and the files made ahead for it.
  vq::ForgetHeldFolders();
  vq::ForgetUnnamedFiles();
  vq::WaitForDeferredCloses();
  {
    std::lock_guard<std::mutex> lock(thread->lock);
    thread->exitCode = exitCode;
    thread->done = true;
  }
  thread->finished.notify_all();
  return nullptr;
}

}  // namespace

// The thread runs detached: the handle only watches it, and closing the handle leaves it running.
// A stack size, when given, is honoured (at least the system's minimum). CREATE_SUSPENDED is not
// supported and fails with ERROR_INVALID_PARAMETER. Returns NULL on failure.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId) {
  if (!start || (flags & CREATE_SUSPENDED)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto thread = std::make_shared<Thread>(start, parameter);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = std::max<size_t>(stackSize, PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attributes, (size + page - 1) / page * page);
  }
  HANDLE handle = vq::AddHandle(thread);
  auto* handOver = new std::shared_ptr<Thread>(thread);
  pthread_t id;
  const int error = pthread_create(&id, &attributes, RunThread, handOver);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    delete handOver;
    vq::RemoveHandle(handle, vq::HandleKind::Thread);
    SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : vq::ErrorFromErrno(error));
    return nullptr;
  }
  if (threadId) *threadId = NextThreadId++;
  return handle;
}

// Thread handles only. WAIT_OBJECT_0 once the thread has ended, WAIT_TIMEOUT when it has not within
// `milliseconds` (INFINITE waits for good), WAIT_FAILED for any other handle.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto thread = vq::LookUp<Thread>(handle);
  if (!thread) return WAIT_FAILED;
  std::unique_lock<std::mutex> lock(thread->lock);
  auto ended = [&] { return thread->done; };
  if (milliseconds == INFINITE) {
    thread->finished.wait(lock, ended);
    return WAIT_OBJECT_0;
  }
  return thread->finished.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0
                                                                                         : WAIT_TIMEOUT;
}

// STILL_ACTIVE while the thread runs, then the value its procedure returned.
BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto thread = vq::LookUp<Thread>(handle);
  if (!thread) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(thread->lock);
  *exitCode = thread->exitCode;
  return TRUE;
}

// Sleep(0) gives up the rest of the time slice; INFINITE sleeps for good.
void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  do std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds == INFINITE ? 3600000 : milliseconds));
  while (milliseconds == INFINITE);
}
