// The registry calls against a real hive in the sandbox prefix: Win32 buffer and order rules, handles,
// access rights, missing, foreign or damaged hive files, and a hive another process is writing.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "support/hive_lock.h"
#include "support/sandbox.h"
#include "win32.h"

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RegistryTest : public SandboxTest {
 protected:
  std::string hive() const { return prefix() + "/hklm.hive"; }

  HKEY create(const char* path, REGSAM access = KEY_ALL_ACCESS) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, access, nullptr, &key, nullptr), ERROR_SUCCESS)
        << path;
    return key;
  }
  void set(HKEY key, const char* name, DWORD type, const std::string& data) {
    EXPECT_EQ(RegSetValueExA(key, name, 0, type, (const BYTE*)data.data(), (DWORD)data.size()), ERROR_SUCCESS)
        << name;
  }
  void setText(HKEY key, const char* name, const std::string& text) {
    set(key, name, REG_SZ, std::string(text.c_str(), text.size() + 1));
  }
  // The names of the key's values, or of its subkeys, in enumeration order.
  std::vector<std::string> enumerate(HKEY key, bool subKeys) {
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; i++) {
      DWORD length = sizeof name;
      LONG status = subKeys ? RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr)
                            : RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (status != ERROR_SUCCESS) return names;
      names.push_back(name);
    }
  }
  std::vector<std::string> valueNames(HKEY key) { return enumerate(key, false); }
  std::vector<std::string> subKeyNames(HKEY key) { return enumerate(key, true); }
};

using Names = std::vector<std::string>;

