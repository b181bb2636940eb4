// The program opened on a sequence's folders, and its state printed, through Win32 calls alone.
#include "panel_state.h"

#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "resources/resource.h"
#include "ui/main_window.h"

namespace {

const char* const ProductKey = "Software\\Quorvane\\Velmora\\Q";

HKEY OpenKey(const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

bool SetText(HKEY key, const char* name, const std::string& text) {
  return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1) == ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const char* name, DWORD number) {
  return RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&number, sizeof number) == ERROR_SUCCESS;
}

// The example product's key with the given path values; an earlier sequence's values go first.
bool WriteProductKey(const std::vector<std::string>& folders) {
  HKEY key = OpenKey(ProductKey);
  if (!key) return false;
  char name[256];
  for (DWORD length = sizeof name; RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr) ==
                                   ERROR_SUCCESS;
       length = sizeof name)
    RegDeleteValueA(key, name);
  bool written = SetText(key, "File Identification", "VELMORA-Q DATA") && SetText(key, "DFPDirName", "Work;Temp") &&
                 SetNumber(key, "Path List Size", (DWORD)folders.size());
  for (size_t i = 0; i < folders.size(); i++)
    written = written && SetText(key, ("Path #" + std::to_string(i + 1)).c_str(), folders[i]);
  RegCloseKey(key);
  HKEY edition = OpenKey(std::string(ProductKey) + "\\UKOVAPro");
  if (!edition) return false;
  written = written && SetNumber(edition, "Executed", 1) && SetText(edition, "Version", "7.2.0");
  RegCloseKey(edition);
  return written;
}

// A text with its line breaks and other control characters written out.
std::string Shown(const char* text) {
  std::string shown = "\"";
  for (const char* at = text; *at; at++) {
    if (*at == '\r') shown += "\\r";
    else if (*at == '\n') shown += "\\n";
    else if ((unsigned char)*at < 32) shown += "\\x" + std::to_string((unsigned char)*at);
    else shown += *at;
  }
  return shown + "\"";
}

std::string ItemText(int id) {
  char text[64] = {};
  GetDlgItemTextA(PanelWindow, id, text, sizeof text);
  return Shown(text);
}

// The window with the focus: a panel control by its id, the main window, the panel, or none.
std::string FocusName() {
  HWND focus = GetFocus();
  if (!focus) return "none";
  if (focus == MainWindow) return "main";
  if (focus == PanelWindow) return "panel";
  if (GetParent(focus) == PanelWindow) {
    int id = GetDlgCtrlID(focus);
    return id == IDC_MONTHS_SPIN || id == IDC_DAYS_SPIN ? "updown " + std::to_string(id) : std::to_string(id);
  }
  return "other";
}

}  // namespace

bool OpenProgramOn(const std::vector<std::string>& folders) {
  // The request as a process starts with it (the panel keeps the unit it finds), not as the last sequence left it.
  CurrentRequest = {};
  return WriteProductKey(folders) && OpenProgram(GetModuleHandleA(nullptr)) && PanelWindow;
}

bool ProgramClosed() {
  // Close releases the configuration and posts the quit message; the windows stay until the program ends.
  return CurrentRequest.entries == nullptr;
}

void PrintPanelState(FILE* out) {
  HWND list = GetDlgItem(PanelWindow, IDC_PATHLIST);
  int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  int selected = -1, focused = -1;
  fprintf(out, "ticks ");
  for (int row = 0; row < rows; row++) {
    UINT state = (UINT)SendMessageA(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK | LVIS_SELECTED | LVIS_FOCUSED);
    fputc((state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? 'x' : '-', out);
    if ((state & LVIS_SELECTED) && selected < 0) selected = row;
    if ((state & LVIS_FOCUSED) && focused < 0) focused = row;
  }
  fprintf(out, "\nselected %d focused %d top %d\n", selected, focused, (int)SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
  fprintf(out, "radios");
  for (int id : {IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS})
    fprintf(out, " %d", IsDlgButtonChecked(PanelWindow, id) == BST_CHECKED ? 1 : 0);
  HWND combo = GetDlgItem(PanelWindow, IDC_AGECOMBO);
  fprintf(out, "\ncombo %d%s\n", (int)SendMessageA(combo, CB_GETCURSEL, 0, 0),
          SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) ? " open" : "");
  fprintf(out, "months %s days %s\n", ItemText(IDC_MONTHS).c_str(), ItemText(IDC_DAYS).c_str());
  fprintf(out, "focus %s\n", FocusName().c_str());
}

void PressPurge() {
  SendMessageA(PanelWindow, WM_COMMAND, MAKEWPARAM(IDC_PURGE, BN_CLICKED), (LPARAM)GetDlgItem(PanelWindow, IDC_PURGE));
}

void PrintPurgeOutcome(FILE* out, const std::string& caption, const std::string& text) {
  if (caption != "Delete Confirmation") {
    fprintf(out, "purge shows %s: %s\n", caption.empty() ? "nothing" : caption.c_str(), text.c_str());
    return;
  }
  static const char* const modes[] = {"all", "notaccessed", "notmodified", "previous"};
  AgeUnit unit = RequestUnit(CurrentRequest);
  fprintf(out, "purge %s %s %ld:", modes[RequestMode(CurrentRequest)], unit == Months ? "months" : "days",
          (long)(unit == Months ? CurrentRequest.months : CurrentRequest.days));
  for (LONG i = 0; i < CurrentRequest.entryCount; i++)
    if (CurrentRequest.entries[i].flags & PathSelected) fprintf(out, " %s", CurrentRequest.entries[i].path);
  fputc('\n', out);
}

void CloseProgramWindow() {
  if (IsWindow(MainWindow)) DestroyWindow(MainWindow);
  MainWindow = StatusBar = PanelWindow = ProgressBar = nullptr;
  // The program posted its quit message on the way: what was posted before it is handled, then the quit taken.
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
