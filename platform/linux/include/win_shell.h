// Shell calls (shell32, shlwapi): deletion and the Trash, change notices, path helpers.
#pragma once

#include "win_types.h"

// Declares the shell's file operations, change notices and path helpers; an operation is described
// by one record holding its kind, paths and flags.
typedef WORD FILEOP_FLAGS;

// The kinds are numbers to compare whole: FO_DELETE (3) contains the bits of both FO_MOVE and
// FO_COPY.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

typedef struct _SHFILEOPSTRUCTA {
  HWND hwnd;
  UINT wFunc;
  // A list of paths, each ended by a NUL, with one more NUL after the last.
  LPCSTR pFrom;
  LPCSTR pTo;
  FILEOP_FLAGS fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
} SHFILEOPSTRUCTA, *LPSHFILEOPSTRUCTA;

#define SHCNE_UPDATEDIR 0x00001000L
#define SHCNF_PATHA 0x0001

int SHFileOperationA(LPSHFILEOPSTRUCTA operation);
void SHChangeNotify(LONG eventId, UINT flags, LPCVOID item1, LPCVOID item2);

LPSTR PathAddBackslashA(LPSTR path);
BOOL PathMakePrettyA(LPSTR path);
BOOL PathFileExistsA(LPCSTR path);
