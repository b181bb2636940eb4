// Where the product key lives, its value names, and the table of known edition names.
#pragma once

#include "win32.h"

// Access used by loading, validation and path removal: KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY.
const REGSAM ProductKeyWriteAccess = 0x2001F;

const int EditionNameCount = 15;
extern const char* const EditionNames[EditionNameCount];

// Names of the product key's values and of an edition subkey's values.
const char* const PathListSizeName = "Path List Size";
const char* const FileIdentificationName = "File Identification";
const char* const FolderNamesName = "DFPDirName";
const char* const PathValuePrefix = "Path #";
const size_t PathValuePrefixLength = 6;
const int LastPathValueNumber = 80;
const char* const ExecutedName = "Executed";
const char* const VersionName = "Version";

// Buffer sizes, terminator included, with which the values and value names are read.
const DWORD ValueNameSize = 200;
const DWORD PathValueSize = MAX_PATH;
const DWORD IdentificationSize = 261;
const DWORD VersionSize = 261;
const DWORD FolderNamesSize = 255;

// Composes "Software\Quorvane\Velmora\Q" in one process-wide buffer and returns it.
const char* BuildProductKeyPath();
bool IsEditionName(const char* name);
// Opens the product key under HKEY_LOCAL_MACHINE with the given access.
bool OpenProductKey(REGSAM access, HKEY* key);
