// The process-wide window handles and instance.
#include "config/window_handles.h"

HWND MainWindow = nullptr;
HWND StatusBar = nullptr;
HWND PanelWindow = nullptr;
HWND ProgressBar = nullptr;
HINSTANCE Instance = nullptr;
