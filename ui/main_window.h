// The program's entry, the main window with its status bar, and the main window procedure.
#pragma once

#include "win32.h"

const int MainWidth = 456;
const int MainHeight = 480;
const int StatusHeight = 26;

// What start-up shows when the product key is absent or not sound.
extern const char* const CorruptionMessage;

void RegisterMainClass(HINSTANCE instance);
bool CreateMainWindow(HINSTANCE instance);
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// The start-up sequence up to the message loop: false when the program is to end at once.
bool OpenProgram(HINSTANCE instance);
// Stops and waits for a running worker, releases the configuration and ends the message loop.
void CloseProgram();
