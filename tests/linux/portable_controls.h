// What the controls' conformance tests need beyond the Win32 calls (Linux build): a person's keys and clicks,
// given to the window model as the view gives them. The Windows build has a header of the same name in
// tests/windows/; each build's include path picks its own.
#pragma once

#include "automation.h"
#include "win32.h"

// The common controls need no loading in the stand-in.
inline void LoadCommonControls() {}
// Types the keys into the edit box ('\b' erases the character before the caret).
inline void TypeInto(HWND edit, const char* keys) { vq::TypeText(edit, keys); }
// Clicks the up-down control's upper or lower arrow.
inline void ClickArrow(HWND upDown, bool up) { vq::ClickUpDown(upDown, up); }
