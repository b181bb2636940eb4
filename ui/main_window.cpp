// The program's entry: start-up, the main window with its status bar, the message loop, and closing.
#include "ui/main_window.h"

#include "config/configuration.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "ui/options_panel.h"

// Runs the window program from start-up to exit. WinMain calls OpenProgram, which loads the
// configuration before it builds the main window, the status bar and the options panel, and then
// pumps messages until one asks it to quit. Destroying the main window leads through MainWndProc
// to CloseProgram, which posts that quit message.
const char* const CorruptionMessage = "Registry Entries For Velmora Q Corrupted. Please reinstall Velmora Q";

// Filled by OpenProgram from the string resources before RegisterMainClass and CreateMainWindow
// run, since both must see the same class name.
static char ClassName[50];
static char WindowTitle[50];

void RegisterMainClass(HINSTANCE instance) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Windows takes a system colour in place of a brush when 1 is added to its index, which keeps
  // index 0 distinct from a null brush.
  windowClass.hbrBackground = (HBRUSH)(INT_PTR)(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = ClassName;
  windowClass.hIconSm = nullptr;
  RegisterClassExA(&windowClass);
}

bool CreateMainWindow(HINSTANCE instance) {
  Instance = instance;
  RECT workArea;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0);
  // Centred by the work area's size, measured from the screen origin.
  int x = (workArea.right - workArea.left - MainWidth) / 2;
  int y = (workArea.bottom - workArea.top - MainHeight) / 2;
  MainWindow = CreateWindowExA(0, ClassName, WindowTitle, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y, MainWidth,
                               MainHeight, nullptr, nullptr, instance, nullptr);
  StatusBar = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, MainHeight - StatusHeight,
                              MainWidth, StatusHeight, MainWindow, (HMENU)0, instance, nullptr);
  return MainWindow != nullptr;
}

void CloseProgram() {
  // The worker reads the configuration: it stops and ends before the configuration goes.
  StopAndWaitForRun();
  ReleaseConfiguration();
  // Ends the loop in WinMain: GetMessageA returns 0 for the resulting WM_QUIT.
  PostQuitMessage(0);
}

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      CloseProgram();
      return 0;
    case WM_SIZE:
      // lParam holds the new client size, so the bar stays at the bottom across the full width.
      MoveWindow(StatusBar, 0, HIWORD(lParam) - StatusHeight, LOWORD(lParam), StatusHeight, TRUE);
      return 0;
    case WM_COMMAND:
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

bool OpenProgram(HINSTANCE instance) {
  // The || keeps LoadConfiguration from running when the installation check fails; either failure
  // shows the same message before the main window is created.
  if (CheckInstallation() != InstallationOk || !LoadConfiguration()) {
    MessageBoxA(PanelWindow, CorruptionMessage, "Corruption", MB_ICONERROR);
    return false;
  }
  LoadStringA(instance, IDS_CLASSNAME, ClassName, sizeof ClassName);
  LoadStringA(instance, IDS_TITLE, WindowTitle, sizeof WindowTitle);
  RegisterMainClass(instance);
  if (!CreateMainWindow(instance)) return false;
  // Follows CreateMainWindow because the panel is given MainWindow as its parent.
  PanelWindow = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_OPTIONS), MainWindow, OptionsDlgProc, 0);
  ShowWindow(MainWindow, SW_SHOWNORMAL);
  UpdateWindow(MainWindow);
  return true;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!OpenProgram(instance)) return 0;
  // No dialog keyboard handling: Tab and Enter do not move between or press the panel's controls.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The code given to PostQuitMessage, which is 0 from CloseProgram.
  return (int)message.wParam;
}
