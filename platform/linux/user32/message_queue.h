// Message delivery between threads: posted-message queues, messages sent across threads, and procedures.
#pragma once

#include <functional>
#include <thread>

#include "win_user.h"

namespace vq {

// How a thread that runs a view waits for messages: wait(timeoutMs, -1 = until something happens) runs the
// view's event processing; wake() (any thread) makes a waiting wait() return.
struct EventPump {
  std::function<void(int timeoutMs)> wait;
  std::function<void()> wake;
};
// Installs (or, with an empty pump, removes) the calling thread's event pump.
void AttachEventPump(EventPump pump);

// Calls a window's procedure on the calling thread (registered class procedure, or the dialog manager's
// default around a dialog procedure).
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Carries a message to the procedure of a window that another thread owns and waits for the result; the
// calling thread handles messages sent to it meanwhile. 0 when that thread has no queue, or ends first.
LRESULT SendToThread(std::thread::id owner, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the procedures for the messages other threads have sent to the calling thread's windows.
void ProcessSentMessages();
// Adds a message to the posted queue of a thread and wakes it; false when that thread has no queue (it never made
// one, or it has ended).
bool PostToThread(std::thread::id thread, const MSG& message);
// Gives the calling thread its queue now, as making a window does: messages can be posted to it from then on.
void MakeMessageQueue();

// Sets the calling thread's quit flag: its loop ends once the posted messages are taken.
void PostQuit(int exitCode);

enum class Fetched { Message, Quit, Timeout };
// Takes the calling thread's next posted message, handling sent messages while it waits (timeoutMs -1:
// no limit). A pending quit is reported once posted messages are exhausted; keepQuit leaves it pending.
Fetched FetchMessage(MSG* message, int timeoutMs, bool keepQuit);

}  // namespace vq
