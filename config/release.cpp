// Releasing what loading allocated, at shutdown.
#include "config/configuration.h"
#include "config/key_reading.h"
#include "config/request.h"

void ReleaseConfiguration() {
  ReleaseRequestLists(&CurrentRequest);
  free(FileIdentification);
  FileIdentification = nullptr;
  if (InstalledVersions) {
    for (int i = 0; InstalledVersions[i]; i++) free(InstalledVersions[i]);
    free(InstalledVersions);
    InstalledVersions = nullptr;
  }
  ForgetDryRunWrites();
}
