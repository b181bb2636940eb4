// The program opened headless on a product key in the sandbox: the real start-up up to the message loop, on
// the window model without a view, with every message box answered by the test and recorded.
#pragma once

#include <string>
#include <vector>

#include "message_box.h"
#include "support/sandbox.h"
#include "win32.h"

class PanelTest : public SandboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The example product's key (identification, editions writing 7.2.0 and 7.1.4, the folder names) with one
  // path value per folder, "Path #1" first. Each folder path is a Windows path; the folders are not made.
  void writeProductKey(const std::vector<std::string>& folders, const std::string& folderNames = "Work;Temp");
  // The start-up sequence up to the message loop; the test fails when the program would end instead.
  void open();

  HWND control(int id) const;
  std::string textOf(HWND window) const;
  std::string text(int id) const { return textOf(control(id)); }
  bool enabled(int id) const;
  bool checked(int id) const;
  // A person's click on a control of the panel; false when the control does not take it (disabled, say).
  bool click(int id);

  // Every message box from now on is answered with this (IDYES, IDNO, IDCANCEL, IDOK).
  void answerBoxes(int answer);
  std::vector<vq::MessageBoxCall> boxes() const;

  // Purge, the confirmation answered with `answer`, and the run's worker waited for; the test fails when the
  // worker does not end within a minute.
  void purge(int answer);
  void waitForRunEnd();

  // A data file on drive D: stamped with the product's identification and the version.
  void dataFile(const std::string& relative, const std::string& version) const;
  // The "Path #" values of the product key, in enumeration order.
  std::vector<std::string> registeredPaths() const;
};
