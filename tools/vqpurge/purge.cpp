// vqpurge purge: the request filled as the options panel fills it, run by StartRun on the cleaning thread.
#include "config/configuration.h"
#include "engine/run.h"
#include "engine/walk.h"
#include "vqpurge.h"

namespace vqpurge {

namespace {

// The ticks of the path list: every folder, as the list starts, or those the command line names.
void TickFolders(const Options& options) {
  if (options.folders.empty()) return;
  for (LONG i = 0; i < CurrentRequest.entryCount; i++) CurrentRequest.entries[i].flags &= ~PathSelected;
  for (const std::string& folder : options.folders)
    for (LONG i = FindConfiguredPath(folder.c_str(), 0); i >= 0; i = FindConfiguredPath(folder.c_str(), i + 1))
      CurrentRequest.entries[i].flags |= PathSelected;
}

// The rule, the age and the reference as the panel's initialisation and its Purge leave them.
void FillRequest(const Options& options) {
  SetRequestMode(CurrentRequest, options.mode);
  SetRequestUnit(CurrentRequest, options.unit);
  CurrentRequest.months = CurrentRequest.days = 1;
  (options.unit == Months ? CurrentRequest.months : CurrentRequest.days) = options.age;
  if (options.referenceGiven)
    CurrentRequest.reference = options.reference;
  else
    GetLocalTime(&CurrentRequest.reference);
  UseRecycleBin = options.destination == ToTrash ? 1 : 0;
}

}  // namespace

int RunPurge(const Options& options) {
  StartRecord(options);
  int loaded = LoadProductKey(options, options.destination == Preview);
  if (loaded != ExitDone) return loaded;
  TickFolders(options);
  FillRequest(options);
  bool started = !WasAskedToStop() && StartRun();
  // StartRun clears StopRequested: a stop asked for meanwhile is asked for again.
  if (WasAskedToStop()) StopRequested = 1;
  if (started) {
    WaitForSingleObject(RunThread, INFINITE);
    CloseHandle(RunThread);
    RunThread = nullptr;
  }
  ReleaseConfiguration();
  bool stopped = WasAskedToStop();
  PrintSummary(stopped);
  if (stopped) return ExitStopped;
  if (!started) {
    fprintf(stderr, "vqpurge: the run could not start (no memory for its copy of the request, or no thread)\n");
    return ExitFailures;
  }
  return RecordedFailures() > 0 ? ExitFailures : ExitDone;
}

}  // namespace vqpurge