TEST_F(RegistryTest, NamesIgnoreCaseAndEnumerateInWin32Order) {
  HKEY key = create("Software\\Quorvane\\Order");
  // Subkeys sort by their names in upper case: "_" (0x5F) sorts after the letters, not before them.
  for (const char* name : {"beta", "A_b", "Alpha", "aab", "Gamma"})
    RegCloseKey(create((std::string("Software\\Quorvane\\Order\\") + name).c_str()));
  EXPECT_EQ(subKeyNames(key), (Names{"aab", "Alpha", "A_b", "beta", "Gamma"}));

  setText(key, "Zeta", "1");
  setText(key, "alpha", "2");
  setText(key, "Mid", "3");
  setText(key, "Last", "4");
  EXPECT_EQ(valueNames(key), (Names{"Zeta", "alpha", "Mid", "Last"})) << "creation order";

  // Rewriting a value under another spelling keeps its name and its place.
  set(key, "ZETA", REG_DWORD, std::string("\x07\0\0\0", 4));
  EXPECT_EQ(valueNames(key), (Names{"Zeta", "alpha", "Mid", "Last"})) << "after a rewrite";
  DWORD type = 0, number = 0, size = sizeof number;
  EXPECT_EQ(RegQueryValueExA(key, "zeta", nullptr, &type, (LPBYTE)&number, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_DWORD);
  EXPECT_EQ(number, 7u);

  // Deleting the value at index 1 moves the later ones down by one index.
  EXPECT_EQ(RegDeleteValueA(key, "ALPHA"), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(key), (Names{"Zeta", "Mid", "Last"})) << "after a deletion";
  EXPECT_EQ(RegDeleteValueA(key, "alpha"), ERROR_FILE_NOT_FOUND) << "deleted twice";

  // Keys open under any spelling, and the subkey keeps the spelling it was created with.
  HKEY same = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\quorvane\\ORDER\\", 0, KEY_READ, &same), ERROR_SUCCESS);
  EXPECT_EQ(valueNames(same), (Names{"Zeta", "Mid", "Last"}));
  DWORD disposition = 0;
  HKEY again = nullptr;
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\QUORVANE", 0, nullptr, 0, KEY_READ, nullptr, &again,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  EXPECT_EQ(subKeyNames(again), (Names{"Order"}));
  for (HKEY k : {key, same, again}) EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
}

TEST_F(RegistryTest, BuffersMustHoldTheTerminator) {
  HKEY key = create("Software\\Buffers");
  setText(key, "Path #1", "D:\\Data");  // 7 characters, 8 bytes with the terminator
  RegCloseKey(create("Software\\Buffers\\UKOVAPro"));

  struct Case {
    const char* what;
    DWORD room;
    LONG status;
    DWORD reported;
  };
  const Case dataCases[] = {{"exact size", 8, ERROR_SUCCESS, 8}, {"one short", 7, ERROR_MORE_DATA, 8},
                            {"empty buffer", 0, ERROR_MORE_DATA, 8}, {"larger", 260, ERROR_SUCCESS, 8}};
  for (const Case& c : dataCases) {
    char data[260], name[16];
    memset(data, 'x', sizeof data);
    DWORD size = c.room, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "path #1", nullptr, &type, (LPBYTE)data, &size), c.status) << c.what;
    EXPECT_EQ(size, c.reported) << c.what;
    if (c.status == ERROR_SUCCESS) {
      EXPECT_STREQ(data, "D:\\Data") << c.what;
    }
    DWORD nameLength = sizeof name;
    size = c.room;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &nameLength, nullptr, &type, (LPBYTE)data, &size), c.status) << c.what;
    EXPECT_EQ(size, c.reported) << "enumerated, " << c.what;
  }
  DWORD size = 0, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Path #1", nullptr, &type, nullptr, &size), ERROR_SUCCESS) << "size only";
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(type, (DWORD)REG_SZ);

  // Names: the length counts characters, the terminator included on input, excluded on output.
  const Case nameCases[] = {{"exact room", 8, ERROR_SUCCESS, 7}, {"one short", 7, ERROR_MORE_DATA, 7},
                            {"no room", 0, ERROR_MORE_DATA, 0}};
  for (const Case& c : nameCases) {
    char name[16];
    DWORD length = c.room;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), c.status) << "value " << c.what;
    if (c.status == ERROR_SUCCESS) {
      EXPECT_EQ(length, c.reported) << c.what;
      EXPECT_STREQ(name, "Path #1");
    }
    length = c.room + 1;  // "UKOVAPro" has 8 characters
    EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), c.status) << "key " << c.what;
    if (c.status == ERROR_SUCCESS) {
      EXPECT_STREQ(name, "UKOVAPro") << c.what;
    }
  }

  RegCloseKey(key);
}

