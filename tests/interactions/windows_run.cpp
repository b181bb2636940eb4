// The interaction sequences on the Windows build: the program's own start-up and panel on the real controls, each
// step sent as real keyboard and mouse input (SendInput) from a thread of its own while this thread runs the
// message loop, as a person's input reaches the program.
//
//   interaction_run.exe SEQUENCES-FILE      prints each sequence's state and what Purge would take
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <string>

#include "config/window_handles.h"
#include "panel_state.h"
#include "resources/resource.h"
#include "sequence.h"

namespace {

// A key nobody presses marks the end of each input event: once the message loop takes its release, everything
// sent before it has been handled.
const WORD Marker = VK_F24;
HANDLE MarkerTaken;

// Sends the marker and waits for the loop to take it, at most the given time: a loop of a control's own (a menu,
// a drag) may take it instead.
void Drain(DWORD milliseconds) {
  ResetEvent(MarkerTaken);
  INPUT marker = {};
  marker.type = INPUT_KEYBOARD;
  marker.ki.wVk = Marker;
  marker.ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(1, &marker, sizeof(INPUT));
  WaitForSingleObject(MarkerTaken, milliseconds);
}

void Send(INPUT input) {
  SendInput(1, &input, sizeof(INPUT));
  Drain(400);
}

void KeyEvent(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = (WORD)MapVirtualKeyA(key, MAPVK_VK_TO_VSC);
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  switch (key) {
    case VK_DELETE: case VK_HOME: case VK_END: case VK_PRIOR: case VK_NEXT:
    case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
      input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  }
  Send(input);
}

void Stroke(WORD key, bool ctrl, bool shift, bool alt) {
  const WORD held[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
  const bool down[] = {ctrl, shift, alt};
  for (int i = 0; i < 3; i++)
    if (down[i]) KeyEvent(held[i], false);
  KeyEvent(key, false);
  KeyEvent(key, true);
  for (int i = 2; i >= 0; i--)
    if (down[i]) KeyEvent(held[i], true);
}

// The virtual key of a key's name in the sequences, 0 for none.
WORD NamedKey(const std::string& name) {
  static const std::pair<const char*, WORD> named[] = {
      {"Space", VK_SPACE}, {"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},       {"Up", VK_UP},
      {"Down", VK_DOWN},   {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Home", VK_HOME},     {"End", VK_END},
      {"PageUp", VK_PRIOR}, {"PageDown", VK_NEXT}, {"F4", VK_F4},         {"Delete", VK_DELETE}, {"BackSpace", VK_BACK}};
  for (const auto& [word, key] : named)
    if (name == word) return key;
  return 0;
}

// A character typed on a US keyboard.
void TypeCharacter(char c) {
  if (c >= 'a' && c <= 'z') Stroke((WORD)(c - 'a' + 'A'), false, false, false);
  else if (c >= 'A' && c <= 'Z') Stroke((WORD)c, false, true, false);
  else if (c >= '0' && c <= '9') Stroke((WORD)c, false, false, false);
  else if (c == ':') Stroke(VK_OEM_1, false, true, false);
  else if (c == '\\') Stroke(VK_OEM_5, false, false, false);
  else if (c == ' ') Stroke(VK_SPACE, false, false, false);
}

POINT Middle(const RECT& rect) { return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

HWND Item(int id) { return GetDlgItem(PanelWindow, id); }

// A target's point on the screen; false when it is not on the screen.
bool Locate(const Target& target, POINT* at) {
  RECT rect = {};
  switch (target.kind) {
    case Target::Control:
      GetWindowRect(Item(target.id), &rect);
      *at = Middle(rect);
      return true;
    case Target::RowTick:
    case Target::RowText: {
      HWND list = Item(IDC_PATHLIST);
      if (target.number >= SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) return false;
      rect.left = LVIR_BOUNDS;
      SendMessageA(list, LVM_GETITEMRECT, target.number, (LPARAM)&rect);
      POINT point = Middle(rect);
      if (target.kind == Target::RowTick) {
        // The middle of the span where the list hit-tests the row's state image.
        int first = -1, last = -1;
        for (int x = rect.left; x < rect.left + 40; x++) {
          LVHITTESTINFO hit = {};
          hit.pt = {x, point.y};
          if (SendMessageA(list, LVM_HITTEST, 0, (LPARAM)&hit) == target.number && (hit.flags & LVHT_ONITEMSTATEICON)) {
            if (first < 0) first = x;
            last = x;
          }
        }
        point.x = (first + last) / 2;
      }
      // Only a row the list shows whole: a row cut by the list's edge is a target of the list's empty part.
      RECT client;
      GetClientRect(list, &client);
      if (rect.top < client.top || rect.bottom > client.bottom) return false;
      ClientToScreen(list, &point);
      *at = point;
      return true;
    }
    case Target::ListEmpty: {
      HWND list = Item(IDC_PATHLIST);
      GetClientRect(list, &rect);
      *at = POINT{rect.right / 2, rect.bottom - 3};
      ClientToScreen(list, at);
      return true;
    }
    case Target::ArrowUp:
    case Target::ArrowDown:
      GetWindowRect(Item(target.id == IDC_MONTHS ? IDC_MONTHS_SPIN : IDC_DAYS_SPIN), &rect);
      *at = POINT{(rect.left + rect.right) / 2, target.kind == Target::ArrowUp ? rect.top + (rect.bottom - rect.top) / 4
                                                                                 : rect.top + (rect.bottom - rect.top) * 3 / 4};
      return true;
    case Target::Item: {
      HWND combo = Item(IDC_AGECOMBO);
      if (!SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) || target.number >= SendMessageA(combo, CB_GETCOUNT, 0, 0))
        return false;
      // The list drops below the field, one item height a row.
      GetWindowRect(combo, &rect);
      int height = (int)SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0);
      *at = POINT{(rect.left + rect.right) / 2, rect.bottom + 1 + height * target.number + height / 2};
      return true;
    }
    case Target::PanelEmpty:
      *at = POINT{4, 4};
      ClientToScreen(PanelWindow, at);
      return true;
    case Target::Status:
      GetWindowRect(StatusBar, &rect);
      *at = Middle(rect);
      return true;
  }
  return false;
}

// Where and when the last press was: a press near it within the double-click time would make a double click.
POINT LastPress = {-100, -100};
int LastButton = -1;
DWORD LastPressTime = 0;

void MouseEvent(POINT at, DWORD flags, int mouseData = 0) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = (at.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = (at.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | flags;
  input.mi.mouseData = (DWORD)mouseData;
  Send(input);
}

void Press(POINT at, int button, bool second) {
  static const DWORD downs[] = {MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_MIDDLEDOWN};
  static const DWORD ups[] = {MOUSEEVENTF_LEFTUP, MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_MIDDLEUP};
  if (!second && button == LastButton && abs(at.x - LastPress.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      abs(at.y - LastPress.y) <= GetSystemMetrics(SM_CYDOUBLECLK)) {
    DWORD since = GetTickCount() - LastPressTime;
    if (since <= GetDoubleClickTime()) Sleep(GetDoubleClickTime() - since + 50);
  }
  MouseEvent(at, downs[button]);
  LastPress = at, LastButton = button, LastPressTime = GetTickCount();
  MouseEvent(at, ups[button]);
}

void SetClipboardText(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

void Carry(const Step& step) {
  switch (step.kind) {
    case Step::Key:
      if (WORD key = NamedKey(step.text)) {
        Stroke(key, step.ctrl, step.shift, step.alt);
      } else if (step.text.size() == 1) {
        char c = step.text[0];
        WORD key = (WORD)(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        Stroke(key, step.ctrl, step.shift || (c >= 'A' && c <= 'Z'), step.alt);
      }
      break;
    case Step::Type:
      for (char c : step.text) TypeCharacter(c);
      break;
    case Step::Click:
    case Step::DoubleClick: {
      POINT at;
      if (!Locate(step.target, &at)) break;
      Press(at, step.button, false);
      if (step.kind == Step::DoubleClick) Press(at, step.button, true);
      break;
    }
    case Step::Wheel: {
      POINT at;
      if (Locate(step.target, &at)) MouseEvent(at, MOUSEEVENTF_WHEEL, WHEEL_DELTA * step.notches);
      break;
    }
    case Step::Paste:
      SetClipboardText(step.text);
      Stroke('V', true, false, false);
      break;
    case Step::Wait:
      Sleep(2000);
      break;
  }
}

DWORD WINAPI Person(LPVOID parameter) {
  for (const Step& step : static_cast<const Sequence*>(parameter)->steps) Carry(step);
  Drain(3000);  // all of it handled before the state is read
  return 0;
}

// Runs the message loop until the thread ends, taking the markers.
void LoopUntil(HANDLE thread) {
  for (;;) {
    DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_KEYUP && message.wParam == Marker) {
        SetEvent(MarkerTaken);
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

// The first message box the program shows: its caption and text, answered with Cancel (or OK, its one button).
struct BoxSeen {
  std::string caption, text;
  DWORD thread;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  BoxSeen* seen = (BoxSeen*)parameter;
  char text[512] = {};
  GetWindowTextA(window, text, sizeof text);
  seen->caption = text;
  GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  seen->text = text;
  PostMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgItem(window, IDCANCEL) ? IDCANCEL : IDOK, BN_CLICKED), 0);
  return FALSE;
}

DWORD WINAPI AnswerBox(LPVOID parameter) {
  BoxSeen* seen = (BoxSeen*)parameter;
  for (int tries = 0; tries < 200 && seen->caption.empty(); tries++) {
    Sleep(20);
    EnumThreadWindows(seen->thread, FindBox, (LPARAM)seen);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Sequence> sequences;
  if (!ReadSequencesOfCommandLine(argc, argv, &sequences)) return 2;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&controls);
  MarkerTaken = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  for (const Sequence& sequence : sequences) {
    printf("sequence %s\n", sequence.name.c_str());
    if (!OpenProgramOn(sequence.folders)) {
      printf("not opened\n");
      return 1;
    }
    SetForegroundWindow(MainWindow);
    // Far from every control, and a double-click time away from the last sequence's clicks.
    Sleep(GetDoubleClickTime());
    LastButton = -1;
    HANDLE person = CreateThread(nullptr, 0, Person, (LPVOID)&sequence, 0, nullptr);
    LoopUntil(person);
    CloseHandle(person);
    if (ProgramClosed()) {
      printf("closed\n");
    } else {
      PrintPanelState(stdout);
      BoxSeen seen = {"", "", GetCurrentThreadId()};
      HANDLE answerer = CreateThread(nullptr, 0, AnswerBox, &seen, 0, nullptr);
      PressPurge();
      WaitForSingleObject(answerer, INFINITE);
      CloseHandle(answerer);
      PrintPurgeOutcome(stdout, seen.caption, seen.text);
    }
    CloseProgramWindow();
    fflush(stdout);
  }
  return 0;
}
