// One timed cleaning run of vqclean itself, started the way a person starts it, for the benchmarks.
//
//   vqbench-vqclean [--mode all|previous|notmodified] [--months N] [--reference EPOCH] [--trash]
//                   [--windows model|none]
//
// Needs $VQ_PREFIX with the product key in its hive and the drive links, and $XDG_DATA_HOME for the Trash.
// --windows model (the default): the program's own start-up opens the main window, its status bar and the
// options panel in the window model; the rule is chosen on the panel's controls, the confirmation is
// answered Yes (--trash) or No, Purge is clicked, and this thread pumps messages as the program's message
// loop does until the worker has ended. --windows none: the configuration is loaded the same way but no
// window is made, so every window handle stays null, and StartRun is called directly; it measures what the
// window model costs. In both, the panel's reference time is replaced by --reference, so that every
// program in the comparison counts the months back from the same moment.
//
// Prints the job time (elapsed_ns, from the click on Purge, or StartRun, to the end of the worker) and the
// process's peak resident memory before and after the run (VmHWM, KiB).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "automation.h"
#include "config/configuration.h"
#include "config/request.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "ui/handles.h"
#include "ui/main_window.h"

namespace {

long PeakBeforeRun = -1;  // VmHWM just before the run starts, KiB

struct Options {
  CleanMode mode = AllFiles;
  int months = 3;
  time_t reference = 0;
  bool trash = false;
  bool windows = true;
};

[[noreturn]] void Usage() {
  fprintf(stderr,
          "usage: vqbench-vqclean [--mode all|previous|notmodified] [--months N] [--reference EPOCH] [--trash]\n"
          "                       [--windows model|none]\n");
  exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.reference = time(nullptr);
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--mode") {
      const std::string mode = value();
      if (mode == "all") options.mode = AllFiles;
      else if (mode == "previous") options.mode = PreviousVersion;
      else if (mode == "notmodified") options.mode = NotModified;
      else Usage();
    } else if (arg == "--months") options.months = atoi(value().c_str());
    else if (arg == "--reference") options.reference = atol(value().c_str());
    else if (arg == "--trash") options.trash = true;
    else if (arg == "--windows") {
      const std::string windows = value();
      if (windows != "model" && windows != "none") Usage();
      options.windows = windows == "model";
    } else Usage();
  }
  return options;
}

SYSTEMTIME LocalSystemTime(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(local.tm_year + 1900);
  time.wMonth = static_cast<WORD>(local.tm_mon + 1);
  time.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time.wDay = static_cast<WORD>(local.tm_mday);
  time.wHour = static_cast<WORD>(local.tm_hour);
  time.wMinute = static_cast<WORD>(local.tm_min);
  time.wSecond = static_cast<WORD>(local.tm_sec);
  return time;
}

long long Nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// The process's peak resident memory so far, in KiB.
long PeakResidentKiB() {
  FILE* status = fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long peak = -1;
  while (fgets(line, sizeof line, status))
    if (strncmp(line, "VmHWM:", 6) == 0) peak = atol(line + 6);
  fclose(status);
  return peak;
}

bool Fail(const char* what) {
  fprintf(stderr, "vqbench-vqclean: %s\n", what);
  return false;
}

// Chooses the rule on the panel's controls as a person would, and the age for the months rule.
bool ChooseRule(const Options& options) {
  auto click = [](int id) { return vq::ClickButton(GetDlgItem(PanelWindow, id)); };
  switch (options.mode) {
    case AllFiles:
      return click(IDC_ALLFILES);
    case PreviousVersion:
      return click(IDC_PREVIOUS);
    case NotModified: {
      if (!click(IDC_PURGEALL)) return false;
      HWND combo = GetDlgItem(PanelWindow, IDC_AGECOMBO);
      int item = -1;
      const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
      for (int i = 0; i < count && item < 0; i++) {
        char text[64] = "";
        if (SendMessageA(combo, CB_GETLBTEXTLEN, i, 0) < (LRESULT)sizeof text) SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
        if (strcmp(text, "Not modified") == 0) item = i;
      }
      return item >= 0 && vq::ChooseComboItem(combo, item) && click(IDC_FORLAST_MONTHS) &&
             vq::EditText(GetDlgItem(PanelWindow, IDC_MONTHS), std::to_string(options.months));
    }
    default:
      return false;
  }
}

// The program's start-up, the rule on the panel, and a click on Purge; then the message loop until the
// worker ends. Returns the job time, or -1.
long long RunWithWindows(const Options& options) {
  if (!OpenProgram(GetModuleHandleA(nullptr))) return Fail("the program did not start"), -1;
  if (!ChooseRule(options)) return Fail("the rule could not be chosen on the panel"), -1;
  CurrentRequest.reference = LocalSystemTime(options.reference);
  vq::SetMessageBoxResponder([&](const vq::MessageBoxCall&) { return options.trash ? IDYES : IDNO; });
  PeakBeforeRun = PeakResidentKiB();
  const long long start = Nanoseconds();
  if (!vq::ClickButton(GetDlgItem(PanelWindow, IDC_PURGE)) || RunThread == nullptr) return Fail("Purge did not start a run"), -1;
  // The worker's end is taken where it happens; the message loop only learns of it.
  std::atomic<long long> end{0};
  std::thread watcher([&] {
    WaitForSingleObject(RunThread, INFINITE);
    end = Nanoseconds();
    PostMessageA(MainWindow, WM_NULL, 0, 0);
  });
  vq::PumpMessagesUntil([&] { return end.load() != 0; }, 24 * 3600 * 1000);
  watcher.join();
  if (vq::MessageBoxesShown().size() != 1) return Fail("the run asked other questions than the confirmation"), -1;
  return end - start;
}

// The same run with no window at all: the configuration loaded, the rule set on the request, StartRun.
long long RunWithoutWindows(const Options& options) {
  if (CheckInstallation() != InstallationOk || !LoadConfiguration()) return Fail("the configuration did not load"), -1;
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) CurrentRequest.entries[i].flags |= PathSelected;
  SetRequestMode(CurrentRequest, options.mode);
  SetRequestUnit(CurrentRequest, Months);
  CurrentRequest.months = options.months;
  CurrentRequest.days = 1;
  CurrentRequest.reference = LocalSystemTime(options.reference);
  UseRecycleBin = options.trash ? 1 : 0;
  PeakBeforeRun = PeakResidentKiB();
  const long long start = Nanoseconds();
  if (!StartRun()) return Fail("the run did not start"), -1;
  WaitForSingleObject(RunThread, INFINITE);
  return Nanoseconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const long long elapsed = options.windows ? RunWithWindows(options) : RunWithoutWindows(options);
  if (elapsed < 0) return 1;
  printf("elapsed_ns=%lld hwm_before_kib=%ld hwm_after_kib=%ld\n", elapsed, PeakBeforeRun, PeakResidentKiB());
  return 0;
}
