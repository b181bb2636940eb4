// The resource script reader against the program's own vqclean.rc, malformed scripts, and the resource calls.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "resource_files.h"
#include "resource_script.h"
#include "resources/resource.h"
#include "win32.h"

namespace {

// Checks that resource scripts are read into the dialogs, strings and icons a Windows resource
// compiler would give, and that the Win32 load calls serve them. The program's own script is read
// from the source folder and compared control by control with a table; small inline scripts then
// cover the syntax and the error positions. Includes reach the reader through a callback that
// returns false for a file it lacks. The copies built into the program are compared with the
// source files, and the last test goes through LoadStringA, LoadIconA and LoadCursorA.
std::string ReadSourceFile(const std::string& name) {
  std::ifstream in(std::string(VQ_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The include callback for the reader. Unlike ReadSourceFile, which gives an empty string for a
// file it cannot open, it returns false, so a missing include can be told from an empty one.
bool ReadFromResourcesFolder(const std::string& name, std::string& text) {
  std::ifstream in(std::string(VQ_SOURCE_DIR) + "/resources/" + name, std::ios::binary);
  if (!in) return false;
  std::stringstream bytes;
  bytes << in.rdbuf();
  text = bytes.str();
  return true;
}

// One row of the expected dialog. The style is the final value, with the statement's defaults
// already merged in: 0x50010009 for "All files" is WS_CHILD 0x40000000, WS_VISIBLE 0x10000000,
// WS_TABSTOP 0x10000 and BS_AUTORADIOBUTTON 9.
struct ExpectedControl {
  int id;
  const char* className;
  const char* text;
  DWORD style;  // as a Windows resource compiler encodes the statement
  DWORD exStyle;
  int x, y, cx, cy;
};

// Dialog 233 in tab order.
const ExpectedControl Panel[] = {
    {1005, "SysListView32", "List2", 0x50814005, 0, 16, 17, 265, 73},
    {-1, "Button", "CleanType", 0x50000007, 0, 17, 97, 265, 122},
    {1091, "Button", "All files", 0x50010009, 0, 23, 116, 33, 10},
    {1002, "Button", "Previous version files", 0x50010009, 0, 23, 136, 82, 10},
    {1092, "Button", "Purge all files", 0x50010009, 0, 23, 156, 54, 10},
    {1172, "ComboBox", "", 0x50210103, 0, 82, 155, 87, 46},
    {1089, "Button", "For last", 0x50000009, 0, 42, 179, 46, 10},
    {1090, "Button", "For last", 0x50000009, 0, 42, 199, 46, 10},
    {1176, "Edit", "", 0x50802080, WS_EX_CLIENTEDGE, 95, 178, 38, 12},
    {1179, "Static", "Month(s)", 0x50020000, 0, 140, 179, 32, 10},
    {1177, "Edit", "", 0x50802004, 0, 95, 197, 38, 12},
    {1180, "Static", "Day(s)", 0x50020000, 0, 140, 199, 28, 10},
    {1178, "msctls_progress32", "Progress2", 0x50800001, 0, 15, 229, 270, 9},
    {1195, "Button", "Purge", 0x50010001, 0, 116, 250, 50, 14},
    {4, "Button", "Stop", 0x58010000, 0, 176, 250, 50, 14},
    {1000, "Button", "Close", 0x50010000, 0, 236, 250, 50, 14},
};

TEST(ResourceScript, ProgramScriptHoldsThePanelStringsAndIcon) {
  vq::ResourceScript script;
  vq::ResourceError error;
  ASSERT_TRUE(vq::ReadResourceScript("vqclean.rc", ReadSourceFile("vqclean.rc"), ReadFromResourcesFolder, script, error))
      << error.describe();

  // Counted before the lookup, because operator[] would insert an empty dialog for a missing id
  // and the checks would then fail less clearly.
  ASSERT_EQ(script.dialogs.count(IDD_OPTIONS), 1u);
  const vq::DialogTemplate& panel = script.dialogs[IDD_OPTIONS];
  EXPECT_EQ(panel.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | DS_SETFONT));
  EXPECT_EQ(panel.exStyle, 0u);
  EXPECT_EQ(panel.x, 0);
  EXPECT_EQ(panel.y, 0);
  EXPECT_EQ(panel.cx, 300);
  EXPECT_EQ(panel.cy, 268);
  EXPECT_EQ(panel.fontName, "MS Sans Serif");
  EXPECT_EQ(panel.fontSize, 8);
  EXPECT_EQ(panel.caption, "");

  // Has to stop the test on a mismatch, since the loop indexes both lists by the same counter.
  ASSERT_EQ(panel.controls.size(), std::size(Panel));
  for (size_t i = 0; i < std::size(Panel); i++) {
    const vq::ControlTemplate& got = panel.controls[i];
    const ExpectedControl& want = Panel[i];
    // Adds the control's position and id to every failure inside the loop; the single checks do
    // not say which control they concern.
    SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(want.id) + ")");
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(got.className, want.className);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.style, want.style) << std::hex << got.style;
    EXPECT_EQ(got.exStyle, want.exStyle);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.cx, want.cx);
    EXPECT_EQ(got.cy, want.cy);
  }
  // One automatic radio group: after the first control only the two labels start a group.
  for (size_t i = 1; i < panel.controls.size(); i++) {
    const vq::ControlTemplate& control = panel.controls[i];
    // Windows clears the other automatic radio buttons of a group when one is chosen, and WS_GROUP
    // (0x20000) starts a new group. The five radio buttons all come before label 1179, so a stray
    // WS_GROUP among them would let two stay selected at once.
    EXPECT_EQ((control.style & WS_GROUP) != 0, control.id == 1179 || control.id == 1180) << control.id;
  }

