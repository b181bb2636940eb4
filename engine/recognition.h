// Recognising product data files and previous-version files by their header.
#pragma once
#include "win32.h"


const DWORD HeaderSize = 1524;
const DWORD IdentificationOffset = 256;
const DWORD VersionOffset = 768;

bool IsProductDataFile(const char* path);
bool IsPreviousVersionFile(const char* path);
