// The common controls' state changes that a person's actions also make: list rows and the up-down position.
#pragma once

#include "window_model.h"

namespace vq {

// Changes a list row's state bits under a mask and queues LVN_ITEMCHANGED when it changed (lock held).
void ChangeRowStateLocked(Window& list, int row, UINT state, UINT mask, Notifications& notifications);
// The rows a list view shows whole in its client area (at least one), and its first row shown set within the
// range its rows allow (lock held).
int RowsPerPageLocked(const Window& list);
void ScrollListLocked(Window& list, int top);
// Scrolls the list the least that shows the row whole (lock held).
void EnsureRowVisibleLocked(Window& list, int row);
// Reads the up-down position from its buddy's text; false when that text is not a number in range (lock held).
bool ReadBuddyPositionLocked(Window& upDown);
// Sets the up-down position, clamped to its range, and its buddy's text (lock held).
void SetUpDownPositionLocked(Window& upDown, int position, Notifications& notifications);

}  // namespace vq
