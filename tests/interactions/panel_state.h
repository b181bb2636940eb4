// The program opened on a sequence's folders, and its state printed as both builds' runners print it: the same
// Win32 calls on the real controls under Wine and on the Linux window model.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// Writes the product key with one path value a folder (the folders exist on drive D:) and runs the program's
// start-up up to its message loop; false when the program would end instead.
bool OpenProgramOn(const std::vector<std::string>& folders);
// Whether the program has ended itself (its configuration released by Close, say).
bool ProgramClosed();
// The state that decides a purge: each row's tick, the selected and focused row (and the first row shown), the rule's radio buttons and the
// combo box, the unit, both boxes' texts, the control with the focus.
void PrintPanelState(FILE* out);
// Presses Purge as the button's click does. The first message box it shows is answered by the build's runner,
// which gives its caption and text: at the confirmation (answered Cancel) the request the run would take is
// printed, else the message.
void PressPurge();
void PrintPurgeOutcome(FILE* out, const std::string& caption, const std::string& text);
// Destroys the main window, as its close box would: the program releases its configuration and posts its quit
// message, which is taken.
void CloseProgramWindow();
