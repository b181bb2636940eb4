// The panel's folder list, combo box and age boxes on the real Windows controls, driven as a person drives them
// (real keyboard and mouse input from a thread of its own while this thread handles the windows' messages),
// against the tables the Linux view is held to (support/control_cases.h).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "scratch.h"
#include "support/control_cases.h"

namespace {

std::vector<WORD> ComboNotices;  // the combo box's WM_COMMAND codes, in order

INT_PTR CALLBACK PanelProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_AGECOMBO) ComboNotices.push_back(HIWORD(wParam));
  return message == WM_INITDIALOG;
}

// After each input event the person waits a little, so that each is handled before the next.
void Settle() { Sleep(60); }

void Send(INPUT input) {
  SendInput(1, &input, sizeof(INPUT));
  Settle();
}

void KeyEvent(WORD key, bool up) {
  INPUT input = {};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  if (key == VK_DELETE || key == VK_END || key == VK_HOME || key == VK_UP || key == VK_DOWN)
    input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
  Send(input);
}

// A key pressed and released with a modifier held (0: none).
void Stroke(WORD key, WORD modifier = 0) {
  if (modifier) KeyEvent(modifier, false);
  KeyEvent(key, false);
  KeyEvent(key, true);
  if (modifier) KeyEvent(modifier, true);
}

// The pointer moved to a point of the screen, then the given button events there.
void MouseAt(POINT at, DWORD buttons) {
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dx = (at.x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = (at.y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  Send(input);
}

void SetClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, strlen(text) + 1);
  memcpy(GlobalLock(memory), text, strlen(text) + 1);
  GlobalUnlock(memory);
  SetClipboardData(CF_TEXT, memory);
  CloseClipboard();
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE memory = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(memory));
    GlobalUnlock(memory);
  }
  CloseClipboard();
  return text;
}

POINT OnScreen(HWND window, POINT at) {
  ClientToScreen(window, &at);
  return at;
}

// Handles this thread's messages for a while (a thread waiting for itself never sees it end).
void HandleMessages(DWORD milliseconds) { WaitDispatching(GetCurrentThread(), milliseconds); }

// The person: first a pause longer than the double-click time, so that no click of an earlier case makes a
// double click with this one's, then the input, then a pause for the last of it to be handled.
DWORD WINAPI Person(LPVOID input) {
  Sleep(GetDoubleClickTime() + 100);
  (*static_cast<const std::function<void()>*>(input))();
  Sleep(200);
  return 0;
}

std::string TextOf(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The program's layout: a main window, and dialog 233 from the program's own resources as its child.
class InteractionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "Interaction Test";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&windowClass);
  }

  void SetUp() override {
    main = CreateWindowA("Interaction Test", "Interaction test", WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 456, 480,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(main, nullptr);
    openPanel();
  }

  void TearDown() override { DestroyWindow(main); }

  // A fresh panel: both folders listed and ticked, none focused, "Not accessed" in the combo box.
  void openPanel() {
    if (panel) DestroyWindow(panel);
    panel = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_OPTIONS), main, PanelProc, 0);
    ASSERT_NE(panel, nullptr);
    FillPanelForCases(panel);
    SetForegroundWindow(main);
    HandleMessages(100);
  }

  HWND item(int id) const { return GetDlgItem(panel, id); }

  // The person's input, from a thread of its own, while this thread handles the messages.
  void act(const std::function<void()>& input) {
    HANDLE thread = CreateThread(nullptr, 0, Person, const_cast<std::function<void()>*>(&input), 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(WaitDispatching(thread, 60000));
    CloseHandle(thread);
  }

  // A row's tick box (the middle of the span where the list hit-tests its state image), its text's middle, or a
  // point below the rows.
  POINT listSpot(int row, ListSpot spot) const {
    HWND list = item(IDC_PATHLIST);
    RECT rect = {};
    if (spot == ListSpot::Empty) {
      GetClientRect(list, &rect);
      return OnScreen(list, POINT{rect.right / 2, rect.bottom - 3});
    }
    rect.left = spot == ListSpot::TickBox ? LVIR_BOUNDS : LVIR_LABEL;
    SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect));
    POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (spot == ListSpot::TickBox) {
      int first = -1, last = -1;
      for (int x = rect.left; x < rect.left + 40; x++) {
        LVHITTESTINFO hit = {};
        hit.pt = {x, at.y};
        if (SendMessageA(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)) == row &&
            (hit.flags & LVHT_ONITEMSTATEICON)) {
          if (first < 0) first = x;
          last = x;
        }
      }
      at.x = (first + last) / 2;
    }
    return OnScreen(list, at);
  }

  HWND main = nullptr;
  HWND panel = nullptr;
};

