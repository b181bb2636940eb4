// The process-wide window handles and instance shared by the user interface and the engine.
#pragma once

#include "win32.h"

extern HWND MainWindow;
extern HWND StatusBar;
extern HWND PanelWindow;
extern HWND ProgressBar;
extern HINSTANCE Instance;
