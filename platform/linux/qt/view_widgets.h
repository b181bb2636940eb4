// The widgets of the view, one per window or control, and how each shows its window's state.
#pragma once

#include <QRect>
#include <QString>
#include <string>

#include "window_model.h"

class QTreeWidget;
class QTreeWidgetItem;

class QWidget;

namespace vq {

// Makes the widget that shows a window, as the row of its kind in view_widgets.cpp's table says; a person's
// input on it goes through automation.h. A top-level window's widget is its client area inside a native frame.
QWidget* MakeWidget(const Window& window, QWidget* parent);
// Shows a window's state (text, checks, items, range, enable state, geometry) on its widget.
void ShowState(QWidget* widget, const Window& window);
// An up-down control is greyed while its buddy is disabled, as Windows draws it. The buddy changes on its
// own, so this follows every update.
void GreyWithBuddy(QWidget* widget);
// Whether a window's widget is a top-level window of its own.
bool IsTopLevel(const Window& window);

// Called by the widgets after a person's action went through automation: brings the widgets up to date at
// once, so a widget's own reaction (a toggled box, a typed character) gives way to the model's state.
void AfterInput();
// Puts the keyboard focus on the widget of the window the model has focused.
void ShowModelFocus();
// Model text (ANSI bytes) for the screen and back.
QString ScreenText(const std::string& text);
// Whether a control takes the keyboard focus for a press of the button at a point of it, as Windows' controls
// do: the left button (but on a list row's tick box), the right button for a list view and an edit box (its
// menu), never the middle one.
bool TakesFocusOnPress(QWidget* widget, QPoint at, Qt::MouseButton button);
// Where the view's style draws a list row's tick box, in the list's viewport.
QRect TickBoxOf(QTreeWidget* list, QTreeWidgetItem* item);
std::string ModelText(const QString& text);
// Windows shows "&x" as an underlined x in buttons and labels, and names the control without the ampersand.
QString WithoutMnemonics(const QString& text);

}  // namespace vq
