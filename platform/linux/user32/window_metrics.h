// Screen, system metrics and the geometry rules of windows: non-client frames and dialog units.
#pragma once

#include "window_model.h"

namespace vq {

// The screen and its work area; the view sets them from the real screen, tests may set their own.
void SetScreen(const RECT& screen, const RECT& workArea);

// Pixels of frame, caption and edges around a window's client area.
RECT NonClientInsets(DWORD style, DWORD exStyle);
// Screen position of a window's client area (lock held).
POINT ClientOriginLocked(const Window& window);
// Size of a window's client area.
int ClientWidthOf(const Window& window);
int ClientHeightOf(const Window& window);

// Dialog units to pixels for the template font ("MS Sans Serif" 8 point at 96 DPI: base units 6 x 13),
// rounded to the nearest pixel as the dialog manager's MulDiv does.
int DialogXToPixels(int x);
int DialogYToPixels(int y);

const int ComboClosedHeight = 21;  // a drop-down combo box's own height; the template's height is its list's
const int UpDownWidth = 16;        // an up-down control aligned to its buddy
// A list view row in report view with the dialog font and 16-pixel state images (the tick boxes), as the Windows
// list view sizes it under Wine.
const int ListRowHeight = 17;
const int WheelScrollLines = 3;    // rows a list scrolls for a notch of the wheel (SPI_GETWHEELSCROLLLINES)
const unsigned long TypeAheadTimeout = 1000;  // ms after which a typed character starts a new type-ahead search

}  // namespace vq
