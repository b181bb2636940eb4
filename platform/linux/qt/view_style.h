// The classic look of the view: Qt's built-in "Windows" style with the classic system colours, the dialog
// font, and the few places where Windows' classic controls draw differently.
#pragma once

#include <QFont>

class QWidget;

namespace vq {

// Makes the classic look the application's: style, palette and font (message boxes included).
void UseClassicLook();
// The dialog template's font, "MS Sans Serif" 8 point: about 11 pixels high at 96 DPI.
QFont DialogFont();
// A BS_DEFPUSHBUTTON push button: drawn with the default button's frame.
void MarkDefaultButton(QWidget* button, bool isDefault);
// A window's keyboard cues (UISF_HIDEFOCUS, UISF_HIDEACCEL): while hidden, the style draws no focus rectangle and
// no underlined letter on its widget.
void HideKeyboardCues(QWidget* widget, bool focus, bool accelerators);

}  // namespace vq
