// The folder names of the current request, split from the ";"-separated "DFPDirName" list.
#include "config/folder_names.h"

#include "config/request.h"
#include "config/text_copy.h"

static const char FolderNameSeparator = ';';

// A piece names one folder inside the registered folder only when it holds no separator or drive colon and
// is neither "." nor "..": anything else would lead the walk outside the registered folder.
static bool IsPlainFolderName(const char* piece, size_t length) {
  for (size_t i = 0; i < length; i++) {
    if (piece[i] == '\\' || piece[i] == '/' || piece[i] == ':') return false;
  }
  if (length == 1 && piece[0] == '.') return false;
  if (length == 2 && piece[0] == '.' && piece[1] == '.') return false;
  return true;
}

static bool AppendFolderName(const char* piece, size_t length) {
  char** grown = (char**)realloc(CurrentRequest.folderNames,
                                 ((size_t)CurrentRequest.folderNameCount + 1) * sizeof(char*));
  if (!grown) return false;
  CurrentRequest.folderNames = grown;
  char* name = CopyText(piece, length);
  if (!name) return false;
  CurrentRequest.folderNames[CurrentRequest.folderNameCount++] = name;
  return true;
}

bool SetFolderNames(const char* list) {
  CurrentRequest.folderNameCount = 0;
  const char* piece = list;
  while (*piece) {
    size_t length = 0;
    while (piece[length] && piece[length] != FolderNameSeparator) length++;
    if (length > 0 && IsPlainFolderName(piece, length) && !AppendFolderName(piece, length)) return false;
    piece += length;
    if (*piece == FolderNameSeparator) piece++;
  }
  return true;
}
