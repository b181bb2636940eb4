// Registry calls (advapi32) over the prefix's hive.
//
// HKEY_LOCAL_MACHINE is the SQLite hive file of the prefix (vq::HiveFile()); the other predefined roots
// are not kept and answer ERROR_INVALID_HANDLE. Every call is one transaction on a connection of its own, so
// several threads and processes may use the hive at once. A call that reads does not wait for another
// process's write, nor for a process stopped while it opens or closes the hive: it sees the hive as the last
// committed write left it. A call that writes waits about a second at most for
// another writer and then fails with ERROR_BUSY, changing nothing; after such a failure, further writes of the
// process do not wait until one gets the hive again. Calls covered and what they support:
//   RegOpenKeyExA     a path of subkey names below the key ("" or null: the key itself; one trailing
//                     backslash ignored, an empty name ERROR_BAD_PATHNAME); names compared ignoring ASCII
//                     case; ERROR_FILE_NOT_FOUND for an absent key or a missing prefix or hive; an access
//                     mask with KEY_SET_VALUE or KEY_CREATE_SUB_KEY fails with ERROR_ACCESS_DENIED where the
//                     user may not write the hive file and its folder. Options are ignored.
//   RegCreateKeyExA   creates the missing keys of the path (and the prefix folder and hive when missing);
//                     an existing key opens as with RegOpenKeyExA; disposition reported. Class, options and
//                     security attributes are ignored.
//   RegQueryInfoKeyA  subkey and value counts, longest subkey name and value name (characters, without
//                     the terminator), longest data (bytes), last write time; no class, no security size.
//   RegEnumKeyExA     subkeys in name order ignoring case (names compared in upper case).
//   RegEnumValueA     values in creation order; deleting one moves the later ones down by one index.
//   RegQueryValueExA  type and data as stored; null data answers the size.
//   RegSetValueExA    stores exactly the bytes given, of any type; rewriting keeps the value's place.
//   RegDeleteValueA   ERROR_FILE_NOT_FOUND when absent.
//   RegDeleteKeyA     a key without subkeys (ERROR_ACCESS_DENIED otherwise, as Win32).
//   RegCloseKey       handles are never reused; a closed or unknown handle is ERROR_INVALID_HANDLE.
// Buffer rules: name lengths count characters, with room for the terminator on input and without it on
// output; data sizes are bytes and count a string's terminator when it was stored with one; a name or
// data that does not fit fails with ERROR_MORE_DATA, the data size then holding the size needed. A string
// stored without a terminator is returned as stored and terminated only when the buffer has room to spare.
// A handle needs KEY_QUERY_VALUE to query, KEY_ENUMERATE_SUB_KEYS to list subkeys, KEY_SET_VALUE to set or
// delete values and KEY_CREATE_SUB_KEY to create subkeys (ERROR_ACCESS_DENIED otherwise). A key deleted
// while open answers ERROR_KEY_DELETED. A hive file that is not ours (another SQLite file, any other
// file) is ERROR_BADDB and a damaged one ERROR_REGISTRY_CORRUPT; neither is ever written.
#pragma once

#include "win_types.h"

typedef DWORD REGSAM;

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003)
#define HKEY_CURRENT_CONFIG ((HKEY)(ULONG_PTR)0x80000005)

#define READ_CONTROL 0x00020000L
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     const LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegCloseKey(HKEY key);
