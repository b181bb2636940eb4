// The process-wide request and configuration state, and the accessors of a request's option bits.
#include "config/request.h"

CleanRequest CurrentRequest = {};
char* FileIdentification = nullptr;
char** InstalledVersions = nullptr;
CleanRequest RunJob = {};
CleanRequest* ActiveJob = nullptr;
std::atomic<LONG> StopRequested{0};
BYTE UseRecycleBin = 0;
BYTE DryRun = 0;
void (*RunEventHook)(RunEvent event, const char* path, DWORD size) = nullptr;

void ReportRunEvent(RunEvent event, const char* path, DWORD size) {
  if (RunEventHook) RunEventHook(event, path, size);
}

bool IsAgeMode(CleanMode mode) { return mode == NotAccessed || mode == NotModified; }

CleanMode RequestMode(const CleanRequest& request) { return (CleanMode)(request.options & OptionModeMask); }

AgeUnit RequestUnit(const CleanRequest& request) {
  // Options 6 masks to 4 and shifts to 1, Days; its low bits give 2, NotModified.
  return (AgeUnit)((request.options & OptionUnitMask) >> OptionUnitShift);
}

void SetRequestMode(CleanRequest& request, CleanMode mode) {
  request.options = (request.options & ~OptionModeMask) | ((DWORD)mode & OptionModeMask);
}

void SetRequestUnit(CleanRequest& request, AgeUnit unit) {
  request.options = (request.options & ~OptionUnitMask) | (((DWORD)unit << OptionUnitShift) & OptionUnitMask);
}

void ReleaseRequestLists(CleanRequest* request) {
  free(request->entries);
  request->entries = nullptr;
  request->entryCount = 0;
  // The strings go before the array that holds them, and the count is cleared last because it
  // bounds this loop.
  for (LONG i = 0; i < request->folderNameCount; i++) free(request->folderNames[i]);
  free(request->folderNames);
  request->folderNames = nullptr;
  request->folderNameCount = 0;
}
