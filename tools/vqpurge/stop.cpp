// Asking the run to stop as the Stop button does: from a signal handler, a console handler, or a record that can
// no longer be written.
#include <atomic>

#include "vqpurge.h"

namespace vqpurge {

namespace {

std::atomic<bool> Asked{false};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<LONG>::is_always_lock_free,
              "a signal handler may only store to lock-free atomics");

}  // namespace

void AskToStop() {
  Asked = true;
  StopRequested = 1;
}

bool WasAskedToStop() { return Asked; }

}  // namespace vqpurge
