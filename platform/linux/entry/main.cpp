// The Linux program entry: a Qt application with the view of the window model, then the system's WinMain.
#include <QApplication>
#include <cstdio>
#include <string>

#include "display_check.h"
#include "ui/main_window.h"
#include "view.h"

int main(int argc, char** argv) {
  // Qt picks the platform: xcb on an X display (Xvfb included), or QT_QPA_PLATFORM=offscreen. Without a
  // display the program says so and ends before touching anything.
  std::string problem;
  if (!vq::DisplayReachable(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  // Qt gets the program's name alone: the command line is not examined, so Qt's own options
  // (-platform, -style, ...) given to the program change nothing.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  QApplication application(qtArgc, qtArgv);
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
