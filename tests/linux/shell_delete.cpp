// SHFileOperationA FO_DELETE of one path (see shell_delete.h).
#include "shell_delete.h"

int ShellDelete(const std::string& path, FILEOP_FLAGS flags) {
  const std::string list = path + '\0';  // the string's own terminator ends the list
  SHFILEOPSTRUCTA operation = {};
  operation.wFunc = FO_DELETE;
  operation.pFrom = list.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | flags;
  return SHFileOperationA(&operation);
}
