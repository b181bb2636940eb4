// Releasing what loading allocated, at shutdown.
#include "config/configuration.h"
#include "config/request.h"

void ReleaseConfiguration() {
  free(CurrentRequest.entries);
  CurrentRequest.entries = nullptr;
  CurrentRequest.entryCount = 0;
  for (LONG i = 0; i < CurrentRequest.folderNameCount; i++) free(CurrentRequest.folderNames[i]);
  free(CurrentRequest.folderNames);
  CurrentRequest.folderNames = nullptr;
  CurrentRequest.folderNameCount = 0;
  free(FileIdentification);
  FileIdentification = nullptr;
  if (InstalledVersions) {
    for (int i = 0; InstalledVersions[i]; i++) free(InstalledVersions[i]);
    free(InstalledVersions);
    InstalledVersions = nullptr;
  }
}
