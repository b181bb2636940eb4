// The options panel's buttons, radio buttons, combo box and edit boxes, and the Purge sequence.
#include "ui/panel_commands.h"

#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "ui/main_window.h"
#include "ui/option_states.h"
#include "ui/options_panel.h"

// The rule of the combo box's chosen item, from the item's data; the first item's rule while none is chosen.
static CleanMode ComboMode(HWND panel) {
  LRESULT item = SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_GETCURSEL, 0, 0);
  LRESULT mode = SendDlgItemMessageA(panel, IDC_AGECOMBO, CB_GETITEMDATA, item == CB_ERR ? 0 : (WPARAM)item, 0);
  return (CleanMode)mode;
}

static void ChooseMode(HWND panel, CleanMode mode) {
  SetRequestMode(CurrentRequest, mode);
  ApplyModeToControls(panel);
}

static void ChooseUnit(HWND panel, AgeUnit unit) {
  SetRequestUnit(CurrentRequest, unit);
  ApplyModeToControls(panel);
}

// Takes the number in an edit box when it holds one.
static void ReadAge(HWND panel, int id, LONG* age) {
  BOOL translated = FALSE;
  UINT value = GetDlgItemInt(panel, id, &translated, FALSE);
  if (translated) *age = (LONG)value;
}

void OnPanelCommand(HWND panel, int id, int notification) {
  switch (id) {
    case IDC_CLOSE:
    case IDCANCEL:
      CloseProgram();
      break;
    case IDC_STOP:
      StopRequested = 1;
      break;
    case IDC_ALLFILES:
      ChooseMode(panel, AllFiles);
      break;
    case IDC_PREVIOUS:
      ChooseMode(panel, PreviousVersion);
      break;
    case IDC_PURGEALL:
      ChooseMode(panel, ComboMode(panel));
      break;
    case IDC_FORLAST_MONTHS:
      ChooseUnit(panel, Months);
      break;
    case IDC_FORLAST_DAYS:
      ChooseUnit(panel, Days);
      break;
    case IDC_MONTHS:
      ReadAge(panel, IDC_MONTHS, &CurrentRequest.months);
      break;
    case IDC_DAYS:
      ReadAge(panel, IDC_DAYS, &CurrentRequest.days);
      break;
    case IDC_PURGE:
      PurgeSelectedFolders(panel);
      break;
  }
  // A new choice in the combo box changes the rule at once; the checks and enable states stay as they are.
  if (notification == CBN_SELCHANGE && id == IDC_AGECOMBO) SetRequestMode(CurrentRequest, ComboMode(panel));
}

const char* const NoPathsMessage = "No Paths Specified To Clean";

const char* AgeInputProblem(CleanMode mode, AgeUnit unit, UINT months, UINT days) {
  if (!IsAgeMode(mode)) return nullptr;
  if (unit == Months && (months < 1 || months > 12)) return "The value of months must be between 1 and 12";
  if (unit == Days && (days < 1 || days > 30)) return "The value of days must be between 1 and 30";
  return nullptr;
}

bool ValidateAgeInput(HWND panel) {
  UINT months = GetDlgItemInt(panel, IDC_MONTHS, nullptr, FALSE);
  UINT days = GetDlgItemInt(panel, IDC_DAYS, nullptr, FALSE);
  AgeUnit unit = RequestUnit(CurrentRequest);
  if (const char* problem = AgeInputProblem(RequestMode(CurrentRequest), unit, months, days)) {
    MessageBoxA(panel, problem, "Error", MB_OK);
    SetFocus(GetDlgItem(panel, unit == Months ? IDC_MONTHS : IDC_DAYS));
    return false;
  }
  // The rules without an age take the value unchecked; they do not use it.
  if (unit == Months)
    CurrentRequest.months = (LONG)months;
  else
    CurrentRequest.days = (LONG)days;
  return true;
}

void PurgeSelectedFolders(HWND panel) {
  if (CurrentRequest.entryCount <= 0) {
    MessageBoxA(panel, NoPathsMessage, "Error", MB_OK);
    return;
  }
  // The open combo list's arrow keys choose a rule with a notice, but a click elsewhere closes the list and puts
  // the shown item back without one: the rule applied is the one the combo box shows.
  if (IsAgeMode(RequestMode(CurrentRequest))) SetRequestMode(CurrentRequest, ComboMode(panel));
  if (!ValidateAgeInput(panel)) return;
  switch (MessageBoxA(MainWindow, "Send all deleted files to Recycle Bin?", "Delete Confirmation",
                      MB_ICONWARNING | MB_YESNOCANCEL)) {
    case IDYES:
      UseRecycleBin = 1;
      break;
    case IDNO:
      UseRecycleBin = 0;
      break;
    default:
      return;
  }
  ShowRunState(panel, TRUE);
  // A run that cannot start (no memory for its copy, no thread) gives the panel back at once.
  if (!StartRun()) ShowRunState(panel, FALSE);
}
