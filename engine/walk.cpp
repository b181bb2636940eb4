// The recursive cleaning walk of one folder tree by the rule of the running request.
#include "engine/walk.h"

#include "config/request.h"
#include "config/window_handles.h"
#include "engine/cutoff.h"
#include "engine/join_path.h"
#include "engine/listing.h"
#include "engine/recognition.h"
#include "engine/removal_record.h"

// True when the file time is not later than the request's cut-off: a time equal to the cut-off is old
// enough. A time that cannot be converted (the file's or the cut-off's) never is, so the file stays.
// The time is taken by value: the listing's records are packed and their time fields unaligned.
static bool IsOldEnough(SYSTEMTIME fileTime) {
  SYSTEMTIME cutoff = RequestUnit(*ActiveJob) == Months ? MonthsBefore(ActiveJob->reference, ActiveJob->months)
                                                        : DaysBefore(ActiveJob->reference, ActiveJob->days);
  FILETIME cutoffTime;
  FILETIME time;
  if (!SystemTimeToFileTime(&cutoff, &cutoffTime) || !SystemTimeToFileTime(&fileTime, &time)) return false;
  return CompareFileTime(&cutoffTime, &time) != -1;
}

// True when the request's rule selects the file for deletion. The age rules look at the listed time before the
// header: the same files are selected, and a file too new is not opened at all.
static bool IsSelectedByRule(const char* path, const FolderEntry* entry) {
  switch (RequestMode(*ActiveJob)) {
    case AllFiles:
      return IsProductDataFile(path);
    case NotAccessed:
      return IsOldEnough(entry->accessed) && IsProductDataFile(path);
    case NotModified:
      return IsOldEnough(entry->modified) && IsProductDataFile(path);
    case PreviousVersion:
      return IsPreviousVersionFile(path);
  }
  return false;
}

bool CleanFolder(const char* folder) {
  if (StopRequested.load() != 0) return false;
  // A folder that cannot be listed, or whose search pattern does not fit a path, counts as empty of entries.
  char pattern[MAX_PATH];
  FolderEntry* entries = NULL;
  int count = 0;
  if (!JoinPath(pattern, folder, "*.*") || !ListFolder(pattern, WalkAttributeMask, &entries, &count)) count = 0;

  LRESULT previousLimit = SendMessageA(ProgressBar, PBM_GETRANGE, FALSE, 0);
  SendMessageA(ProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, count));
  SetWindowTextA(StatusBar, folder);
  ReportRunEvent(ScanningFolder, folder, 0);

  for (int i = 0; i < count; i++) {
    if (StopRequested.load() != 0) break;
    char path[MAX_PATH];
    bool fits = JoinPath(path, folder, entries[i].name);
    SendMessageA(ProgressBar, PBM_STEPIT, 0, 0);
    // A folder and a name that do not fit a path together are left alone. A dry run passes over what it would
    // already have removed (met again under a folder registered twice, or nested in another), as the real run
    // would not find it.
    if (!fits || (DryRun != 0 && IsRemovalRecorded(path))) continue;
    if ((entries[i].flags & EntryIsFile) != 0) {
      if (IsSelectedByRule(path, &entries[i]))
        ReportRunEvent(RemoveDataFile(path) ? FileDeleted : FileNotDeleted, path, entries[i].sizeLow);
    } else {
      CleanFolder(path);
      if (IsFolderEmpty(path) && !IsConfiguredPath(path)) RemoveEmptyFolder(path, folder);
    }
  }
  if (previousLimit == 0) SendMessageA(ProgressBar, PBM_STEPIT, 0, 0);
  free(entries);
  return true;
}
