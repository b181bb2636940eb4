// The options panel's buttons, radio buttons, combo box and edit boxes, and the Purge sequence.
#pragma once

#include "config/request.h"

void OnPanelCommand(HWND panel, int id, int notification);
void PurgeSelectedFolders(HWND panel);
// The message for an age outside its range (1 to 12 months, 1 to 30 days) under an age rule, or null.
const char* AgeInputProblem(CleanMode mode, AgeUnit unit, UINT months, UINT days);

extern const char* const NoPathsMessage;  // "No Paths Specified To Clean"
