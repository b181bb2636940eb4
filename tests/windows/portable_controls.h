// What the controls' conformance tests need beyond the Win32 calls (Windows build): the common controls loaded,
// and a person's keys and clicks sent as the messages Windows makes of them. The Linux build has a header of the
// same name in tests/support/; each build's include path picks its own.
#pragma once

#include "win32.h"

inline void LoadCommonControls() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
}
// Types the keys into the edit box ('\b' erases the character before the caret).
inline void TypeInto(HWND edit, const char* keys) {
  SetFocus(edit);
  for (const char* key = keys; *key; key++) SendMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*key, 1);
}
// Clicks the up-down control's upper or lower arrow: the button goes down and up again at its centre.
inline void ClickArrow(HWND upDown, bool up) {
  RECT area;
  GetClientRect(upDown, &area);
  const LPARAM at = MAKELPARAM(area.right / 2, up ? area.bottom / 4 : area.bottom * 3 / 4);
  SendMessageA(upDown, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(upDown, WM_LBUTTONUP, 0, at);
}
