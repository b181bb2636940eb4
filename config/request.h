// The configuration and cleaning-request records, and the process-wide state they live in.
#pragma once

#include <atomic>

#include "win32.h"

// One registered data-file folder.
struct PathEntry {
  char path[MAX_PATH];
  DWORD flags;  // bit 0: selected (ticked for cleaning)
};

const DWORD PathSelected = 0x1;

enum CleanMode { AllFiles = 0, NotAccessed = 1, NotModified = 2, PreviousVersion = 3 };
enum AgeUnit { Months = 0, Days = 1 };

// Every rule and every unit: a new one goes here too, and must fit its bits below.
constexpr CleanMode CleanModes[] = {AllFiles, NotAccessed, NotModified, PreviousVersion};
constexpr AgeUnit AgeUnits[] = {Months, Days};

// options: mode in bits 0-1, unit in bit 2, other bits zero.
const DWORD OptionModeMask = 0x3;
const DWORD OptionUnitShift = 2;
const DWORD OptionUnitMask = 0x4;

// True when every value is within the mask once shifted: a value outside it would be stored as another one.
template <class Value, size_t Count>
constexpr bool FitOptionBits(const Value (&values)[Count], DWORD mask, DWORD shift) {
  for (Value value : values)
    if ((((DWORD)value << shift) & ~mask) != 0) return false;
  return true;
}
static_assert(FitOptionBits(CleanModes, OptionModeMask, 0), "a rule does not fit the option bits");
static_assert(FitOptionBits(AgeUnits, OptionUnitMask, OptionUnitShift), "a unit does not fit the option bits");

// A cleaning request.
struct CleanRequest {
  PathEntry* entries;
  LONG entryCount;
  char** folderNames;
  LONG folderNameCount;
  LONG months;
  LONG days;
  SYSTEMTIME reference;
  DWORD options;
};

// The rules that count back from the reference by an age in months or days.
bool IsAgeMode(CleanMode mode);
CleanMode RequestMode(const CleanRequest& request);
AgeUnit RequestUnit(const CleanRequest& request);
void SetRequestMode(CleanRequest& request, CleanMode mode);
void SetRequestUnit(CleanRequest& request, AgeUnit unit);
// Frees the request's entries and folder names, and leaves it with none.
void ReleaseRequestLists(CleanRequest* request);

// Room in InstalledVersions: one string per edition name, plus the terminator.
const int InstalledVersionsRoom = 15;

extern CleanRequest CurrentRequest;  // the loaded configuration and the panel's rule
extern char* FileIdentification;     // "File Identification", or null
extern char** InstalledVersions;     // null-terminated; the "Version" of every executed edition
extern CleanRequest RunJob;          // the run's own copy of the request
extern CleanRequest* ActiveJob;      // the request the worker runs
// Set by the UI thread on Stop, read by the worker: atomic, since the two threads share it.
extern std::atomic<LONG> StopRequested;
extern BYTE UseRecycleBin;  // nonzero: deletions go to the Recycle Bin
// Nonzero: a dry run. Nothing is deleted, removed or written, and the run goes on as if each action had been done,
// reporting what it would do.
extern BYTE DryRun;

// What a run does, reported as it is done (or, in a dry run, as it would be), for a front end that keeps a record.
enum RunEvent {
  ScanningFolder,             // the walk lists a folder (what the status bar shows)
  FileDeleted,                // a data file the rule selects went, to the Recycle Bin with UseRecycleBin
  FileNotDeleted,             // a data file the rule selects could not be deleted: it stays
  FolderRemoved,              // an emptied folder was removed
  FolderNotRemoved,           // an emptied folder could not be removed
  FolderUnregistered,         // the path value of an emptied registered folder was deleted
  MissingFolderUnregistered,  // validation deleted the path value of a registered folder that does not exist
};
// Called for each of those with the path and, for a file, its size as listed; null in the window, which shows a run
// through its bars alone.
extern void (*RunEventHook)(RunEvent event, const char* path, DWORD size);
void ReportRunEvent(RunEvent event, const char* path, DWORD size);
