// The window model's store: records by handle, creation order, the lock and the change counter.
#include "window_model.h"

#include "message_queue.h"

namespace vq {
namespace {

// The map is sorted by handle, and handles only grow, so walking it gives creation order. Tab
// order, radio groups and FindChildLocked depend on that.
std::map<uintptr_t, std::unique_ptr<Window>>& Store() {
  static std::map<uintptr_t, std::unique_ptr<Window>> store;
  return store;
}

// Handles grow monotonically and are never reused, so a stale handle stays invalid.
uintptr_t NextHandle = 0x10000;
// Atomic, so ModelRevision can read it without taking the model lock.
std::atomic<uint64_t> Revision{1};

}  // namespace

std::mutex& ModelLock() {
  static std::mutex lock;
  return lock;
}

// The record is held by its own pointer, so adding windows does not move it; the result stays
// valid until that window is removed.
Window* FindWindowLocked(HWND window) {
  auto found = Store().find(reinterpret_cast<uintptr_t>(window));
  return found == Store().end() ? nullptr : found->second.get();
}

const std::map<uintptr_t, std::unique_ptr<Window>>& AllWindowsLocked() { return Store(); }

Window* TopLevelLocked(HWND window) {
  Window* at = FindWindowLocked(window);
  while (at && (at->style & WS_CHILD) && FindWindowLocked(at->parent)) at = FindWindowLocked(at->parent);
  return at;
}

void UpdateUiStateLocked(Window& window, WPARAM change) {
  UINT flags = HIWORD(change) & (UISF_HIDEFOCUS | UISF_HIDEACCEL);
  // Actions other than UIS_SET and UIS_CLEAR keep the current state.
  UINT next = LOWORD(change) == UIS_SET ? (window.uiState | flags) : LOWORD(change) == UIS_CLEAR ? (window.uiState & ~flags) : window.uiState;
  if (next == window.uiState) return;
  window.uiState = next;
  TouchLocked(window);
}

std::vector<Window*> ChildrenLocked(HWND parent) {
  std::vector<Window*> children;
  for (auto& [handle, window] : Store())
    if (window->parent == parent && parent != nullptr) children.push_back(window.get());
  return children;
}

Window* FindChildLocked(HWND parent, int id) {
  for (auto& [handle, window] : Store())
    if (window->parent == parent && parent != nullptr && window->id == id) return window.get();
  return nullptr;
}

Window* AddWindowLocked(std::unique_ptr<Window> window) {
  NextHandle += 4;
  window->handle = reinterpret_cast<HWND>(NextHandle);
  window->thread = std::this_thread::get_id();
  MakeMessageQueue();  // messages posted to the window wait in its thread's queue
  // Taken before the move below, which leaves the unique_ptr empty.
  Window* added = window.get();
  Store()[NextHandle] = std::move(window);
  TouchLocked(*added);
  return added;
}

void RemoveWindowLocked(HWND window) {
  // ChildrenLocked returns a separate list, so the erasures made by the recursion do not disturb
  // this loop.
  for (Window* child : ChildrenLocked(window)) RemoveWindowLocked(child->handle);
  if (FocusLocked() == window) FocusLocked() = nullptr;
  Store().erase(reinterpret_cast<uintptr_t>(window));
  // There is no record left to touch, so the counter is moved directly for the view to notice the
  // removal.
  Revision.fetch_add(1, std::memory_order_release);
}

HWND& FocusLocked() {
  static HWND focus = nullptr;
  return focus;
}

// fetch_add returns the old value, so adding one makes the record match the counter: 7 becomes 8
// in both.
void TouchLocked(Window& window) { window.revision = Revision.fetch_add(1, std::memory_order_release) + 1; }

uint64_t ModelRevision() { return Revision.load(std::memory_order_acquire); }

void Deliver(Notifications& notifications) {
  for (Notification& note : notifications) {
    // Set only now, because a growing vector moves its elements and a pointer stored at queueing
    // time would dangle.
    if (note.carriesListView) note.lParam = reinterpret_cast<LPARAM>(&note.listView);
    SendMessageA(note.target, note.message, note.wParam, note.lParam);
  }
  notifications.clear();
}

void NotifyParentLocked(const Window& control, WORD code, Notifications& notifications) {
  if (!control.parent) return;
  Notification note;
  note.target = control.parent;
  note.message = WM_COMMAND;
  // The id is cut to 16 bits for the low word; the notification code takes the high word.
  note.wParam = MAKEWPARAM(static_cast<WORD>(control.id), code);
  note.lParam = reinterpret_cast<LPARAM>(control.handle);
  notifications.push_back(note);
}

}  // namespace vq