TEST_F(RegistryTest, TypesAndBytesAreKeptAsGiven) {
  HKEY key = create("Software\\Types");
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
  for (const auto& c : cases) set(key, c.name, c.type, c.data);
  for (const auto& c : cases) {
    char buffer[16];
    DWORD type = 0, size = (DWORD)c.data.size();
    EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, (LPBYTE)buffer, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(std::string(buffer, size), c.data) << c.name;
  }
  // A string stored without its terminator reports its stored size and is terminated when there is room.
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  DWORD size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key, "unterminated", nullptr, nullptr, (LPBYTE)buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buffer, "abc");
  // A null value name is the default value.
  size = sizeof buffer;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, (LPBYTE)buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "%X%");

  DWORD subKeys = 9, maxSubKey = 9, values = 0, maxName = 0, maxData = 0;
  RegCloseKey(create("Software\\Types\\Twelve chars"));
  RegCloseKey(create("Software\\Types\\short"));
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                             &maxData, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSubKey, 12u);
  EXPECT_EQ(values, 7u);
  EXPECT_EQ(maxName, 12u);  // "unterminated"
  EXPECT_EQ(maxData, 4u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, AbsentKeysValuesAndTheEndOfEnumeration) {
  HKEY key = create("Software\\Present");
  setText(key, "one", "1");
  HKEY found = (HKEY)1;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Absent", 0, KEY_READ, &found), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\\\Present", 0, KEY_READ, &found), ERROR_BAD_PATHNAME);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "two", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  char name[32];
  DWORD length = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  length = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesAreCheckedAndKeepTheirRights) {
  HKEY writable = create("Software\\Handles\\Child");
  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Handles\\Child", 0, KEY_READ, &reader), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(reader, "x", 0, REG_SZ, (const BYTE*)"", 1), ERROR_ACCESS_DENIED) << "read-only handle";
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Handles"), ERROR_ACCESS_DENIED) << "key with subkeys";

  // A key deleted while open answers ERROR_KEY_DELETED on every use.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "software\\handles\\CHILD"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExA(writable, "x", 0, REG_SZ, (const BYTE*)"", 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCloseKey(reader), ERROR_SUCCESS);

  // A closed handle, or one never handed out, is invalid.
  EXPECT_EQ(RegQueryValueExA(reader, "x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reader), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey((HKEY)(uintptr_t)0x1234), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &reader), ERROR_INVALID_HANDLE);
  RegCloseKey(writable);
}

TEST_F(RegistryTest, AMissingHiveIsNoKeyUntilAKeyIsCreated) {
  std::filesystem::remove_all(prefix());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << "the root";
  EXPECT_FALSE(exists(prefix())) << "reading creates nothing";

  key = create("Software\\New");
  EXPECT_TRUE(exists(hive()));
  setText(key, "v", "1");
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\new", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Forbidden hive files: each is refused with an error, and its bytes stay as they were.
TEST_F(RegistryTest, ForeignOrDamagedHiveIsRefusedAndLeftAlone) {
  // A real hive with enough values to span several pages, to be damaged below.
  HKEY key = create("Software\\Big");
  for (int i = 0; i < 300; i++) setText(key, ("Value " + std::to_string(i)).c_str(), std::string(40, 'a' + i % 26));
  RegCloseKey(key);
  std::string healthy = ReadBytes(hive());
  ASSERT_GT(healthy.size(), 8192u);
  std::string damaged = healthy;
  for (size_t i = 4096 + 100; i < 8192; i += 7) damaged[i] = (char)0xA5;

  std::string foreign = root() + "/foreign.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"text file", "this is not a hive\n"},
               {"empty file", ""},
               {"foreign SQLite file", ReadBytes(foreign)},
               {"damaged pages", damaged},
               {"cut short", healthy.substr(0, 5000)},
               {"garbled header", "SQLite format 3" + std::string(1, '\0') + std::string(4080, '\x7f')}};
  for (const auto& c : cases) {
    writeFile(hive(), c.bytes);
    HKEY opened = nullptr;
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &opened, nullptr);
    EXPECT_TRUE(created == ERROR_BADDB || created == ERROR_REGISTRY_CORRUPT) << c.what << ": " << created;
    LONG read = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Big", 0, KEY_READ, &opened);
    if (read == ERROR_SUCCESS) {
      // The damage may lie in pages a read does not touch; every further answer is still a clean one.
      valueNames(opened);
      RegCloseKey(opened);
    } else {
      EXPECT_TRUE(read == ERROR_BADDB || read == ERROR_REGISTRY_CORRUPT) << c.what << ": " << read;
    }
    EXPECT_TRUE(ReadBytes(hive()) == c.bytes) << c.what << ": the file was changed";
    EXPECT_FALSE(exists(hive() + "-journal")) << c.what;
  }
}

// Another process holds a write transaction that has changed a value. Readers see the committed value without
// waiting; writes fail and change nothing; once the transaction is gone, writes go through again. The hive
// keeps its log files beside it.
TEST_F(RegistryTest, ReadersNeverWaitForAWriterAndWritesFailWhileItHoldsTheHive) {
  HKEY key = create("Software\\Shared");
  setText(key, "v", "committed");
  HiveWriteLock lock(hive(), "UPDATE hvalue SET data = CAST('changed' AS BLOB) WHERE fold = CAST('V' AS BLOB)");
  ASSERT_TRUE(lock.take());

  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Shared", 0, KEY_READ, &reader), ERROR_SUCCESS);
  char text[32] = "";
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, (LPBYTE)text, &size), ERROR_SUCCESS);
  EXPECT_STREQ(text, "committed");
  EXPECT_EQ(RegSetValueExA(key, "w", 0, REG_SZ, (const BYTE*)"x", 2), ERROR_BUSY) << "setting";
  EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_BUSY) << "deleting";
  EXPECT_EQ(valueNames(reader), (Names{"v"}));
  lock.release();

  EXPECT_EQ(RegSetValueExA(key, "w", 0, REG_SZ, (const BYTE*)"x", 2), ERROR_SUCCESS) << "the hive is free again";
  EXPECT_EQ(valueNames(reader), (Names{"v", "w"}));
  RegCloseKey(reader);
  RegCloseKey(key);
  EXPECT_TRUE(exists(hive() + "-wal"));
  EXPECT_TRUE(exists(hive() + "-shm"));
}

