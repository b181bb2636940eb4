// The Linux program entry: a Qt application with the view of the window model, then the system's WinMain.
#include <QApplication>
#include <string>

#include "ui/main_window.h"
#include "view.h"

int main(int argc, char** argv) {
  // Qt picks the platform: xcb on an X display (Xvfb included), or QT_QPA_PLATFORM=offscreen.
  QApplication application(argc, argv);
  vq::StartView();
  // WinMain gets the arguments after the program name, joined as Windows passes them.
  std::string commandLine;
  for (int i = 1; i < argc; i++) {
    std::string argument = argv[i];
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += argument.find_first_of(" \t") == std::string::npos ? argument : "\"" + argument + "\"";
  }
  int exitCode = WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
  vq::StopView();
  return exitCode;
}
