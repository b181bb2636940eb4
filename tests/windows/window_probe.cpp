// Reads the program's windows from outside, for the end-to-end run under Wine: where a control is on the
// screen (so that xdotool can click it like a person), its text, and its check. Run in the same prefix.
//   window_probe center TITLE [ID]   screen position of the window's centre, or of control ID inside it
//   window_probe text TITLE CLASS    text of the first window of that class inside it
//   window_probe text TITLE ID       text of control ID inside it (a message box's text is control 65535)
//   window_probe checked TITLE ID    exit 0 when the button is checked
// Exit 1 when the window or control is not (yet) there, 2 on bad arguments.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct Search {
  int id;
  const char* className;
  HWND found;
};

static BOOL CALLBACK MatchChild(HWND window, LPARAM parameter) {
  Search* search = (Search*)parameter;
  char className[64] = "";
  GetClassNameA(window, className, sizeof className);
  bool matches = search->className ? _stricmp(className, search->className) == 0
                                   : GetDlgCtrlID(window) == search->id && strcmp(className, "#32770") != 0;
  if (!matches) return TRUE;
  search->found = window;
  return FALSE;
}

// The top-level window with exactly this title, or a window inside it (any depth) chosen by id or class.
static HWND FindTarget(const char* title, int id, const char* className) {
  HWND top = FindWindowA(nullptr, title);
  if (!top || (id < 0 && !className)) return top;
  Search search = {id, className, nullptr};
  EnumChildWindows(top, MatchChild, (LPARAM)&search);
  return search.found;
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* command = argv[1];
  if (strcmp(command, "center") == 0) {
    HWND target = FindTarget(argv[2], argc > 3 ? atoi(argv[3]) : -1, nullptr);
    RECT rect;
    if (!target || !GetWindowRect(target, &rect)) return 1;
    printf("%ld %ld\n", (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    return 0;
  }
  if (strcmp(command, "text") == 0 && argc > 3) {
    bool byId = strspn(argv[3], "0123456789") == strlen(argv[3]);
    HWND target = FindTarget(argv[2], byId ? atoi(argv[3]) : -1, byId ? nullptr : argv[3]);
    if (!target) return 1;
    char text[512] = "";
    SendMessageA(target, WM_GETTEXT, sizeof text, (LPARAM)text);
    printf("%s\n", text);
    return 0;
  }
  if (strcmp(command, "checked") == 0 && argc > 3) {
    HWND target = FindTarget(argv[2], atoi(argv[3]), nullptr);
    if (!target) return 1;
    return SendMessageA(target, BM_GETCHECK, 0, 0) == BST_CHECKED ? 0 : 1;
  }
  return 2;
}
