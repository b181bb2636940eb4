// Loading the product key for vqpurge as the window's start does, after a dry run of the same loading has shown
// that the key is sound and the command line fits it.
#include <cstdio>

#include "config/configuration.h"
#include "engine/walk.h"
#include "ui/main_window.h"
#include "ui/panel_commands.h"
#include "ui/path_list.h"
#include "vqpurge.h"

namespace vqpurge {

namespace {

int RefuseKey() {
  fprintf(stderr, "vqpurge: %s\n", CorruptionMessage);
  return ExitKeyRefused;
}

// What the loaded configuration says of the command line: a purge needs registered folders, as the panel's Purge
// does, and each --folder names one in any spelling the window matches.
int CheckCommandLine(const Options& options) {
  if (options.list) return ExitDone;
  if (CurrentRequest.entryCount <= 0) return ReportBadArguments(NoPathsMessage);
  for (const std::string& folder : options.folders)
    if (FindConfiguredPath(folder.c_str(), 0) < 0)
      return ReportBadArguments("--folder " + folder + " is not a registered folder (vqpurge list shows them)");
  return ExitDone;
}

}  // namespace

int LoadProductKey(const Options& options, bool dryRun) {
  if (CheckInstallation() != InstallationOk) return RefuseKey();
  // The first loading is silent: what it would unregister is reported by the one that follows.
  void (*hook)(RunEvent, const char*, DWORD) = RunEventHook;
  RunEventHook = nullptr;
  DryRun = 1;
  bool sound = LoadConfiguration();
  int fits = sound ? CheckCommandLine(options) : ExitKeyRefused;
  ReleaseConfiguration();
  RunEventHook = hook;
  if (!sound) return RefuseKey();
  if (fits != ExitDone) return fits;
  DryRun = dryRun ? 1 : 0;
  if (!LoadConfiguration()) {
    ReleaseConfiguration();
    return RefuseKey();
  }
  SortPathEntries();
  return ExitDone;
}

}  // namespace vqpurge
