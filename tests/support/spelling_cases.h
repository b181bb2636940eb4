// Spellings of registered folders and of the paths the walk asks about, with whether the walk takes the path for a
// registered folder: one table for the Linux build and the Windows build, which both check it.
#pragma once

#include <cstring>

#include "config/request.h"
#include "engine/walk.h"
#include "win32.h"

struct SpellingCase {
  const char* registered;
  const char* asked;
  bool configured;
};

// The "\\?\" prefix names the folder of the path after it; "\\?\UNC\server\share" is "\\server\share".
const SpellingCase SpellingCases[] = {
    {"\\\\?\\D:\\Data\\Work\\Keep", "D:\\Data\\Work\\Keep", true},
    {"\\\\?\\D:\\Data\\Work\\Keep", "d:/data/work/KEEP", true},
    {"D:\\Data\\Work\\Keep", "\\\\?\\D:\\Data\\Work\\Keep", true},
    {"\\\\?\\D:\\Data\\Work\\Keep", "D:\\Data\\Work", false},
    {"\\\\?\\UNC\\server\\share\\Data", "\\\\server\\share\\Data", true},
    {"\\\\?\\unc\\Server\\Share\\data", "\\\\server\\share\\Data", true},
    {"\\\\?\\UNC\\server\\share\\Data", "\\\\?\\UNC\\server\\share\\Data", true},
    {"\\\\?\\UNC\\server\\share\\Data", "\\\\server\\share\\Other", false},
    {"\\\\?\\UNC\\server\\share\\Data", "\\\\other\\share\\Data", false},
    {"\\\\?\\UNC\\server\\share\\Data", "D:\\server\\share\\Data", false},
};

// Checks every case with only its folder registered in CurrentRequest, which is left with no entries.
inline void CheckSpellingCases() {
  PathEntry entry = {};
  CurrentRequest.entries = &entry;
  CurrentRequest.entryCount = 1;
  for (const SpellingCase& c : SpellingCases) {
    strcpy(entry.path, c.registered);
    EXPECT_EQ(IsConfiguredPath(c.asked), c.configured) << c.registered << " asked as " << c.asked;
  }
  CurrentRequest.entries = nullptr;
  CurrentRequest.entryCount = 0;
}
