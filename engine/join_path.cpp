// Joining a folder and a name into a MAX_PATH path buffer, refusing what does not fit.
#include "engine/join_path.h"

bool JoinPath(char* path, const char* folder, const char* name) {
  size_t folderLength = strlen(folder);
  // Leave room for the backslash that PathAddBackslashA may add and its terminator.
  if (folderLength + 2 > MAX_PATH) return false;
  memcpy(path, folder, folderLength + 1);
  char* end = PathAddBackslashA(path);
  if (end == NULL) return false;
  size_t nameLength = strlen(name);
  if ((size_t)(end - path) + nameLength + 1 > MAX_PATH) return false;
  memcpy(end, name, nameLength + 1);
  return true;
}
