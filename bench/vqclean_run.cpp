// One timed cleaning run of vqclean itself, started the way a person starts it, for the benchmarks.
//
//   vqbench-vqclean [--mode all|previous|notmodified] [--months N] [--reference EPOCH] [--trash]
//                   [--windows view|model|none]
//
// Needs $VQ_PREFIX with the product key in its hive and the drive links, and $XDG_DATA_HOME for the Trash.
// --windows view (the default): as the program runs, a Qt application with the view of the window model
// (QT_QPA_PLATFORM chooses the screen; offscreen needs none); the program's own start-up opens the main
// window, its status bar and the options panel; the rule is chosen on the panel's controls, the
// confirmation is answered Yes (--trash) or No, Purge is clicked, and this thread pumps messages as the
// program's message loop does until the worker has ended. --windows model: the same without the view, the
// window model alone. --windows none: the configuration is loaded the same way but no window is made, so
// every window handle stays null, and StartRun is called directly. The three measure what the view and the
// window model cost. In all, the panel's reference time is replaced by --reference, so that every program
// in the comparison counts the months back from the same moment.
//
// Prints the job time (elapsed_ns, from the click on Purge, or StartRun, to the end of the worker), the
// process's peak resident memory before and after the run (VmHWM, KiB) and, with the view, the longest time
// the UI thread went without handling its events during the run (ui_longest_gap_ns) and when, from the click,
// that gap ended (ui_longest_gap_end_ns).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "arguments.h"
#include "automation.h"
#include "config/configuration.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/run.h"
#include "resources/resource.h"
#include "ui/main_window.h"
#include "view.h"

namespace {

long PeakBeforeRun = -1;  // VmHWM just before the run starts, KiB
long long LongestUiGap = -1;  // with the view: the longest time the UI thread went without handling events, ns
long long LongestUiGapEnd = 0;  // when that gap ended (monotonic ns)

struct Options {
  CleanMode mode = AllFiles;
  int months = 3;
  time_t reference = 0;
  bool trash = false;
  enum { View, Model, None } windows = View;
};

Options ParseOptions(int argc, char** argv) {
  bench::Arguments arguments(argc, argv,
                             "vqbench-vqclean [--mode all|previous|notmodified] [--months N] [--reference EPOCH]\n"
                             "                       [--trash] [--windows view|model|none]");
  static const CleanMode Modes[] = {AllFiles, PreviousVersion, NotModified};
  Options options;
  options.reference = time(nullptr);
  while (arguments.Next()) {
    if (arguments.Is("--mode")) options.mode = Modes[static_cast<int>(bench::RuleValue(arguments))];
    else if (arguments.Is("--months")) options.months = static_cast<int>(arguments.Number());
    else if (arguments.Is("--reference")) options.reference = arguments.Number();
    else if (arguments.Is("--trash")) options.trash = true;
    else if (arguments.Is("--windows")) {
      const std::string windows = arguments.Value();
      if (windows == "view") options.windows = Options::View;
      else if (windows == "model") options.windows = Options::Model;
      else if (windows == "none") options.windows = Options::None;
      else arguments.Fail();
    } else arguments.Fail();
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
  // With the view, a timer on the UI thread that asks to run every 2 ms shows how long the thread was held up.
  std::unique_ptr<QTimer> ticker;
  long long lastTick = 0;
  if (QCoreApplication::instance()) {
    // The window is on the screen before anyone clicks Purge: the view draws it first.
    vq::SyncView();
    vq::PumpMessagesUntil([] { return false; }, 300);
    ticker = std::make_unique<QTimer>();
    ticker->setInterval(2);
    QObject::connect(ticker.get(), &QTimer::timeout, [&] {
      const long long now = bench::Nanoseconds();
      if (lastTick != 0 && now - lastTick > LongestUiGap) {
        LongestUiGap = now - lastTick;
        LongestUiGapEnd = now;
      }
      lastTick = now;
    });
    ticker->start();
  }
  PeakBeforeRun = PeakResidentKiB();
  const long long start = bench::Nanoseconds();
  if (!vq::ClickButton(GetDlgItem(PanelWindow, IDC_PURGE)) || RunThread == nullptr) return Fail("Purge did not start a run"), -1;
  // The worker's end is taken where it happens; the message loop only learns of it.
  std::atomic<long long> end{0};
  std::thread watcher([&] {
    WaitForSingleObject(RunThread, INFINITE);
    end = bench::Nanoseconds();
    PostMessageA(MainWindow, WM_NULL, 0, 0);
  });
  vq::PumpMessagesUntil([&] { return end.load() != 0; }, 24 * 3600 * 1000);
  watcher.join();
  ticker.reset();
  if (LongestUiGap >= 0) LongestUiGapEnd -= start;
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
  const long long start = bench::Nanoseconds();
  if (!StartRun()) return Fail("the run did not start"), -1;
  WaitForSingleObject(RunThread, INFINITE);
  return bench::Nanoseconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  std::unique_ptr<QApplication> application;
  if (options.windows == Options::View) {
    application = std::make_unique<QApplication>(argc, argv);
    vq::StartView();
  }
  const long long elapsed = options.windows == Options::None ? RunWithoutWindows(options) : RunWithWindows(options);
  if (application) vq::StopView();
  if (elapsed < 0) return 1;
  printf("elapsed_ns=%lld hwm_before_kib=%ld hwm_after_kib=%ld", elapsed, PeakBeforeRun, PeakResidentKiB());
  if (LongestUiGap >= 0) printf(" ui_longest_gap_ns=%lld ui_longest_gap_end_ns=%lld", LongestUiGap, LongestUiGapEnd);
  printf("\n");
  return 0;
}
