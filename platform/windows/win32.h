// The one header the system includes: on Windows, the real Windows headers.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string.h>
#include <stdlib.h>
#include <stdio.h>
