// The checks and enable states that show a rule, and their disabling around a run.
#pragma once

#include "config/request.h"

void ApplyModeToControls(HWND panel);
void EnableOptionControls(HWND panel, CleanRequest request, BOOL enable);
// Purge, Stop and the option controls as a run starts (running) or after it has ended or failed to start.
void ShowRunState(HWND panel, BOOL running);
