// The cleaning options panel (dialog 233): rule, age, Purge, Stop and Close.
#pragma once

#include "win32.h"

INT_PTR CALLBACK OptionsDlgProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam);
void InitOptionsPanel(HWND panel);
void FillAgeCombo(HWND combo);
bool ValidateAgeInput(HWND panel);
