// advapi32's registry rules: names that ignore case, enumeration order and indexes after a deletion, buffer
// sizes and the terminator, types and bytes as given, errors of absent keys and values, and handles with their
// access rights. Every key is made under the product key, which each test starts without.
#include <string>
#include <vector>

#include "conformance/conformance.h"
#include "portable_folder.h"
#include "support/hive_fixture.h"
#include "win32.h"

namespace {

using Names = std::vector<std::string>;

// Helpers shared by the registry tests. Handles from create belong to the test, which closes them
// itself; set and setText write through such a handle, and enumerate reads the names back as a
// list that can be compared whole. Apart from the keys in the registry the fixture holds no state.
// The helpers check with EXPECT, so a failed call is reported and the test runs on.
class RegistryTest : public PortableFolderTest {
 protected:
  // The path of a key under the product key.
  static std::string keyAt(const std::string& relative) { return std::string(TestProductKey) + "\\" + relative; }
  // Missing parent keys are made on the way, so "Handles\\Child" yields two keys. An existing key
  // is opened instead, and on failure the result stays null.
  HKEY create(const std::string& relative, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyAt(relative).c_str(), 0, nullptr, 0, access, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS)
        << relative;
    return key;
  }
  // Stores exactly data.size() bytes and adds no terminator, so callers decide whether one is part
  // of the value. Embedded zero bytes survive because the length comes from the string object.
  void set(HKEY key, const char* name, DWORD type, const std::string& data) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size()), ERROR_SUCCESS)
        << name;
  }
  // Counts the terminator as data: "1" is stored as 2 bytes.
  void setText(HKEY key, const char* name, const std::string& text) {
    set(key, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
  }
  // The names of the key's values, or of its subkeys, in enumeration order.
  static Names enumerate(HKEY key, bool subKeys) {
    Names names;
    char name[256];
    for (DWORD i = 0;; i++) {
      // Each call overwrites the length with that of the name found, so it has to be reset to the
      // full buffer before the next one.
      DWORD length = sizeof name;
      LONG status = subKeys ? RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                            : RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      // The end of the enumeration and a real error both stop here, so a failing call shows up as
      // a list that is too short.
      if (status != ERROR_SUCCESS) return names;
      names.push_back(name);
    }
  }
};

TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerateInWin32Order) {
  HKEY key = create("Order");
  // Subkeys sort by their names in upper case: "_" (0x5F) sorts after the letters, not before them.
  for (const char* name : {"beta", "A_b", "Alpha", "aab", "Gamma"}) RegCloseKey(create(std::string("Order\\") + name));
  // Upper-cased, "ALPHA" precedes "A_B" because L (0x4C) is below the underscore. Compared in
  // lower case, "a_b" would come first of all, ahead of "aab", so this set of names tells the two
  // rules apart.
  ExpectCase("subkey order: by name in upper case", enumerate(key, true), (Names{"aab", "Alpha", "A_b", "beta", "Gamma"}));

  // Created in an order that differs from the sorted one (alpha, Last, Mid, Zeta), so a sorted
  // enumeration could not pass for creation order.
  setText(key, "Zeta", "1");
  setText(key, "alpha", "2");
  setText(key, "Mid", "3");
  setText(key, "Last", "4");
  ExpectCase("value order: creation", enumerate(key, false), (Names{"Zeta", "alpha", "Mid", "Last"}));

  // Rewriting a value under another spelling keeps its name and its place.
  set(key, "ZETA", REG_DWORD, std::string("\x07\0\0\0", 4));
  ExpectCase("value order: after a rewrite in other case", enumerate(key, false), (Names{"Zeta", "alpha", "Mid", "Last"}));
  DWORD type = 0, number = 0, size = sizeof number;
  ExpectCase("rewritten value: read in other case", RegQueryValueExA(key, "zeta", nullptr, &type, (LPBYTE)&number, &size),
             (LONG)ERROR_SUCCESS);
  ExpectCase("rewritten value: type", type, (DWORD)REG_DWORD);
  // The stored bytes 07 00 00 00 are read straight into the DWORD, lowest byte first.
  ExpectCase("rewritten value: data", number, 7u);

  // Deleting the value at index 1 moves the later ones down by one index, whatever the order.
  Names before = enumerate(key, false);
  // Must be an ASSERT: the index and the erase below would be out of range on a shorter list.
  ASSERT_EQ(before.size(), 4u) << "the four values before the deletion";
  std::string deleted = before[1];
  // The cast to unsigned char keeps toupper defined for characters that are negative as plain
  // char.
  for (char& c : deleted) c = (char)toupper((unsigned char)c);
  ExpectCase("deleting the value at index 1 in other case", RegDeleteValueA(key, deleted.c_str()), (LONG)ERROR_SUCCESS);
  before.erase(before.begin() + 1);
  // Compares with the list taken before the deletion, so this case holds for any starting order;
  // the next one pins the order itself.
  ExpectCase("after a deletion: the later values one index down", enumerate(key, false), before);
  ExpectCase("value order: after a deletion", enumerate(key, false), (Names{"Zeta", "Mid", "Last"}));
  ExpectCase("deleting a value twice", RegDeleteValueA(key, deleted.c_str()), (LONG)ERROR_FILE_NOT_FOUND);

  // Keys open under any spelling, and the subkey keeps the spelling it was created with.
  std::string upper = keyAt("ORDER");
  // Changes the whole path, so the product key's own part is also looked up in another spelling.
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  HKEY same = nullptr;
  ExpectCase("opening in other case", RegOpenKeyExA(HKEY_LOCAL_MACHINE, upper.c_str(), 0, KEY_READ, &same),
             (LONG)ERROR_SUCCESS);
  ExpectCase("opened in other case: the same values", enumerate(same, false).size(), 3u);
  DWORD disposition = 0;
  HKEY again = nullptr;
  // Cutting 6 characters removes the backslash and "ORDER", which leaves the path of the product
  // key itself. It already exists as the parent of "Order", so the call has to open it.
  ExpectCase("creating an existing key in other case",
             RegCreateKeyExA(HKEY_LOCAL_MACHINE, upper.substr(0, upper.size() - 6).c_str(), 0, nullptr, 0, KEY_READ,
                             nullptr, &again, &disposition),
             (LONG)ERROR_SUCCESS);
  ExpectCase("creating an existing key: disposition", disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  ExpectCase("a subkey keeps its spelling", enumerate(again, true), (Names{"Order"}));
  for (HKEY k : {key, same, again}) ExpectCase("closing a key", RegCloseKey(k), (LONG)ERROR_SUCCESS);
}

TEST_F(RegistryTest, BuffersMustHoldTheTerminator) {
  HKEY key = create("Buffers");
  setText(key, "Path #1", "D:\\Data");  // 7 characters, 8 bytes with the terminator
  RegCloseKey(create("Buffers\\UKOVAPro"));

  // One row of a buffer test: the size passed in, the status expected and the size expected back.
  // Data rows count bytes; name rows count characters.
  struct Case {
    const char* what;
    DWORD room;
    LONG status;
    DWORD reported;
  };
  const Case dataCases[] = {{"exact size", 8, ERROR_SUCCESS, 8}, {"one short", 7, ERROR_MORE_DATA, 8},
                            {"empty buffer", 0, ERROR_MORE_DATA, 8}, {"larger", 260, ERROR_SUCCESS, 8}};
  for (const Case& c : dataCases) {
    const std::string name = std::string("data buffer, ") + c.what;
    char data[260], valueName[16];
    // The fill leaves no zero byte behind, so the text comparison below passes only if the call
    // wrote the terminator itself.
    memset(data, 'x', sizeof data);
    DWORD size = c.room, type = 0;
    ExpectCase(name + ": query status", RegQueryValueExA(key, "path #1", nullptr, &type, (LPBYTE)data, &size), c.status);
    ExpectCase(name + ": query size", size, c.reported);
    if (c.status == ERROR_SUCCESS) ExpectCase(name + ": query data", std::string(data), std::string("D:\\Data"));
    // Ample room for the name, so the data buffer alone decides the status.
    DWORD nameLength = sizeof valueName;
    // The query left 8 here, the size needed; without the reset the short cases would no longer be
    // short.
    size = c.room;
    ExpectCase(name + ": enumeration status",
               RegEnumValueA(key, 0, valueName, &nameLength, nullptr, &type, (LPBYTE)data, &size), c.status);
    ExpectCase(name + ": enumeration size", size, c.reported);
  }
  DWORD size = 0, type = 0;
  // A null data pointer asks for the size and succeeds, whereas the "empty buffer" case above, a
  // real pointer with size 0, gets ERROR_MORE_DATA.
  ExpectCase("size only: status", RegQueryValueExA(key, "Path #1", nullptr, &type, nullptr, &size), (LONG)ERROR_SUCCESS);
  ExpectCase("size only: size", size, 8u);
  ExpectCase("size only: type", type, (DWORD)REG_SZ);

  // Names: the length counts characters, the terminator included on input, excluded on output.
  const Case nameCases[] = {{"exact room", 8, ERROR_SUCCESS, 7}, {"one short", 7, ERROR_MORE_DATA, 7},
                            {"no room", 0, ERROR_MORE_DATA, 0}};
  for (const Case& c : nameCases) {
    const std::string name = std::string("name buffer, ") + c.what;
    char found[16];
    DWORD length = c.room;
    ExpectCase(name + ": value status", RegEnumValueA(key, 0, found, &length, nullptr, nullptr, nullptr, nullptr),
               c.status);
    // The reported length is compared on success only: 7 for "Path #1", though 8 had to be passed
    // in.
    if (c.status == ERROR_SUCCESS) {
      ExpectCase(name + ": value name length", length, c.reported);
      ExpectCase(name + ": value name", std::string(found), std::string("Path #1"));
    }
    // One more than for the value name, so the rows keep their meaning: 9 is exact, 8 is one
    // short, and 1 stands in for no room.
    length = c.room + 1;  // "UKOVAPro" has 8 characters
    ExpectCase(name + ": subkey status", RegEnumKeyExA(key, 0, found, &length, nullptr, nullptr, nullptr, nullptr),
               c.status);
    if (c.status == ERROR_SUCCESS) ExpectCase(name + ": subkey name", std::string(found), std::string("UKOVAPro"));
  }
  RegCloseKey(key);
}

TEST_F(RegistryTest, TypesAndBytesAreKeptAsGiven) {
  HKEY key = create("Types");
  const struct {
    const char* name;
    DWORD type;
    std::string data;
  } cases[] = {{"text", REG_SZ, std::string("abc\0", 4)},
               {"unterminated", REG_SZ, "abc"},
               {"empty", REG_SZ, ""},
               {"number", REG_DWORD, std::string("\x02\x00\x00\x00", 4)},
               {"binary", REG_BINARY, std::string("\x00\xff\x10", 3)},
               {"", REG_EXPAND_SZ, std::string("%X%\0", 4)},
               {"other", 0x1234, "raw"}};
  // All values are written before any is read, so a value that disturbed another would be noticed.
  for (const auto& c : cases) set(key, c.name, c.type, c.data);
  for (const auto& c : cases) {
    const std::string name = std::string("value \"") + c.name + "\"";
    char buffer[16];
    // The buffer size given is exactly the stored size. "abc" without its terminator must
    // therefore succeed with 3 bytes, and the empty value with 0.
    DWORD type = 0, size = (DWORD)c.data.size();
    ExpectCase(name + ": status", RegQueryValueExA(key, c.name, nullptr, &type, (LPBYTE)buffer, &size),
               (LONG)ERROR_SUCCESS);
    ExpectCase(name + ": type", type, c.type);
    // Built from the returned size, so zero bytes inside or at the end of the data take part in
    // the comparison.
    ExpectCase(name + ": bytes", std::string(buffer, size), c.data);
  }
  // A string stored without its terminator reports its stored size and is terminated when there is room.
  char buffer[8];
  // With the fill in place, a zero at index 3 can only come from the call, although the reported
  // size stays 3.
  memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  ExpectCase("unterminated string, larger buffer: status",
             RegQueryValueExA(key, "unterminated", nullptr, nullptr, (LPBYTE)buffer, &size), (LONG)ERROR_SUCCESS);
  ExpectCase("unterminated string, larger buffer: size", size, 3u);
  ExpectCase("unterminated string, larger buffer: terminated", std::string(buffer), std::string("abc"));
  // A null value name is the default value.
  size = sizeof buffer;
  // Reads what the loop stored under the name "". The text comes back as "%X%": REG_EXPAND_SZ data
  // is not expanded by the query.
  ExpectCase("null name: status", RegQueryValueExA(key, nullptr, nullptr, nullptr, (LPBYTE)buffer, &size),
             (LONG)ERROR_SUCCESS);
  ExpectCase("null name: the default value", std::string(buffer), std::string("%X%"));

  DWORD subKeys = 9, maxSubKey = 9, values = 0, maxName = 0, maxData = 0;
  RegCloseKey(create("Types\\Twelve chars"));
  RegCloseKey(create("Types\\short"));
  ExpectCase("RegQueryInfoKeyA: status",
             RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName, &maxData,
                              nullptr, nullptr),
             (LONG)ERROR_SUCCESS);
  ExpectCase("RegQueryInfoKeyA: subkeys", subKeys, 2u);
  ExpectCase("RegQueryInfoKeyA: longest subkey name", maxSubKey, 12u);
  // The default value counts as one of the seven.
  ExpectCase("RegQueryInfoKeyA: values", values, 7u);
  ExpectCase("RegQueryInfoKeyA: longest value name", maxName, 12u);  // "unterminated"
  // 4 characters at 2 bytes each make 8. The number and the binary value are not text and keep
  // their 4 and 3 bytes.
  ExpectCase("RegQueryInfoKeyA: longest data", maxData, 8u);  // "abc\0" as Windows keeps it, in UTF-16
  RegCloseKey(key);
}

