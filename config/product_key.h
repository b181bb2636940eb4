// Where the product key lives, its value names, and the table of known edition names.
#pragma once

#include "win32.h"

// Access used by loading, validation and path removal: KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY.
const REGSAM ProductKeyWriteAccess = 0x2001F;

const int EditionNameCount = 15;
extern const char* const EditionNames[EditionNameCount];

// Composes "Software\Quorvane\Velmora\Q" in one process-wide buffer and returns it.
const char* BuildProductKeyPath();
bool IsEditionName(const char* name);
