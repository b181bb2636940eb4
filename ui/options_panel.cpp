// The cleaning options panel (dialog 233): its initialisation and the messages it handles.
#include "ui/options_panel.h"

#include "config/request.h"
#include "config/window_handles.h"
#include "resources/resource.h"
#include "ui/main_window.h"
#include "ui/option_states.h"
#include "ui/panel_commands.h"
#include "ui/path_list.h"

void InitOptionsPanel(HWND panel) {
  ProgressBar = GetDlgItem(panel, IDC_PROGRESS);
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, 0);
  SendMessageA(ProgressBar, PBM_SETSTEP, 1, 0);
  SetRequestMode(CurrentRequest, AllFiles);
  StopRequested = 0;
  CurrentRequest.days = CurrentRequest.months = 1;
  FillPathList(GetDlgItem(panel, IDC_PATHLIST));
  FillAgeCombo(GetDlgItem(panel, IDC_AGECOMBO));
  ApplyModeToControls(panel);
  // The only time the reference is taken: every run of this process counts back from here.
  GetLocalTime(&CurrentRequest.reference);
}

// Adds an item with the rule it stands for as its data; the box sorts the texts.
static void AddAgeItem(HWND combo, LPCSTR text, CleanMode mode) {
  LRESULT item = SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  SendMessageA(combo, CB_SETITEMDATA, (WPARAM)item, (LPARAM)mode);
}

void FillAgeCombo(HWND combo) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // The box is sorted, so "Not accessed" becomes item 0 and "Not modified" item 1.
  AddAgeItem(combo, "Not modified", NotModified);
  AddAgeItem(combo, "Not accessed", NotAccessed);
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// Fits the main window around the panel, keeping its left and top edges: the panel's client area, plus
// room for the caption (captionRoom) and the status bar.
static void FitMainWindow(HWND panel, int captionRoom) {
  RECT frame, client;
  GetWindowRect(MainWindow, &frame);
  GetClientRect(panel, &client);
  MoveWindow(MainWindow, frame.left, frame.top, client.right - client.left,
             client.bottom - client.top + captionRoom + StatusHeight, TRUE);
}

static void InitDialog(HWND panel) {
  int captionRoom = GetSystemMetrics(SM_CYSIZE) + 3;
  InitOptionsPanel(panel);
  const DWORD spinnerStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | UDS_ALIGNRIGHT | UDS_SETBUDDYINT;
  CreateUpDownControl(spinnerStyle, 10, 10, 50, 50, panel, IDC_MONTHS_SPIN, Instance, GetDlgItem(panel, IDC_MONTHS),
                      12, 1, CurrentRequest.months);
  CreateUpDownControl(spinnerStyle, 10, 10, 50, 50, panel, IDC_DAYS_SPIN, Instance, GetDlgItem(panel, IDC_DAYS), 30,
                      1, CurrentRequest.days);
  FitMainWindow(panel, captionRoom);
  SendDlgItemMessageA(panel, IDC_MONTHS, EM_LIMITTEXT, 2, 0);
  SendDlgItemMessageA(panel, IDC_DAYS, EM_LIMITTEXT, 2, 0);
}

INT_PTR CALLBACK OptionsDlgProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitDialog(panel);
      return TRUE;
    case WM_COMMAND:
      OnPanelCommand(panel, LOWORD(wParam), HIWORD(wParam));
      return FALSE;
    case WM_NOTIFY:
      // Only the path list sends this notification; the sender is not examined.
      if (((const NMHDR*)lParam)->code == LVN_ITEMCHANGED)
        OnPathItemChanged(GetDlgItem(panel, IDC_PATHLIST), ((const NMLISTVIEW*)lParam)->iItem);
      return FALSE;
    case WM_VSCROLL: {
      // Either spinner: its position goes to the age of the chosen unit. Purge reads the edit box again.
      LONG position = (LONG)SendMessageA((HWND)lParam, UDM_GETPOS, 0, 0);
      if (RequestUnit(CurrentRequest) == Months)
        CurrentRequest.months = position;
      else
        CurrentRequest.days = position;
      return FALSE;
    }
  }
  return FALSE;
}
