// What the view tells accessibility clients (screen readers over AT-SPI) about each control, as Windows'
// accessibility describes a dialog's controls.
#pragma once

#include <QAccessible>
#include <QString>

#include "window_model.h"

class QWidget;

namespace vq {

// Lets the view's widgets answer with roles and actions of our own where Qt's differ: buttons (whose press
// must not wait for a modal box), radio buttons whose checks the model keeps, the status bar, the up-down
// control, top-level windows. Once per process, before the widgets.
void InstallAccessibleRoles();
// The role a widget answers with, where Qt's own differs from the control's.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
// The name Windows gives a control that shows no text of its own (edit box, combo box, list view): the text of
// the static control before it among its siblings, searched backwards in tab order and ending at a control
// that starts a tab group (WS_GROUP with WS_TABSTOP); empty when there is none.
QString LabelOfLocked(const Window& control);
// Whether a control of this kind takes its name from its label.
bool NamedByLabel(const Window& control);

}  // namespace vq
