// vqpurge list: what start-up loads from the product key, changing nothing.
#include <cstdio>

#include "config/configuration.h"
#include "vqpurge.h"

namespace vqpurge {

namespace {

// The strings as lines of text after a label, or as a JSON array.
std::string Listed(const char* label, char** strings, LONG count, bool json) {
  std::string text;
  for (LONG i = 0; i < count; i++) {
    if (json && i > 0) text += ",";
    text += json ? JsonString(strings[i]) : std::string(label) + " " + strings[i] + "\n";
  }
  return json ? "[" + text + "]" : text;
}

}  // namespace

int RunList(const Options& options) {
  StartRecord(options);
  // Registered folders whose folders are gone are named as the dry run would unregister them.
  int loaded = LoadProductKey(options, true);
  if (loaded != ExitDone) return loaded;
  std::vector<char*> folders;
  for (LONG i = 0; i < CurrentRequest.entryCount; i++)
    if (CurrentRequest.entries[i].path[0] != '\0') folders.push_back(CurrentRequest.entries[i].path);
  LONG versions = 0;
  while (InstalledVersions && InstalledVersions[versions]) versions++;
  char* identification[] = {FileIdentification};
  LONG identified = FileIdentification ? 1 : 0;
  bool json = options.json;
  std::string text = Listed("folder", folders.data(), (LONG)folders.size(), json);
  std::string names = Listed("sub-folder", CurrentRequest.folderNames, CurrentRequest.folderNameCount, json);
  std::string stamps = Listed("version", InstalledVersions, versions, json);
  if (json) {
    text = "{\"folders\":" + text + ",\"sub_folders\":" + names + ",\"identification\":" +
           (identified ? JsonString(FileIdentification) : "null") + ",\"versions\":" + stamps + "}\n";
  } else {
    text += names + Listed("identification", identification, identified, false) + stamps;
  }
  fputs(text.c_str(), stdout);
  ReleaseConfiguration();
  return ExitDone;
}

}  // namespace vqpurge
