// Validation of the product key's values, dropping path values whose folders no longer exist.
#include "config/configuration.h"
#include "config/folder_paths.h"
#include "config/key_reading.h"
#include "config/path_count.h"
#include "config/product_key.h"
#include "config/request.h"

bool ValidatePathValues(HKEY key) {
  DWORD held = 0;
  bool sawSize = false;
  LONG count = 0;
  bool sawIdentification = false;
  bool sawFolderNames = false;
  char name[ValueNameSize];
  char gone[ValueNameSize] = "";  // the path value last found gone at this index
  DWORD index = 0;
  // The pass ends when no value is left or a value name does not fit its buffer.
  while (ReadValueName(key, index, name)) {
    if (_stricmp(name, FileIdentificationName) == 0) {
      sawIdentification = true;
    } else if (_stricmp(name, PathListSizeName) == 0) {
      if (!ReadNumberValue(key, PathListSizeName, &held)) return false;
      sawSize = true;
    } else if (IsPathValueName(name)) {
      count++;
      char path[PathValueSize];
      if (!ReadTextValue(key, name, path, PathValueSize)) {
        // Gone since its name was read (a run in another process unregistered its folder): the later values
        // moved down by one, as after a deletion here, and the same index names the next value. A value that the
        // index still names was not gone: it cannot be read by the name it is listed by (Windows lists a name with
        // a character outside the ANSI code page with "?" in its place), and like any other failure to read a
        // path value that makes the key invalid.
        if (strcmp(name, gone) == 0) return false;
        if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) return false;
        strcpy(gone, name);
        count--;
        continue;
      }
      // A folder on a drive that is not there (a volume not mounted, a share not connected) may well still exist:
      // its value stays, and counts.
      if (!PathFileExistsA(path) && IsDrivePresent(path) && DeleteKeyValue(key, name)) {
        ReportRunEvent(MissingFolderUnregistered, path, 0);
        // The later values moved down by one: read the same index again.
        count--;
        continue;
      }
    } else if (_stricmp(name, FolderNamesName) == 0) {
      sawFolderNames = true;
    } else if (name[0] != '\0') {
      return false;
    }
    gone[0] = '\0';
    index++;
  }
  // "Path List Size" is left equal to the number of path values left, written when absent too. Another run may have
  // deleted values this pass had counted: the count is taken again after the write.
  if ((!sawSize || held != (DWORD)count) && WritePathListSize(key, (DWORD)count)) SettlePathListSize(key);
  return count <= 0 || (sawIdentification && sawFolderNames);
}
