// What each interaction with a combo box's open list leaves, one table for the Linux view and the Windows build:
// each test carries out the steps on its own controls and checks the same expectations.
#pragma once

#include <vector>

// Each case starts from "Not accessed" (item 0 of "Not accessed", "Not modified") with the list just opened.
enum class ComboStep { Down, Up, Escape, Return, ClickElsewhere, ClickSecondItem };

struct ComboListCase {
  const char* interaction;
  std::vector<ComboStep> steps;
  int shown;       // the item in the field and CB_GETCURSEL afterwards; the list is closed, with one CBN_CLOSEUP
  int selChanges;  // CBN_SELCHANGE notices
};

// As the Windows combo box (CBS_DROPDOWNLIST) answers under Wine: the arrows change the field at once, Escape and
// Return keep it, a click elsewhere puts back the item the list opened on without a further notice. Each arrow
// sends a notice, even one that cannot move past the end of the list.
inline const std::vector<ComboListCase>& ComboListCases() {
  using S = ComboStep;
  static const std::vector<ComboListCase> cases = {
      {"Down, Up, then Escape", {S::Down, S::Up, S::Escape}, 0, 2},
      {"Down, then Escape", {S::Down, S::Escape}, 1, 1},
      {"Down, Down (past the last item), then Return", {S::Down, S::Down, S::Return}, 1, 2},
      {"Down, then a click elsewhere", {S::Down, S::ClickElsewhere}, 0, 1},
      {"a click on the second item", {S::ClickSecondItem}, 1, 1},
  };
  return cases;
}
