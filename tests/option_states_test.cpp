// The checks and enable states that show each rule and unit on the opened panel, and their disabling and
// restoring around a run.
#include <map>
#include <vector>

#include "config/request.h"
#include "config/window_handles.h"
#include "resources/resource.h"
#include "support/panel_fixture.h"
#include "ui/option_states.h"

namespace {

// The first three ids are the rule and the last two the unit, so exactly one button of each part
// is expected to be checked in every case.
const int RuleButtons[] = {IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS};
const int AgeControls[] = {IDC_AGECOMBO,     IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL,
                           IDC_DAYS_LABEL,   IDC_MONTHS,         IDC_DAYS};
// Disabled for a run; the labels are not among them.
const int RunControls[] = {IDC_PATHLIST,       IDC_ALLFILES,     IDC_PREVIOUS, IDC_PURGEALL, IDC_AGECOMBO,
                           IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS,   IDC_DAYS};

// Both lists are exhaustive: an id of the matching array that is left out must be unchecked or
// disabled, so an empty enabled list means all the age controls are greyed.
struct RuleCase {
  const char* name;
  CleanMode mode;
  AgeUnit unit;
  std::vector<int> checked;  // of the five radio buttons
  std::vector<int> enabled;  // of the age controls
};

// The two age rules expect the same states, because both show as IDC_PURGEALL. Under them the unit
// greys only the other unit's edit box: with Months, IDC_MONTHS is enabled and IDC_DAYS is not,
// while both labels and both unit buttons stay enabled.
const RuleCase Cases[] = {
    {"all files, months", AllFiles, Months, {IDC_ALLFILES, IDC_FORLAST_MONTHS}, {}},
    {"all files, days", AllFiles, Days, {IDC_ALLFILES, IDC_FORLAST_DAYS}, {}},
    {"previous version, months", PreviousVersion, Months, {IDC_PREVIOUS, IDC_FORLAST_MONTHS}, {}},
    {"previous version, days", PreviousVersion, Days, {IDC_PREVIOUS, IDC_FORLAST_DAYS}, {}},
    {"not accessed, months", NotAccessed, Months, {IDC_PURGEALL, IDC_FORLAST_MONTHS},
     {IDC_AGECOMBO, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL, IDC_DAYS_LABEL, IDC_MONTHS}},
    {"not accessed, days", NotAccessed, Days, {IDC_PURGEALL, IDC_FORLAST_DAYS},
     {IDC_AGECOMBO, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL, IDC_DAYS_LABEL, IDC_DAYS}},
    {"not modified, months", NotModified, Months, {IDC_PURGEALL, IDC_FORLAST_MONTHS},
     {IDC_AGECOMBO, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL, IDC_DAYS_LABEL, IDC_MONTHS}},
    {"not modified, days", NotModified, Days, {IDC_PURGEALL, IDC_FORLAST_DAYS},
     {IDC_AGECOMBO, IDC_FORLAST_MONTHS, IDC_FORLAST_DAYS, IDC_MONTHS_LABEL, IDC_DAYS_LABEL, IDC_DAYS}},
};

bool Contains(const std::vector<int>& ids, int id) {
  for (int each : ids)
    if (each == id) return true;
  return false;
}

class OptionStatesTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The folder has to exist before the panel opens, because a registered path whose folder is
    // gone is dropped.
    makeFolder(onDriveD("Data"));
    writeProductKey({"D:\\Data"});
    open();
  }
  // The arrays share five ids, which are simply written twice with the same value, so the map
  // holds 11 controls: 9 + 7 - 5.
  std::map<int, bool> enableStates() const {
    std::map<int, bool> states;
    for (int id : RunControls) states[id] = enabled(id);
    for (int id : AgeControls) states[id] = enabled(id);
    return states;
  }
};

TEST_F(OptionStatesTest, EachRuleShowsItsChecksAndEnableStates) {
  for (const RuleCase& rule : Cases) {
    SetRequestMode(CurrentRequest, rule.mode);
    SetRequestUnit(CurrentRequest, rule.unit);
    // All cases run on one panel, so checks left by the previous case could hide a missing one.
    // BM_SETCHECK sends no BN_CLICKED, so clearing them leaves the request as just set.
    for (int id : RuleButtons) SendDlgItemMessageA(PanelWindow, id, BM_SETCHECK, BST_UNCHECKED, 0);
    ApplyModeToControls(PanelWindow);
    for (int id : RuleButtons) EXPECT_EQ(checked(id), Contains(rule.checked, id)) << rule.name << ": check of " << id;
    for (int id : AgeControls) EXPECT_EQ(enabled(id), Contains(rule.enabled, id)) << rule.name << ": " << id;
  }
}

TEST_F(OptionStatesTest, ARunDisablesTheOptionControlsAndItsEndRestoresTheRule) {
  for (const RuleCase& rule : Cases) {
    SetRequestMode(CurrentRequest, rule.mode);
    SetRequestUnit(CurrentRequest, rule.unit);
    ApplyModeToControls(PanelWindow);
    // Taken once the rule is applied and before anything is disabled, this snapshot is what the
    // end of the run must bring back.
    std::map<int, bool> shown = enableStates();
    std::map<int, int> checks;
    for (int id : RuleButtons) checks[id] = checked(id);

    EnableOptionControls(PanelWindow, CurrentRequest, FALSE);
    for (int id : RunControls) EXPECT_FALSE(enabled(id)) << rule.name << ": " << id << " during a run";
    // The labels are compared with the snapshot rather than a fixed value, since they are enabled
    // under the age rules and greyed under the others.
    EXPECT_EQ(enabled(IDC_MONTHS_LABEL), shown[IDC_MONTHS_LABEL]) << rule.name << ": months label keeps its state";
    EXPECT_EQ(enabled(IDC_DAYS_LABEL), shown[IDC_DAYS_LABEL]) << rule.name << ": days label keeps its state";

    EnableOptionControls(PanelWindow, CurrentRequest, TRUE);
    // Restoring is not enabling everything: under "all files, months" the combo box and both edit
    // boxes must still be greyed here.
    EXPECT_EQ(enableStates(), shown) << rule.name << ": restored as the rule shows them";
    // These four must be enabled under every rule, which the snapshot alone would not show if they
    // had been disabled before the run.
    for (int id : {IDC_PATHLIST, IDC_ALLFILES, IDC_PREVIOUS, IDC_PURGEALL})
      EXPECT_TRUE(enabled(id)) << rule.name << ": " << id << " after the run";
    for (int id : RuleButtons) EXPECT_EQ(checked(id), checks[id]) << rule.name << ": check of " << id << " untouched";
  }
}

// The request passed is the one whose rule is restored, not the panel's.
TEST_F(OptionStatesTest, TheEndOfARunRestoresTheRuleOfTheRequestPassed) {
  // The changes go to a copy, so CurrentRequest keeps the all files rule in months that the panel
  // opens with.
  CleanRequest request = CurrentRequest;
  SetRequestMode(request, NotModified);
  SetRequestUnit(request, Days);
  EnableOptionControls(PanelWindow, CurrentRequest, FALSE);
  EnableOptionControls(PanelWindow, request, TRUE);
  // Restoring from CurrentRequest would leave the combo box and the days box greyed, so these two
  // checks tell the requests apart.
  EXPECT_TRUE(enabled(IDC_AGECOMBO));
  EXPECT_TRUE(enabled(IDC_DAYS));
  EXPECT_FALSE(enabled(IDC_MONTHS));
}

}  // namespace
