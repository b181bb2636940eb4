// Operations on the product key: installation check, loading, validation, upkeep and release.
#pragma once

#include "win32.h"

const int InstallationOk = 1;
const int InstallationCorrupted = 2;

int CheckInstallation();
bool LoadConfiguration();
bool ValidatePathValues(HKEY key);
bool CollectInstalledVersions(HKEY key);
bool RemovePathValue(const char* path);
void ReleaseConfiguration();
