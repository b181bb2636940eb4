// The reader of the program's resource script (.rc): dialogs, string table and icons, with the Windows
// headers' style names and the ids of resource.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "win_types.h"

namespace vq {

struct ControlTemplate {
  std::string className;  // "Button", "Edit", "Static", "ComboBox", or as written in CONTROL
  std::string text;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string fontName;
  int fontSize = 0;
  std::vector<ControlTemplate> controls;  // in template (tab) order
};

struct ResourceScript {
  std::map<int, DialogTemplate> dialogs;
  std::map<int, std::string> strings;
  std::map<int, std::string> icons;  // icon id -> file name
};

struct ResourceError {
  std::string file;
  int line = 0;
  std::string message;
  std::string describe() const { return file + ":" + std::to_string(line) + ": " + message; }
};

// Gives the text of a file that a script includes with #include "name"; false when there is none.
using IncludeReader = std::function<bool(const std::string& name, std::string& text)>;

// Reads a resource script. Supported: comments, #include "file" (its #defines), #include <header> (the names
// of the Windows headers are built in), #define, #undef, #pragma; DIALOG/DIALOGEX with STYLE, EXSTYLE,
// CAPTION, FONT and the controls CONTROL, LTEXT, RTEXT, CTEXT, PUSHBUTTON, DEFPUSHBUTTON, GROUPBOX, CHECKBOX,
// AUTOCHECKBOX, RADIOBUTTON, AUTORADIOBUTTON, STATE3, AUTO3STATE, EDITTEXT, COMBOBOX; STRINGTABLE; ICON;
// LANGUAGE (ignored); expressions with |, +, -, ~, parentheses and NOT.
bool ReadResourceScript(const std::string& fileName, const std::string& text, const IncludeReader& include,
                        ResourceScript& script, ResourceError& error);

// The value of a name from the Windows headers (window, dialog, control styles and the like).
bool LookUpHeaderName(const std::string& name, DWORD& value);

}  // namespace vq
