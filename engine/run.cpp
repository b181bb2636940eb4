// The cleaning run: a snapshot of the request carried out on a worker thread, and its end.
#include "engine/run.h"

#include "config/configuration.h"
#include "config/text_copy.h"
#include "config/window_handles.h"
#include "engine/join_path.h"
#include "engine/removal_record.h"
#include "engine/walk.h"
#include "ui/option_states.h"

HANDLE RunThread = nullptr;

// Waits for the worker of the last run to end and closes its handle. A run whose completion has been
// reported may still be freeing its copies, so a new snapshot waits for that first. The worker's updates of
// the bars and buttons can be messages sent to this thread's windows: they are handled during the wait, or
// the two threads would wait for each other.
static void WaitForRunEnd() {
  if (!RunThread) return;
  while (MsgWaitForMultipleObjects(1, &RunThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(RunThread);
  RunThread = nullptr;
}

bool StartRun() {
  WaitForRunEnd();
  StopRequested = 0;
  if (!SnapshotRequest()) return false;
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, 0);
  RunThread = CreateThread(nullptr, 0, CleaningThread, &RunJob, 0, nullptr);
  if (!RunThread) {
    ReleaseRequestLists(&RunJob);
    return false;
  }
  return true;
}

bool SnapshotRequest() {
  LONG entryCount = CurrentRequest.entryCount > 0 ? CurrentRequest.entryCount : 0;
  LONG nameCount = CurrentRequest.folderNameCount > 0 ? CurrentRequest.folderNameCount : 0;
  RunJob.entries = (PathEntry*)calloc((size_t)entryCount, sizeof(PathEntry));
  RunJob.folderNames = (char**)calloc((size_t)nameCount, sizeof(char*));
  if ((entryCount > 0 && !RunJob.entries) || (nameCount > 0 && !RunJob.folderNames)) {
    ReleaseRequestLists(&RunJob);
    return false;
  }
  for (LONG i = 0; i < entryCount; i++) {
    const PathEntry& entry = CurrentRequest.entries[i];
    memcpy(RunJob.entries[i].path, entry.path, sizeof entry.path);
    RunJob.entries[i].path[MAX_PATH - 1] = '\0';
    RunJob.entries[i].flags = entry.flags & PathSelected;
  }
  RunJob.entryCount = entryCount;
  for (LONG j = 0; j < nameCount; j++) {
    const char* name = CurrentRequest.folderNames[j];
    RunJob.folderNames[j] = CopyText(name, strlen(name));
    // Counting the copies made so far lets a failure free exactly those.
    RunJob.folderNameCount = j + 1;
    if (!RunJob.folderNames[j]) {
      ReleaseRequestLists(&RunJob);
      return false;
    }
  }
  RunJob.months = CurrentRequest.months;
  RunJob.days = CurrentRequest.days;
  RunJob.reference = CurrentRequest.reference;
  RunJob.options = CurrentRequest.options & (OptionModeMask | OptionUnitMask);
  return true;
}

DWORD WINAPI CleaningThread(LPVOID job) {
  ActiveJob = (CleanRequest*)job;
  RunRequest(ActiveJob);
  ReleaseRequestLists(ActiveJob);
  ForgetRemovals();
  return 0;
}

bool RunRequest(CleanRequest* job) {
  char dir[MAX_PATH];
  for (LONG i = 0; i < job->entryCount; i++) {
    const char* path = job->entries[i].path;
    // An empty path joined with a folder name would name a folder at the root of a drive that nobody
    // registered, so such an entry is passed over.
    if (!(job->entries[i].flags & PathSelected) || path[0] == '\0') continue;
    for (LONG j = 0; j < job->folderNameCount; j++) {
      // A folder and name that do not fit a path together are left alone.
      if (!JoinPath(dir, path, job->folderNames[j])) continue;
      CleanFolder(dir);
      // A named folder that is itself registered stays, like every registered folder.
      if (IsFolderEmpty(dir) && !IsConfiguredPath(dir)) RemoveEmptyFolder(dir, dir);
    }
    // Only the path value goes; the registered folder itself stays.
    if (IsFolderEmpty(path) && RemovePathValue(path)) ReportRunEvent(FolderUnregistered, path, 0);
  }
  SetWindowTextA(StatusBar, "Cleaning Completed");
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, 0);
  StopRequested = 0;
  ShowRunState(PanelWindow, FALSE);
  return true;
}

void StopAndWaitForRun() {
  if (RunThread) StopRequested = 1;
  WaitForRunEnd();
}