// A hive written before it kept a log takes one at its first write.
TEST_F(RegistryTest, AHiveWithoutALogTakesOneAtItsFirstWrite) {
  HKEY key = create("Software\\Old");
  RegCloseKey(key);
  auto journalMode = [this] {
    sqlite3* db = nullptr;
    std::string mode;
    sqlite3_open_v2(hive().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(
        db, "PRAGMA journal_mode",
        [](void* into, int, char** values, char**) {
          *static_cast<std::string*>(into) = values[0];
          return 0;
        },
        &mode, nullptr);
    sqlite3_close(db);
    return mode;
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(hive().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(journalMode(), "delete");

  key = create("Software\\Old\\New");
  RegCloseKey(key);
  EXPECT_EQ(journalMode(), "wal");
}

// Runs `check` in a child process as an unprivileged user (as root) and answers its exit code.
int AsUnprivilegedUser(const std::function<int()>& check) {
  pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

TEST_F(RegistryTest, WriteAccessIsDeniedWhereTheHiveIsNotWritable) {
  HKEY key = create("Software\\Quorvane\\Velmora\\Q");
  setText(key, "File Identification", "VELMORA-Q DATA");
  RegCloseKey(key);
  // The checks return 0 when all is as expected, else the number of the first that failed.
  auto checks = [] {
    HKEY handle = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Velmora\\Q", 0, KEY_READ, &handle)) return 1;
    char text[64];
    DWORD size = sizeof text;
    if (RegQueryValueExA(handle, "File Identification", nullptr, nullptr, (LPBYTE)text, &size)) return 2;
    RegCloseKey(handle);
    const REGSAM writing[] = {0x2001F, KEY_SET_VALUE, KEY_CREATE_SUB_KEY};
    for (REGSAM access : writing)
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Velmora\\Q", 0, access, &handle) !=
          ERROR_ACCESS_DENIED)
        return 3;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\New", 0, nullptr, 0, KEY_READ, nullptr, &handle, nullptr) !=
        ERROR_ACCESS_DENIED)
      return 4;
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorvane\\Velmora\\Q") != ERROR_ACCESS_DENIED) return 5;
    return 0;
  };
  std::string before = ReadBytes(hive());
  if (geteuid() == 0) {
    // Root writes through any permission bits: drop to nobody in a child, with the sandbox readable by all.
    for (const std::string& folder : {root(), prefix()}) chmod(folder.c_str(), 0755);
    chmod(hive().c_str(), 0644);
    EXPECT_EQ(AsUnprivilegedUser(checks), 0);
  } else {
    chmod(hive().c_str(), 0444);
    chmod(prefix().c_str(), 0555);
    EXPECT_EQ(checks(), 0);
    chmod(prefix().c_str(), 0755);
  }
  EXPECT_EQ(ReadBytes(hive()), before);
}

}  // namespace