  EXPECT_EQ(script.strings[IDS_CLASSNAME], "Parvex Class Name");
  EXPECT_EQ(script.strings[IDS_TITLE], "Velmora Q Data-File Cleaning...");
  // The lookups above cannot hide a missing string, as an inserted empty one fails its text check;
  // this count catches strings beyond those two.
  EXPECT_EQ(script.strings.size(), 2u);
  // The script keeps the icon's file name, not its bytes.
  EXPECT_EQ(script.icons[IDI_APP], "vqclean.ico");
}

// Compares byte for byte, so an edit to a source file that did not reach the built-in copy fails
// here.
TEST(ResourceScript, BuiltInFilesAreTheSourceFiles) {
  for (const char* name : {"vqclean.rc", "resource.h", "vqclean.ico"}) {
    std::string built;
    ASSERT_TRUE(vq::ReadEmbeddedFile(name, built)) << name;
    EXPECT_EQ(built, ReadSourceFile(name)) << name;
  }
  std::string icon;
  vq::ReadEmbeddedFile("vqclean.ico", icon);
  // The bytes up to index 4 are read below, so a shorter file has to end the test first.
  ASSERT_GE(icon.size(), 6u);
  // An icon file starts with 16-bit little-endian words: 0, the type 1, then the image count. The
  // explicit length 4 is needed because the literal's first zero byte would otherwise end the
  // string at once.
  EXPECT_EQ(icon.substr(0, 4), std::string("\0\0\1\0", 4)) << "an icon file";
  EXPECT_GE(icon[4], 1) << "with at least one image";
}

TEST(ResourceScript, ExpressionsDefinesAndStrings) {
  // Puts many syntax forms in one script: both comment styles, defines used in expressions, sums
  // and hexadecimal numbers, doubled quotes, braces in place of BEGIN and END, and string entries
  // with and without a comma.
  const char* script =
      "/* a comment\n"
      "   over lines */\n"
      "#define BOX (WS_BORDER | 0x4)\n"
      "#define ID_NAME 7 // trailing comment\n"
      "7 DIALOG 1, 2, 30 + 10, 0x10\n"
      "STYLE WS_POPUP | WS_CAPTION\n"
      "CAPTION \"Say \"\"hi\"\"\"\n"
      "{\n"
      "  EDITTEXT ID_NAME, 1, 2, 3, 4, BOX | NOT WS_TABSTOP | NOT WS_BORDER\n"
      "  CONTROL \"\", -2, BUTTON, BS_AUTOCHECKBOX | NOT WS_VISIBLE, 0, 0, 5, 5, WS_EX_STATICEDGE, 99\n"
      "}\n"
      "STRINGTABLE { 3 \"three\"\n 4, \"four\" }\n";
  vq::ResourceScript read;
  vq::ResourceError error;
  // The script includes nothing, so it is read without an include callback.
  ASSERT_TRUE(vq::ReadResourceScript("t.rc", script, nullptr, read, error)) << error.describe();
  const vq::DialogTemplate& dialog = read.dialogs[7];
  // Sizes are evaluated expressions: 30 + 10 gives 40, and 0x10 gives 16.
  EXPECT_EQ(dialog.cx, 40);
  EXPECT_EQ(dialog.cy, 16);
  EXPECT_EQ(dialog.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION)) << "STYLE replaces the default";
  EXPECT_EQ(dialog.caption, "Say \"hi\"");
  ASSERT_EQ(dialog.controls.size(), 2u);
  EXPECT_EQ(dialog.controls[0].id, 7);
  // BOX adds WS_BORDER and 0x4, then NOT WS_TABSTOP and NOT WS_BORDER clear those bits, even the
  // border BOX has just set. WS_CHILD, WS_VISIBLE and 0x4 remain.
  EXPECT_EQ(dialog.controls[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | 0x4)) << "NOT takes bits off the default";
  EXPECT_EQ(dialog.controls[1].id, -2);
  // The bare word BUTTON in a CONTROL statement becomes the window class name "Button".
  EXPECT_EQ(dialog.controls[1].className, "Button");
  EXPECT_EQ(dialog.controls[1].style, static_cast<DWORD>(WS_CHILD | BS_AUTOCHECKBOX));
  EXPECT_EQ(dialog.controls[1].exStyle, static_cast<DWORD>(WS_EX_STATICEDGE));
  EXPECT_EQ(read.strings[3], "three");
  EXPECT_EQ(read.strings[4], "four");
}

