// The cleaning run of one scenario without windows, for the Linux build and the Windows build alike: loads the
// product key as the program's start-up does, fills the request as the options panel fills it, runs it to its
// end on the worker thread, and writes what it did as text: the folders loaded, and the product key afterwards.
//
//   scenario_run REQUEST-FILE
//
// The request file holds one setting a line: "mode all|previous|notaccessed|notmodified", "unit months|days",
// "count N" (the months or days box), "trash 0|1" (the answer to the Recycle Bin question), "reference SECONDS"
// (the moment of the click on Purge, in seconds since 1970 UTC: the reference is the local time then), and
// "tick I J ..." (the indexes of the loaded folders left ticked; "tick" alone ticks none).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/configuration.h"
#include "config/product_key.h"
#include "config/request.h"
#include "engine/run.h"

namespace {

struct Scenario {
  CleanMode mode = AllFiles;
  AgeUnit unit = Months;
  LONG count = 1;
  bool trash = false;
  long long reference = 0;
  std::vector<LONG> ticked;
};

bool Fail(const char* what, const std::string& detail) {
  fprintf(stderr, "scenario_run: %s%s\n", what, detail.c_str());
  return false;
}

bool ReadScenario(const char* file, Scenario* scenario) {
  FILE* in = fopen(file, "r");
  if (!in) return Fail("cannot read ", file);
  const struct {
    const char* word;
    CleanMode mode;
  } modes[] = {{"all", AllFiles}, {"previous", PreviousVersion}, {"notaccessed", NotAccessed},
               {"notmodified", NotModified}};
  char line[4096];
  bool good = true;
  while (good && fgets(line, sizeof line, in)) {
    char word[32] = "", value[32] = "";
    int offset = 0;
    if (sscanf(line, "%31s %n", word, &offset) < 1) continue;
    const char* rest = line + offset;
    sscanf(rest, "%31s", value);
    bool known = true;
    if (strcmp(word, "mode") == 0) {
      known = false;
      for (const auto& m : modes)
        if (strcmp(value, m.word) == 0) scenario->mode = m.mode, known = true;
    } else if (strcmp(word, "unit") == 0) {
      known = strcmp(value, "months") == 0 || strcmp(value, "days") == 0;
      scenario->unit = strcmp(value, "days") == 0 ? Days : Months;
    } else if (strcmp(word, "count") == 0) {
      scenario->count = atol(value);
    } else if (strcmp(word, "trash") == 0) {
      scenario->trash = strcmp(value, "1") == 0;
    } else if (strcmp(word, "reference") == 0) {
      scenario->reference = atoll(value);
    } else if (strcmp(word, "tick") == 0) {
      char* end = nullptr;
      for (long index = strtol(rest, &end, 10); end != rest; index = strtol(rest, &end, 10)) {
        scenario->ticked.push_back(index);
        rest = end;
      }
    } else {
      known = false;
    }
    if (!known) good = Fail("unknown setting: ", line);
  }
  fclose(in);
  return good;
}

// The local time at the given moment, as GetLocalTime would have answered then.
SYSTEMTIME LocalTimeAt(long long seconds) {
  SYSTEMTIME local = {};
#ifdef _WIN32
  ULONGLONG ticks = (ULONGLONG)(seconds + 11644473600LL) * 10000000ULL;
  FILETIME utcTime = {(DWORD)ticks, (DWORD)(ticks >> 32)};
  SYSTEMTIME utc;
  FileTimeToSystemTime(&utcTime, &utc);
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
#else
  time_t when = (time_t)seconds;
  struct tm parts;
  localtime_r(&when, &parts);
  local.wYear = (WORD)(parts.tm_year + 1900);
  local.wMonth = (WORD)(parts.tm_mon + 1);
  local.wDayOfWeek = (WORD)parts.tm_wday;
  local.wDay = (WORD)parts.tm_mday;
  local.wHour = (WORD)parts.tm_hour;
  local.wMinute = (WORD)parts.tm_min;
  local.wSecond = (WORD)parts.tm_sec;
#endif
  return local;
}

// Every value of the key and of the keys below it, in the order the registry gives them, data in hex.
void PrintKey(HKEY key, const std::string& path) {
  printf("key %s\n", path.c_str());
  char name[16384];
  BYTE data[65536];
  for (DWORD index = 0;; index++) {
    DWORD nameLength = sizeof name, size = sizeof data, type = 0;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    printf("value \"%s\" %lu ", name, (unsigned long)type);
    for (DWORD i = 0; i < size; i++) printf("%02x", data[i]);
    printf("\n");
  }
  for (DWORD index = 0;; index++) {
    DWORD nameLength = sizeof name;
    if (RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY child;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
    PrintKey(child, path + "\\" + name);
    RegCloseKey(child);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Scenario scenario;
  if (argc != 2 || !ReadScenario(argv[1], &scenario)) {
    if (argc != 2) fprintf(stderr, "usage: scenario_run REQUEST-FILE\n");
    return 2;
  }
  int installation = CheckInstallation();
  bool loaded = installation == InstallationOk && LoadConfiguration();
  printf("installation %d\nloaded %d\n", installation, loaded ? 1 : 0);
  if (loaded) {
    for (LONG i = 0; i < CurrentRequest.entryCount; i++) {
      PathEntry& entry = CurrentRequest.entries[i];
      entry.flags &= ~PathSelected;
      for (LONG index : scenario.ticked)
        if (index == i) entry.flags |= PathSelected;
      printf("folder %ld %s%s\n", (long)i, entry.path, (entry.flags & PathSelected) ? " ticked" : "");
    }
    SetRequestMode(CurrentRequest, scenario.mode);
    SetRequestUnit(CurrentRequest, scenario.unit);
    (scenario.unit == Days ? CurrentRequest.days : CurrentRequest.months) = scenario.count;
    CurrentRequest.reference = LocalTimeAt(scenario.reference);
    UseRecycleBin = scenario.trash ? 1 : 0;
    bool started = StartRun();
    if (started) WaitForSingleObject(RunThread, INFINITE);
    printf("started %d\n", started ? 1 : 0);
  }
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BuildProductKeyPath(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    PrintKey(key, BuildProductKeyPath());
    RegCloseKey(key);
  }
  return 0;
}
