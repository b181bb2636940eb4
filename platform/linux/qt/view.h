// The Qt 6 Widgets view of the window model: renders windows and controls, and turns a person's input into
// the actions of automation.h.
#pragma once

#include "win_types.h"

class QWidget;

namespace vq {

// Starts the view on the calling thread, which becomes the UI thread; a QApplication must exist. From then
// on the message loop runs Qt's event processing, message boxes are modal Qt boxes, and the screen and work
// area are the real screen's.
void StartView();
// Removes every widget and returns the loop, the message boxes and the screen to the model alone.
void StopView();
// Brings every widget up to date with the model now (the view's timer does it every few milliseconds when
// something changed).
void SyncView();
// The widget that shows a window (for a top-level window: its client area), or null.
QWidget* WidgetOfWindow(HWND window);

}  // namespace vq
