// The classic look of the view: Qt's built-in "Windows" style with the classic system colours, the dialog
// font, and the few places where Windows' classic controls draw differently.
#pragma once

#include <QFont>

class QWidget;

namespace vq {

// The edge of a control as its styles ask: WS_EX_CLIENTEDGE a sunken 3-D edge, WS_BORDER alone a flat line.
enum class Edge { None, Flat, Sunken };

// Makes the classic look the application's: style, palette and font (message boxes included).
void UseClassicLook();
// The dialog template's font, "MS Sans Serif" 8 point: about 11 pixels high at 96 DPI.
QFont DialogFont();
// Gives an edit box the edge its styles ask for; the style draws it.
void ShowEdge(QWidget* edit, Edge edge);
// A BS_DEFPUSHBUTTON push button: drawn with the default button's frame.
void MarkDefaultButton(QWidget* button, bool isDefault);

}  // namespace vq
