// The checks and enable states that show a rule, and their disabling and restoring around a run.
#include "ui/option_states.h"

#include "resources/resource.h"

static void CheckControl(HWND panel, int id, WPARAM state) { SendDlgItemMessageA(panel, id, BM_SETCHECK, state, 0); }

static void EnableControl(HWND panel, int id, BOOL enable) { EnableWindow(GetDlgItem(panel, id), enable); }

// The enable states of the age controls for a rule: the combo box, both "For last" rows with their
// labels, and the edit box of the chosen unit; all of them disabled for a rule without an age.
static void EnableAgeControls(HWND panel, CleanMode mode, AgeUnit unit) {
  BOOL age = IsAgeMode(mode);
  EnableControl(panel, IDC_AGECOMBO, age);
  EnableControl(panel, IDC_FORLAST_MONTHS, age);
  EnableControl(panel, IDC_FORLAST_DAYS, age);
  EnableControl(panel, IDC_MONTHS_LABEL, age);
  EnableControl(panel, IDC_DAYS_LABEL, age);
  EnableControl(panel, IDC_MONTHS, age && unit == Months);
  EnableControl(panel, IDC_DAYS, age && unit == Days);
}

void ApplyModeToControls(HWND panel) {
  CleanMode mode = RequestMode(CurrentRequest);
  AgeUnit unit = RequestUnit(CurrentRequest);
  if (IsAgeMode(mode)) {
    CheckControl(panel, IDC_PURGEALL, BST_CHECKED);
  } else {
    CheckControl(panel, mode == AllFiles ? IDC_ALLFILES : IDC_PREVIOUS, BST_CHECKED);
    CheckControl(panel, IDC_FORLAST_MONTHS, BST_UNCHECKED);
    CheckControl(panel, IDC_FORLAST_DAYS, BST_UNCHECKED);
  }
  // The radio buttons form one group, so the row of the unit is checked again after the rule's button.
  CheckControl(panel, unit == Months ? IDC_FORLAST_MONTHS : IDC_FORLAST_DAYS, BST_CHECKED);
  EnableAgeControls(panel, mode, unit);
}

void EnableOptionControls(HWND panel, CleanRequest request, BOOL enable) {
  static const int RunDisabled[] = {IDC_PATHLIST,       IDC_ALLFILES,     IDC_PREVIOUS, IDC_PURGEALL, IDC_AGECOMBO,
                                    IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS,   IDC_DAYS};
  if (!enable) {
    // The labels 1179 and 1180 keep their state.
    for (int id : RunDisabled) EnableControl(panel, id, FALSE);
    return;
  }
  EnableControl(panel, IDC_PATHLIST, TRUE);
  EnableControl(panel, IDC_ALLFILES, TRUE);
  EnableControl(panel, IDC_PREVIOUS, TRUE);
  EnableControl(panel, IDC_PURGEALL, TRUE);
  EnableAgeControls(panel, RequestMode(request), RequestUnit(request));
}

void ShowRunState(HWND panel, BOOL running) {
  if (running) {
    EnableControl(panel, IDC_PURGE, FALSE);
    EnableControl(panel, IDC_STOP, TRUE);
    EnableOptionControls(panel, CurrentRequest, FALSE);
  } else {
    // The worker ends a run here while the spinners, which stay enabled, may still write months and days on
    // the UI thread: only the rule is read. Purge comes back last: once it is enabled a new run may start,
    // and nothing of this one may follow.
    CleanRequest rule = {};
    rule.options = CurrentRequest.options;
    EnableOptionControls(panel, rule, TRUE);
    EnableControl(panel, IDC_STOP, FALSE);
    EnableControl(panel, IDC_PURGE, TRUE);
  }
}
