// The bars the walk drives, for tests: a progress bar and a status bar without a parent; portable.
#pragma once

// Creates them as ProgressBar and StatusBar; true when both exist.
bool CreateWalkBars();
// Destroys them and clears the handles.
void DestroyWalkBars();
