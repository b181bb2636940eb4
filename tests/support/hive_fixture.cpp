// Writing and reading keys of the registry for tests, through the registry calls alone.
#include "support/hive_fixture.h"

#include <gtest/gtest.h>

#include "support/data_stamps.h"

const char* const TestProductKey = "Software\\Quorvane\\Velmora\\Q";

// Opens (creating as needed) a key for writing; null with a test failure when that is refused.
static HKEY OpenForWriting(const std::string& key) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, &handle, nullptr);
  EXPECT_EQ(status, ERROR_SUCCESS) << "creating " << key;
  // The caller owns the handle and must close it. Null means the failure is already recorded, so
  // callers just skip their work.
  return status == ERROR_SUCCESS ? handle : nullptr;
}

// Opens and closes the key around one value, so the setters below need no earlier CreateHiveKey
// call and leave no handle open. A refused write is recorded as a failure but does not stop the
// test.
static void SetHiveValue(const std::string& key, const std::string& name, DWORD type, const void* data,
                         DWORD size) {
  HKEY handle = OpenForWriting(key);
  if (!handle) return;
  EXPECT_EQ(RegSetValueExA(handle, name.c_str(), 0, type, (const BYTE*)data, size), ERROR_SUCCESS)
      << "setting " << key << " " << name;
  RegCloseKey(handle);
}

void CreateHiveKey(const std::string& key) {
  HKEY handle = OpenForWriting(key);
  if (handle) RegCloseKey(handle);
}

void SetHiveText(const std::string& key, const std::string& name, const std::string& text) {
  // The size of REG_SZ data includes the terminating null: "Work;Temp" has 9 characters and is
  // stored as 10 bytes.
  SetHiveValue(key, name, REG_SZ, text.c_str(), (DWORD)text.size() + 1);
}

void SetHiveNumber(const std::string& key, const std::string& name, DWORD number) {
  SetHiveValue(key, name, REG_DWORD, &number, sizeof number);
}

void AddEdition(const std::string& edition, DWORD executed, const char* version) {
  std::string key = std::string(TestProductKey) + "\\" + edition;
  SetHiveNumber(key, "Executed", executed);
  if (version) SetHiveText(key, "Version", version);
}

// Writes over whatever the key already holds and removes nothing. After a call with three folders,
// a call with one sets "Path List Size" to 1 but leaves "Path #2" and "Path #3" in place, unless
// DeleteProductKey ran in between.
void WriteExampleProductKey(const std::vector<std::string>& folders, const std::string& folderNames) {
  CreateHiveKey(TestProductKey);
  SetHiveText(TestProductKey, "File Identification", TestIdentification);
  SetHiveText(TestProductKey, "DFPDirName", folderNames);
  SetHiveNumber(TestProductKey, "Path List Size", (DWORD)folders.size());
  for (size_t i = 0; i < folders.size(); i++) SetHiveText(TestProductKey, "Path #" + std::to_string(i + 1), folders[i]);
  AddEdition("UKOVAEval", 0, TestOldVersion);
  AddEdition("UKOVAPro", 1, TestInstalledVersion);
  AddEdition("UTESKBase", 1, TestInstalledVersion2);
}

// The names of the key's subkeys (RegEnumKeyExA) or values (RegEnumValueA) in enumeration order; empty when the
// key cannot be opened.
static std::vector<std::string> EnumeratedNames(const std::string& key, bool subkeys) {
  std::vector<std::string> names;
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return names;
  char name[16384];
  for (DWORD index = 0;; index++) {
    // Set anew for each name: the call takes the buffer's size here and overwrites it with the
    // length of the name it found, so a short name would leave too little room for a longer one
    // after it.
    DWORD length = sizeof name;
    const LONG status = subkeys ? RegEnumKeyExA(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr)
                                : RegEnumValueA(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    // Running past the last index is the normal way out; another error ends the list the same way,
    // with the names found so far.
    if (status != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  RegCloseKey(handle);
  return names;
}

// Deletes the key below HKEY_LOCAL_MACHINE, its subkeys first: RegDeleteKeyA takes a key without subkeys.
static LONG DeleteKeyTree(const std::string& key) {
  // The names are collected and the handle closed before the first deletion, so removing subkeys
  // cannot shift the indexes of an enumeration still under way. The first subkey that cannot be
  // deleted ends the work and leaves its parents standing.
  for (const std::string& subkey : EnumeratedNames(key, true))
    if (const LONG status = DeleteKeyTree(key + "\\" + subkey); status != ERROR_SUCCESS) return status;
  return RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

bool DeleteProductKey() {
  const LONG status = DeleteKeyTree(TestProductKey);
  // A key that was never there counts as deleted: its enumeration is empty and RegDeleteKeyA
  // reports it as not found.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Reads a value of any size; false when the key or value is absent.
static bool GetHiveValue(const std::string& key, const std::string& name, std::string* data) {
  HKEY handle;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  // Without a buffer the call only reports the size in bytes, which the second call then needs as
  // its limit. A REG_SZ of "Temp" gives 5, its null included.
  LONG status = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    data->assign(size, '\0');
    status = RegQueryValueExA(handle, name.c_str(), nullptr, nullptr, (LPBYTE)data->data(), &size);
    data->resize(size);
  }
  RegCloseKey(handle);
  return status == ERROR_SUCCESS;
}

bool GetHiveNumber(const std::string& key, const std::string& name, DWORD* number) {
  std::string data;
  // Only the size is checked, not the registry type; data that is not exactly four bytes long
  // counts as no number, and `number` is left untouched.
  if (!GetHiveValue(key, name, &data) || data.size() != sizeof(DWORD)) return false;
  memcpy(number, data.data(), sizeof(DWORD));
  return true;
}

bool GetHiveText(const std::string& key, const std::string& name, std::string* text) {
  if (!GetHiveValue(key, name, text)) return false;
  // Drops the stored null and anything after it, so the result compares equal to the text that was
  // set. The bound keeps the search inside the data when it was stored without a null.
  text->resize(strnlen(text->c_str(), text->size()));
  return true;
}

std::vector<std::string> HiveValueNames(const std::string& key) { return EnumeratedNames(key, false); }

std::vector<std::string> RegisteredPaths() {
  std::vector<std::string> paths;
  for (const std::string& name : HiveValueNames(TestProductKey)) {
    std::string path;
    // rfind from position 0 tests the prefix alone; "Path List Size" differs at the "#" and is
    // passed over. Names are not sorted by number.
    if (name.rfind("Path #", 0) == 0 && GetHiveText(TestProductKey, name, &path)) paths.push_back(path);
  }
  return paths;
}
