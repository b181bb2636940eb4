// The Linux program entry: a Qt application with the view of the window model, then the system's WinMain.
#include <QApplication>
#include <cstdio>
#include <string>

#include "config/product_key.h"
#include "display_check.h"
#include "prefix.h"
#include "ui/main_window.h"
#include "view.h"

namespace {

const char* const Usage =
    "usage: vqclean [--help | --version]\n"
    "Shows the folders that the Velmora Q product line registered and deletes the data files a rule selects.\n"
    "The product key is read from the registry hive of $VQ_PREFIX (by default ~/.local/share/vqclean), into\n"
    "which vqreg imports one; see vqclean(1).\n"
    "Exit status: 0 once the window or the message is closed, 1 when no display could be opened.\n";

// Before a start without a product key shows its message, says where the key was looked for and how to
// import one: on Linux there is nothing to reinstall. A hive that is there but cannot be read gets its own
// line, since importing into it fails too.
void TellWhereTheKeyIsLookedFor() {
  HKEY key = nullptr;
  LONG error = RegOpenKeyExA(HKEY_LOCAL_MACHINE, BuildProductKeyPath(), 0, KEY_READ, &key);
  const std::string hive = vq::HiveFile();
  switch (error) {
    case ERROR_SUCCESS:
      RegCloseKey(key);
      return;
    case ERROR_FILE_NOT_FOUND:
      std::fprintf(stderr,
                   "vqclean: no product key HKEY_LOCAL_MACHINE\\%s in %s; import one with \"vqreg import FILE.reg\", "
                   "see vqclean(1)\n",
                   BuildProductKeyPath(), hive.c_str());
      return;
    case ERROR_BADDB:
    case ERROR_REGISTRY_CORRUPT:
      std::fprintf(stderr,
                   "vqclean: the hive %s is %s, and vqreg will not overwrite it: move it aside, then import the product "
                   "key with \"vqreg import FILE.reg\"\n",
                   hive.c_str(), error == ERROR_BADDB ? "not a registry hive" : "damaged");
      return;
    default:
      std::fprintf(stderr, "vqclean: the hive %s cannot be read (error %ld); see vqclean(1)\n", hive.c_str(),
                   static_cast<long>(error));
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--help") return std::fputs(Usage, stdout), 0;
  if (argc == 2 && std::string(argv[1]) == "--version") return std::printf("vqclean %s\n", VQ_VERSION), 0;
  // Qt picks the platform: Wayland in a Wayland session, xcb on an X display (Xvfb included), or the one
  // QT_QPA_PLATFORM names (offscreen; xcb for XWayland). Without a display the program says so and ends
  // before touching anything.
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
  TellWhereTheKeyIsLookedFor();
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
