// MsgWaitForMultipleObjects and PeekMessageA: waiting on thread handles while messages sent to the calling
// thread are handled, so that a thread waiting for a worker does not block the worker's sent messages.
#include "message_queue.h"
#include "win_files.h"
#include "win_thread.h"
#include "win_wait.h"

namespace {

// How long one look at the handles lasts before the caller is woken to handle sent messages.
const DWORD WaitSliceMs = 10;

}  // namespace

// Waits for any one of the thread handles (waitAll must be FALSE). Returns WAIT_OBJECT_0 + i when handle i has
// ended. A wait of at most one slice ends with WAIT_TIMEOUT; a longer one ends after one slice with
// WAIT_OBJECT_0 + count, as after a spurious wake: the caller then peeks, which handles whatever was sent.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
  if (count == 0 || !handles || waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  DWORD slice = milliseconds < WaitSliceMs ? milliseconds : WaitSliceMs;
  for (DWORD i = 0; i < count; i++) {
    DWORD result = WaitForSingleObject(handles[i], i + 1 == count ? slice : 0);
    if (result != WAIT_TIMEOUT) return result == WAIT_OBJECT_0 ? WAIT_OBJECT_0 + i : result;
  }
  return milliseconds == slice ? WAIT_TIMEOUT : WAIT_OBJECT_0 + count;
}

// Handles the messages sent to the calling thread. With PM_REMOVE and no PM_QS_* filter it then takes the next
// posted message (WM_QUIT included), ignoring the window and range filters; otherwise it reports none.
BOOL PeekMessageA(LPMSG message, HWND, UINT, UINT, UINT removeFlags) {
  vq::ProcessSentMessages();
  if (!message || !(removeFlags & PM_REMOVE) || (removeFlags & 0xFFFF0000)) return FALSE;
  return vq::FetchMessage(message, 0, false) != vq::Fetched::Timeout;
}