TEST_F(RegistryTest, AbsentKeysValuesAndTheEndOfEnumeration) {
  HKEY key = create("Present");
  setText(key, "one", "1");
  // Starts non-null so that the check below proves the failed call cleared it.
  HKEY found = (HKEY)1;
  ExpectCase("absent key", RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyAt("Absent").c_str(), 0, KEY_READ, &found),
             (LONG)ERROR_FILE_NOT_FOUND);
  ExpectCase("absent key: no handle", found, (HKEY) nullptr);
  DWORD size = 0;
  ExpectCase("absent value", RegQueryValueExA(key, "two", nullptr, nullptr, nullptr, &size), (LONG)ERROR_FILE_NOT_FOUND);
  char name[32];
  DWORD length = sizeof name;
  // The key holds one value, at index 0, so index 1 is the first past the end. It has no subkeys,
  // so for them index 0 already is.
  ExpectCase("past the last value", RegEnumValueA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
             (LONG)ERROR_NO_MORE_ITEMS);
  length = sizeof name;
  ExpectCase("past the last subkey", RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
             (LONG)ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesAreCheckedAndKeepTheirRights) {
  // Also creates "Handles", whose subkey is what makes its deletion fail below.
  HKEY writable = create("Handles\\Child");
  HKEY reader = nullptr;
  // The rest of the test works through this second handle, so it stops here if there is none.
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyAt("Handles\\Child").c_str(), 0, KEY_READ, &reader), ERROR_SUCCESS)
      << "opening a key for reading";
  ExpectCase("setting through a read-only handle", RegSetValueExA(reader, "x", 0, REG_SZ, (const BYTE*)"", 1),
             (LONG)ERROR_ACCESS_DENIED);
  ExpectCase("deleting a key with subkeys", RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyAt("Handles").c_str()),
             (LONG)ERROR_ACCESS_DENIED);

  // A key deleted while open answers ERROR_KEY_DELETED on every use.
  std::string lower = keyAt("handles\\CHILD");
  // The key has no subkeys, and the two handles still open on it do not prevent the deletion.
  ExpectCase("deleting a key in other case", RegDeleteKeyA(HKEY_LOCAL_MACHINE, lower.c_str()), (LONG)ERROR_SUCCESS);
  DWORD size = 0;
  // "x" was never stored, as the write above was refused, yet the answer is ERROR_KEY_DELETED and
  // not ERROR_FILE_NOT_FOUND: the state of the key is checked before the value is looked up.
  ExpectCase("reading a deleted key", RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size),
             (LONG)ERROR_KEY_DELETED);
  // The other handle is affected too, even with full access, because the deletion applies to the
  // key and not to one handle.
  ExpectCase("writing a deleted key", RegSetValueExA(writable, "x", 0, REG_SZ, (const BYTE*)"", 1),
             (LONG)ERROR_KEY_DELETED);
  ExpectCase("closing a deleted key", RegCloseKey(reader), (LONG)ERROR_SUCCESS);

  // A closed handle, or one never handed out, is invalid.
  ExpectCase("reading through a closed handle", RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size),
             (LONG)ERROR_INVALID_HANDLE);
  // The test opens no key after the first close, so the old handle value has not been given to
  // another key in between.
  ExpectCase("closing a closed handle", RegCloseKey(reader), (LONG)ERROR_INVALID_HANDLE);
  ExpectCase("closing a made-up handle", RegCloseKey((HKEY)(uintptr_t)0x1234), (LONG)ERROR_INVALID_HANDLE);
  RegCloseKey(writable);
}

}  // namespace