TEST(ResourceScript, ErrorsNameFileAndLine) {
  // The expected line is where the fault lies: blank lines count, a duplicate is reported at its
  // second definition, and an error inside an include carries the header's name and line. A
  // missing END is reported at the last line with text, 3, while an open comment runs to the end
  // of the file, past its second newline, and so also gives 3.
  struct Case {
    const char* name;
    const char* script;
    const char* file;
    int line;
    const char* message;
  } cases[] = {
      {"unknown style", "1 DIALOGEX 0,0,10,10\nSTYLE WS_CHILD | WS_BOGUS\nBEGIN\nEND\n", "t.rc", 2, "unknown name \"WS_BOGUS\""},
      {"missing comma", "1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"a\" 5, 1, 2, 3, 4\nEND\n", "t.rc", 3, "expected ','"},
      {"open string", "STRINGTABLE\nBEGIN\n 1 \"abc\nEND\n", "t.rc", 3, "string not closed"},
      {"no END", "1 DIALOGEX 0,0,10,10\nBEGIN\n  LTEXT \"a\", 5, 1, 2, 3, 4\n", "t.rc", 3, "at the end of the file"},
      {"missing include", "\n#include \"nothere.h\"\n", "t.rc", 2, "cannot open include file \"nothere.h\""},
      {"bad directive", "#if 1\n", "t.rc", 1, "unsupported preprocessor directive #if"},
      {"error in header", "#include \"bad.h\"\n", "bad.h", 2, "#define needs a name"},
      {"unknown control", "1 DIALOGEX 0,0,10,10\nBEGIN\n\n  LISTBOX 5, 1, 2, 3, 4\nEND\n", "t.rc", 4, "unsupported control \"LISTBOX\""},
      {"twice", "STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "t.rc", 4, "string 1 defined twice"},
      {"named id", "IDD_MISSING DIALOGEX 0,0,1,1\nBEGIN\nEND\n", "t.rc", 1, "unknown name \"IDD_MISSING\""},
      {"open comment", "/* never closed\n\n", "t.rc", 3, "comment not closed"},
  };
  // Supplies only bad.h, whose first line is valid and whose second is not; the false answer for
  // nothere.h produces the missing-include error.
  auto headers = [](const std::string& name, std::string& text) {
    if (name != "bad.h") return false;
    text = "#define GOOD 1\n#define 5\n";
    return true;
  };
  for (const Case& c : cases) {
    // A fresh script for each case, since several define dialog 1 or string 1 and leftovers could
    // count as duplicates.
    vq::ResourceScript read;
    vq::ResourceError error;
    EXPECT_FALSE(vq::ReadResourceScript("t.rc", c.script, headers, read, error)) << c.name;
    EXPECT_EQ(error.file, c.file) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name << ": " << error.describe();
    // Looks for part of the message, so the wording around it may change without breaking the
    // case.
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.describe();
  }
}

TEST(ResourceCalls, StringsIconsAndModule) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  ASSERT_NE(instance, nullptr);
  char text[50];
  // LoadStringA returns the number of characters copied, without the terminating NUL.
  EXPECT_EQ(LoadStringA(instance, IDS_TITLE, text, sizeof text), 31);
  EXPECT_STREQ(text, "Velmora Q Data-File Cleaning...");
  // Seven bytes hold six characters and the NUL, so "Parvex Class Name" is cut to "Parvex" and 6
  // is returned.
  char small[7];
  EXPECT_EQ(LoadStringA(instance, IDS_CLASSNAME, small, sizeof small), 6) << "cut to the buffer";
  EXPECT_STREQ(small, "Parvex");
  EXPECT_EQ(LoadStringA(instance, 3, text, sizeof text), 0) << "no string 3";
  // The buffer still held the title from the first call, so this shows that a failed load empties
  // it.
  EXPECT_STREQ(text, "");

  EXPECT_NE(LoadIconA(instance, MAKEINTRESOURCEA(IDI_APP)), nullptr);
  EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(102)), nullptr) << "no icon 102";
  // Predefined cursors belong to the system and are loaded with a null instance.
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
