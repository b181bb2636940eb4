// Per-thread message queues: posted messages, the quit flag, and messages sent from other threads.
#include "message_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace vq {
namespace {

struct ThreadQueue;

// Lives on the stack of SendToThread, and queues hold only pointers to it. It stays valid because
// the sender cannot return before done is set.
struct SentMessage {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
  bool done = false;
  ThreadQueue* sender = nullptr;
};

// All fields are guarded by QueueLock. The condition variable serves waits without a pump and
// waits for the result of a sent message.
struct ThreadQueue {
  std::condition_variable ready;
  std::deque<MSG> posted;
  std::deque<SentMessage*> sent;
  bool quit = false;
  int quitCode = 0;
  EventPump pump;
};

// One lock covers every thread's queue. It must not be held while a procedure runs, since
// procedures send and post messages themselves.
std::mutex QueueLock;

// The queues of the threads that have one, by thread id (QueueLock held). A thread makes its own queue on first
// use and its end frees it: ids are reused, and a queue kept after its thread would hand the next thread with
// that id the dead one's messages and quit flag. The map itself is never destroyed: threads still ending at exit
// take their queues out of it.
std::map<std::thread::id, ThreadQueue*>& Queues() {
  static auto* queues = new std::map<std::thread::id, ThreadQueue*>;
  return *queues;
}

// The calling thread's queue, freed when the thread ends.
struct OwnQueue {
  ThreadQueue* queue = nullptr;
  ~OwnQueue() {
    if (!queue) return;
    std::lock_guard<std::mutex> lock(QueueLock);
    Queues().erase(std::this_thread::get_id());
    // What other threads sent and still wait for is answered with 0, as for a window that is gone.
    for (SentMessage* sent : queue->sent) {
      sent->done = true;
      sent->sender->ready.notify_all();
    }
    delete queue;
  }
};
thread_local OwnQueue Own;

// The calling thread's queue, made on first use (QueueLock held).
ThreadQueue& MyQueue() {
  if (!Own.queue) {
    Own.queue = new ThreadQueue;
    Queues()[std::this_thread::get_id()] = Own.queue;
  }
  return *Own.queue;
}

// Another thread's queue, or null when that thread has none: it never made one, or it has ended (QueueLock held).
ThreadQueue* QueueOf(std::thread::id thread) {
  auto found = Queues().find(thread);
  return found == Queues().end() ? nullptr : found->second;
}

// Signals both ways a thread can be waiting: on its condition variable or inside its event pump.
// Callers hold QueueLock, so a pump's wake must not call back into the queue functions.
void Wake(ThreadQueue& queue) {
  queue.ready.notify_all();
  if (queue.pump.wake) queue.pump.wake();
}

}  // namespace

void AttachEventPump(EventPump pump) {
  std::lock_guard<std::mutex> lock(QueueLock);
  MyQueue().pump = std::move(pump);
}

LRESULT SendToThread(std::thread::id owner, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SentMessage sent{window, message, wParam, lParam};
  std::unique_lock<std::mutex> lock(QueueLock);
  ThreadQueue& mine = MyQueue();
  sent.sender = &mine;
  ThreadQueue* target = QueueOf(owner);
  if (!target) return 0;
  target->sent.push_back(&sent);
  Wake(*target);
  while (!sent.done) {
    if (!mine.sent.empty()) {
      lock.unlock();
      ProcessSentMessages();
      lock.lock();
      continue;
    }
    mine.ready.wait(lock);
  }
  return sent.result;
}

void ProcessSentMessages() {
  for (;;) {
    SentMessage* sent;
    {
      std::lock_guard<std::mutex> lock(QueueLock);
      ThreadQueue& mine = MyQueue();
      if (mine.sent.empty()) return;
      sent = mine.sent.front();
      mine.sent.pop_front();
    }
    LRESULT result = CallProcedure(sent->window, sent->message, sent->wParam, sent->lParam);
    std::lock_guard<std::mutex> lock(QueueLock);
    sent->result = result;
    sent->done = true;
    sent->sender->ready.notify_all();
  }
}

bool PostToThread(std::thread::id thread, const MSG& message) {
  std::lock_guard<std::mutex> lock(QueueLock);
  ThreadQueue* queue = thread == std::this_thread::get_id() ? &MyQueue() : QueueOf(thread);
  if (!queue) return false;
  queue->posted.push_back(message);
  Wake(*queue);
  return true;
}

void MakeMessageQueue() {
  std::lock_guard<std::mutex> lock(QueueLock);
  MyQueue();
}

void PostQuit(int exitCode) {
  std::lock_guard<std::mutex> lock(QueueLock);
  ThreadQueue& mine = MyQueue();
  mine.quit = true;
  mine.quitCode = exitCode;
  Wake(mine);
}

Fetched FetchMessage(MSG* message, int timeoutMs, bool keepQuit) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    ProcessSentMessages();
    std::function<void(int)> wait;
    int waitFor = -1;
    {
      std::unique_lock<std::mutex> lock(QueueLock);
      ThreadQueue& mine = MyQueue();
      if (!mine.posted.empty()) {
        *message = mine.posted.front();
        mine.posted.pop_front();
        return Fetched::Message;
      }
      if (mine.quit) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(mine.quitCode), 0, 0, {0, 0}};
        if (!keepQuit) mine.quit = false;
        return Fetched::Quit;
      }
      if (!mine.sent.empty()) continue;
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (timeoutMs >= 0 && left <= 0) return Fetched::Timeout;
      if (!mine.pump.wait) {
        auto woken = [&] { return !mine.posted.empty() || mine.quit || !mine.sent.empty(); };
        if (timeoutMs < 0)
          mine.ready.wait(lock, woken);
        else
          mine.ready.wait_until(lock, deadline, woken);
        continue;
      }
      wait = mine.pump.wait;
      if (timeoutMs >= 0) waitFor = left;
    }
    wait(waitFor);
  }
}

}  // namespace vq
