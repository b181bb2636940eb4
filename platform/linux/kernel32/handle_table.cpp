// The process's table of kernel-object handles (files, searches, threads) and CloseHandle.
#include "handle_table.h"

#include <mutex>
#include <vector>

#include "win_files.h"

namespace vq {
namespace {

// Handles are multiples of 4 as on Windows: slot i is handle (i + 1) * 4. Freed slots are reused.
std::mutex TableLock;
std::vector<std::shared_ptr<HandleObject>> Slots;
std::vector<size_t> FreeSlots;

bool SlotOf(HANDLE handle, size_t* slot) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if (value == 0 || value % 4 != 0 || value / 4 > Slots.size()) return false;
  *slot = value / 4 - 1;
  return Slots[*slot] != nullptr;
}

}  // namespace

HANDLE AddHandle(std::shared_ptr<HandleObject> object) {
  std::lock_guard<std::mutex> lock(TableLock);
  size_t slot;
  if (!FreeSlots.empty()) {
    slot = FreeSlots.back();
    FreeSlots.pop_back();
    Slots[slot] = std::move(object);
  } else {
    slot = Slots.size();
    Slots.push_back(std::move(object));
  }
  return reinterpret_cast<HANDLE>((slot + 1) * 4);
}

std::shared_ptr<HandleObject> LookUpHandle(HANDLE handle, HandleKind kind) {
  {
    std::lock_guard<std::mutex> lock(TableLock);
    size_t slot;
    if (SlotOf(handle, &slot) && Slots[slot]->kind == kind) return Slots[slot];
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

// Takes `handle` out of the table when its kind passes `accepts`; the object is released after the lock,
// so closing a file or a search never runs under it.
template <typename Accepts>
BOOL TakeHandle(HANDLE handle, Accepts accepts) {
  std::shared_ptr<HandleObject> removed;
  {
    std::lock_guard<std::mutex> lock(TableLock);
    size_t slot;
    if (SlotOf(handle, &slot) && accepts(Slots[slot]->kind)) {
      removed = std::move(Slots[slot]);
      FreeSlots.push_back(slot);
    }
  }
  if (removed) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

BOOL RemoveHandle(HANDLE handle, HandleKind kind) {
  return TakeHandle(handle, [kind](HandleKind found) { return found == kind; });
}

}  // namespace vq

// Closes file and thread handles; a search handle is closed by FindClose. Closing the handle of a running
// thread leaves the thread running.
BOOL CloseHandle(HANDLE handle) {
  return vq::TakeHandle(handle, [](vq::HandleKind kind) { return kind != vq::HandleKind::Search; });
}
