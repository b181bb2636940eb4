// A person's input on the edit boxes, combo boxes and list views, taken to the window model as the Windows
// controls answer it (see view_input.cpp for what differs from Qt's own handling).
#pragma once

#include "win32.h"

class QComboBox;
class QLineEdit;
class QTreeWidget;

namespace vq {

void TakeEditInput(QLineEdit* edit, HWND handle);
void TakeComboInput(QComboBox* combo, HWND handle);
void TakeListInput(QTreeWidget* list, HWND handle);

}  // namespace vq
