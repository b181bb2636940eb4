// The options panel's buttons, radio buttons, combo box and edit boxes, and the Purge sequence.
#pragma once

#include "win32.h"

void OnPanelCommand(HWND panel, int id, int notification);
void PurgeSelectedFolders(HWND panel);