TEST_F(InteractionTest, ListKeysAndClicksAsTheLinuxViewExpects) {
  for (const ListCase& c : ListCases()) {
    openPanel();
    SetFocus(item(IDC_PATHLIST));
    std::vector<POINT> spots;
    for (const ListStep& step : c.steps) spots.push_back(listSpot(step.row, step.spot));
    act([&] {
      static const WORD keys[] = {VK_SPACE, VK_DOWN, VK_UP, VK_END, 'D'};
      for (size_t i = 0; i < c.steps.size(); i++) switch (c.steps[i].kind) {
          case ListStep::Key: Stroke(keys[static_cast<int>(c.steps[i].key)]); break;
          case ListStep::Press:
          case ListStep::DoubleClick: MouseAt(spots[i], MOUSEEVENTF_LEFTDOWN); break;
          case ListStep::Move: MouseAt(spots[i], 0); break;
          case ListStep::Release: MouseAt(spots[i], MOUSEEVENTF_LEFTUP); break;
          case ListStep::RightClick: MouseAt(spots[i], MOUSEEVENTF_RIGHTDOWN | MOUSEEVENTF_RIGHTUP); break;
        }
    });
    ExpectListState(item(IDC_PATHLIST), c);
  }
}

TEST_F(InteractionTest, ComboListKeysAndClicksAsTheLinuxViewExpects) {
  HWND combo = item(IDC_AGECOMBO);
  EnableWindow(combo, TRUE);
  for (const ComboListCase& c : ComboListCases()) {
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
    SetFocus(combo);
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    HandleMessages(100);
    ASSERT_TRUE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.interaction;
    RECT field, button;
    GetWindowRect(combo, &field);
    GetWindowRect(item(IDC_PURGE), &button);
    int height = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, 0, 0));
    POINT secondItem = {(field.left + field.right) / 2, field.bottom + height + height / 2 + 1};
    POINT elsewhere = {(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ComboNotices.clear();
    act([&] {
      for (ComboStep step : c.steps) switch (step) {
          case ComboStep::Down: Stroke(VK_DOWN); break;
          case ComboStep::Up: Stroke(VK_UP); break;
          case ComboStep::Escape: Stroke(VK_ESCAPE); break;
          case ComboStep::Return: Stroke(VK_RETURN); break;
          case ComboStep::ClickElsewhere: MouseAt(elsewhere, MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP); break;
          case ComboStep::ClickSecondItem: MouseAt(secondItem, MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_LEFTUP); break;
        }
    });
    EXPECT_FALSE(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.interaction << ": the list closed";
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.shown) << c.interaction;
    EXPECT_EQ(TextOf(combo), c.shown ? "Not modified" : "Not accessed") << c.interaction << ": the field shows it";
    int selChanges = 0, closeUps = 0;
    for (WORD notice : ComboNotices) selChanges += notice == CBN_SELCHANGE, closeUps += notice == CBN_CLOSEUP;
    EXPECT_EQ(selChanges, c.selChanges) << c.interaction;
    EXPECT_EQ(closeUps, 1) << c.interaction;
  }
}

TEST_F(InteractionTest, EditKeysAndClicksAsTheLinuxViewExpects) {
  for (const EditCase& c : EditCases()) {
    HWND box = item(c.days ? IDC_DAYS : IDC_MONTHS);
    EnableWindow(box, TRUE);
    SetWindowTextA(box, c.start);
    SetFocus(box);
    POINT first = OnScreen(box, POINT{3, 6});
    act([&] {
      static const WORD keys[][2] = {{'V', VK_CONTROL}, {'A', VK_CONTROL}, {VK_BACK, VK_CONTROL}, {'K', VK_CONTROL},
                                     {'U', VK_CONTROL}, {VK_DELETE, VK_SHIFT}, {VK_RETURN, 0},
                                     {VK_BACK, 0}};
      for (const EditStep& step : c.steps) switch (step.kind) {
          case EditStep::SelectAll: SendMessageA(box, EM_SETSEL, 0, -1); break;
          case EditStep::CaretHome: SendMessageA(box, EM_SETSEL, 0, 0); break;
          case EditStep::CaretEnd: SendMessageA(box, EM_SETSEL, 100, 100); break;
          case EditStep::Clipboard: SetClipboardText(step.text); break;
          case EditStep::Key: Stroke(keys[static_cast<int>(step.key)][0], keys[static_cast<int>(step.key)][1]); break;
          case EditStep::Type:
            for (const char* digit = step.text; *digit; digit++) Stroke(static_cast<WORD>(*digit));
            break;
          case EditStep::MiddleClick: MouseAt(first, MOUSEEVENTF_MIDDLEDOWN | MOUSEEVENTF_MIDDLEUP); break;
        }
    });
    const char* expected = RunningUnderWine() && c.underWine ? c.underWine : c.expected;
    EXPECT_EQ(TextOf(box), expected) << c.interaction;
    if (c.clipboard) {
      EXPECT_EQ(ClipboardText(), c.clipboard) << c.interaction;
    }
  }
}

}  // namespace
