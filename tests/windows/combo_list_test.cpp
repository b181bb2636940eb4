// The Windows combo box's open list (CBS_DROPDOWNLIST) driven as a person drives it, its keys by message and the
// clicks by real mouse input, against the table the Linux view is held to (support/combo_list_cases.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/combo_list_cases.h"

namespace {

// Runs each shared interaction case against a real drop-down list and checks that the list closed,
// which row is selected, what the field shows and which notifications were sent. The parent
// window's procedure appends the combo box's codes to Notices, and Count tallies them after the
// steps. Keys are sent straight to the control, while clicks go through the system input queue, so
// both helpers end by pumping messages on this thread. Combo must be set before any helper runs.
HWND Combo = nullptr;
std::vector<WORD> Notices;  // the combo box's WM_COMMAND codes, in order

LRESULT CALLBACK RecordNotices(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // For a control's notification lParam is the control's handle and the high word of wParam the
  // code, so the push button's own notices are left out.
  if (message == WM_COMMAND && reinterpret_cast<HWND>(lParam) == Combo) Notices.push_back(HIWORD(wParam));
  return DefWindowProcA(window, message, wParam, lParam);
}

void Pump() {
  // Twenty rounds with a 10 ms sleep take at least 200 ms, so input that arrives after the queue
  // first runs empty is still dispatched.
  for (int i = 0; i < 20; i++) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(10);
  }
}

// A key as the focused combo box receives it.
void Key(WPARAM key) {
  SendMessageA(Combo, WM_KEYDOWN, key, 0);
  // A sent WM_KEYDOWN never passes through TranslateMessage, so no WM_CHAR would follow by itself.
  if (key == VK_ESCAPE || key == VK_RETURN) SendMessageA(Combo, WM_CHAR, key, 0);
  SendMessageA(Combo, WM_KEYUP, key, 0);
  Pump();
}

// The left button pressed and released at a point of the screen.
void ClickAt(POINT at) {
  // The two button events carry no movement, so they land wherever the cursor already is.
  SetCursorPos(at.x, at.y);
  INPUT input[2] = {};
  input[0].type = input[1].type = INPUT_MOUSE;
  input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, input, sizeof(INPUT));
  Pump();
  Pump();
}

int Count(WORD code) {
  int count = 0;
  for (WORD notice : Notices) count += notice == code;
  return count;
}

TEST(ComboListTest, OpenListKeysAndClicksAsTheLinuxViewExpects) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = RecordNotices;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = "Combo List Test";
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ASSERT_TRUE(RegisterClassA(&windowClass));
  HWND main = CreateWindowA("Combo List Test", "Combo list test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                            nullptr, nullptr, nullptr, nullptr);
  // CBS_SORT orders the rows by text: "Not accessed" becomes row 0 and "Not modified" row 1,
  // though they are added the other way round.
  Combo = CreateWindowA("ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP, 20,
                        20, 150, 100, main, reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND other = CreateWindowA("Button", "Other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 220, 20, 80, 24, main,
                             reinterpret_cast<HMENU>(2), nullptr, nullptr);
  ASSERT_NE(Combo, nullptr);
  SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not modified"));
  SendMessageA(Combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Not accessed"));
  SetForegroundWindow(main);
  Pump();

  auto clickElsewhere = [other] {
    RECT rect;
    GetWindowRect(other, &rect);
    ClickAt(POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
  };
  auto clickItem = [](int row) {
    RECT dropped, field;
    SendMessageA(Combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    GetWindowRect(Combo, &field);
    int height = static_cast<int>(SendMessageA(Combo, CB_GETITEMHEIGHT, 0, 0));
    // Aims at the middle of a row, counting from the field's lower edge: with a height of 16, row
    // 1 is clicked 16 + 8 + 1 = 25 pixels below it.
    ClickAt(POINT{(field.left + field.right) / 2, field.bottom + height * row + height / 2 + 1});
  };
  for (const ComboListCase& c : ComboListCases()) {
    // Every case starts from row 0, whatever the one before selected.
    SendMessageA(Combo, CB_SETCURSEL, 0, 0);
    SetFocus(Combo);
    SendMessageA(Combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump();
    ASSERT_TRUE(SendMessageA(Combo, CB_GETDROPPEDSTATE, 0, 0)) << c.interaction;
    // Cleared once the list is open, so the counts cover only this case's steps and not the
    // opening.
    Notices.clear();
    for (ComboStep step : c.steps) switch (step) {
        case ComboStep::Down: Key(VK_DOWN); break;
        case ComboStep::Up: Key(VK_UP); break;
        case ComboStep::Escape: Key(VK_ESCAPE); break;
        case ComboStep::Return: Key(VK_RETURN); break;
        case ComboStep::ClickElsewhere: clickElsewhere(); break;
        case ComboStep::ClickSecondItem: clickItem(1); break;
      }
    EXPECT_FALSE(SendMessageA(Combo, CB_GETDROPPEDSTATE, 0, 0)) << c.interaction << ": the list closed";
    EXPECT_EQ(SendMessageA(Combo, CB_GETCURSEL, 0, 0), c.shown) << c.interaction;
    char field[64] = "";
    GetWindowTextA(Combo, field, sizeof field);
    EXPECT_STREQ(field, c.shown ? "Not modified" : "Not accessed") << c.interaction << ": the field shows it";
    EXPECT_EQ(Count(CBN_SELCHANGE), c.selChanges) << c.interaction;
    EXPECT_EQ(Count(CBN_CLOSEUP), 1) << c.interaction;
  }
  // Destroying the parent also destroys the combo box and the button.
  DestroyWindow(main);
}

}  // namespace
