// The registry calls against a real hive in the sandbox prefix: missing, foreign or damaged hive files, a hive
// another process is writing, and one the user may not write (the Win32 rules: conformance/advapi32_test.cpp).
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

#include "support/hive_fixture.h"
#include "support/hive_lock.h"
#include "registry_store.h"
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
};

using Names = std::vector<std::string>;

// Beyond the conformance tests: the stand-in has no HKEY_CURRENT_USER, and a doubled separator is a bad path.
TEST_F(RegistryTest, NoCurrentUserAndNoEmptyComponent) {
  CreateHiveKey("Software\\Present");
  HKEY found = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\\\Present", 0, KEY_READ, &found), ERROR_BAD_PATHNAME);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &found), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, AMissingHiveIsNoKeyUntilAKeyIsCreated) {
  std::filesystem::remove_all(prefix());
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND) << "the root";
  EXPECT_FALSE(exists(prefix())) << "reading creates nothing";

  key = create("Software\\New");
  EXPECT_TRUE(exists(hive()));
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\new", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Forbidden hive files: each is refused with an error, and its bytes stay as they were.
TEST_F(RegistryTest, ForeignOrDamagedHiveIsRefusedAndLeftAlone) {
  // A real hive with enough values to span several pages, to be damaged below.
  for (int i = 0; i < 300; i++) SetHiveText("Software\\Big", "Value " + std::to_string(i), std::string(40, 'a' + i % 26));
  vq::CloseHive();  // which copies the log into the file
  std::string healthy = ReadBytes(hive());
  ASSERT_GT(healthy.size(), 8192u);
  std::string damaged = healthy;
  for (size_t i = 4096 + 100; i < 8192; i += 7) damaged[i] = (char)0xA5;
  // The last page holds some of Big's values, which a write elsewhere in the tree never reads.
  std::string damagedAside = healthy;
  for (size_t i = healthy.size() - 4096 + 100; i < healthy.size(); i += 7) damagedAside[i] = (char)0xA5;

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
               {"damaged pages a write does not touch", damagedAside},
               {"cut short", healthy.substr(0, 5000)},
               {"garbled header", "SQLite format 3" + std::string(1, '\0') + std::string(4080, '\x7f')}};
  for (const auto& c : cases) {
    // The file takes the hive's place while no program uses the hive, as Windows lets nothing write a loaded
    // hive: this process lets go of it first.
    vq::CloseHive();
    writeFile(hive(), c.bytes);
    HKEY opened = nullptr;
    LONG created = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                   &opened, nullptr);
    EXPECT_TRUE(created == ERROR_BADDB || created == ERROR_REGISTRY_CORRUPT) << c.what << ": " << created;
    LONG read = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Big", 0, KEY_READ, &opened);
    if (read == ERROR_SUCCESS) {
      // The damage may lie in pages a read does not touch; every further answer is still a clean one.
      RegCloseKey(opened);
      HiveValueNames("Software\\Big");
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
  SetHiveText("Software\\Shared", "v", "committed");
  HKEY key = create("Software\\Shared");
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
  EXPECT_EQ(HiveValueNames("Software\\Shared"), (Names{"v"}));
  lock.release();

  EXPECT_EQ(RegSetValueExA(key, "w", 0, REG_SZ, (const BYTE*)"x", 2), ERROR_SUCCESS) << "the hive is free again";
  EXPECT_EQ(HiveValueNames("Software\\Shared"), (Names{"v", "w"}));
  RegCloseKey(reader);
  RegCloseKey(key);
  EXPECT_TRUE(exists(hive() + "-wal"));
  EXPECT_TRUE(exists(hive() + "-shm"));
}

// Many writes while another connection stays open: the log is never copied into the hive file while any other
// connection is open (a copy running beside another process's write can lose that write in the SQLite that
// Debian 12 carries), however long the log grows; the last connection to close copies it and empties the log.
TEST_F(RegistryTest, TheLogIsCopiedIntoTheHiveOnlyByTheLastConnection) {
  SetHiveText("Software\\Log", "v", "first");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(hive().c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "SELECT count(*) FROM hkey", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string before = ReadBytes(hive());
  // Each write adds a few pages to the log: more than SQLite's 1,000-page mark in all.
  for (int i = 0; i < 500; i++) SetHiveText("Software\\Log", "v" + std::to_string(i), std::string(100, 'x'));
  EXPECT_EQ(ReadBytes(hive()), before) << "the hive file was written while another connection was open";
  EXPECT_GT(std::filesystem::file_size(hive() + "-wal"), 1000u * 4096u);
  sqlite3_close(other);
  vq::CloseHive();
  EXPECT_EQ(std::filesystem::file_size(hive() + "-wal"), 0u) << "the last connection emptied the log";
  EXPECT_NE(ReadBytes(hive()), before);
  EXPECT_EQ(HiveValueNames("Software\\Log").size(), 501u);
}

// RegEnumValueA asks for one index at a time, and the process answers from the key's list of values while nothing
// changed the hive: a deletion committed by another connection, or by this process, shows at the next index.
TEST_F(RegistryTest, EnumeratingSeesEveryCommittedChange) {
  for (const char* name : {"v0", "v1", "v2", "v3"}) SetHiveText("Software\\List", name, "x");
  HKEY key = create("Software\\List");
  auto nameAt = [key](DWORD index) {
    char name[16] = "";
    DWORD length = sizeof name;
    LONG status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    return status == ERROR_SUCCESS ? std::string(name) : "error " + std::to_string(status);
  };
  const struct {
    const char* what;
    std::function<void()> change;
    const char* atIndexOne;
  } cases[] = {{"v1 deleted by another connection",
                [this] {
                  sqlite3* other = nullptr;
                  sqlite3_open_v2(hive().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
                  EXPECT_EQ(sqlite3_exec(other, "DELETE FROM hvalue WHERE fold = CAST('V1' AS BLOB)", nullptr,
                                         nullptr, nullptr),
                            SQLITE_OK);
                  sqlite3_close(other);
                },
                "v2"},
               {"v2 deleted by this process", [key] { EXPECT_EQ(RegDeleteValueA(key, "v2"), ERROR_SUCCESS); }, "v3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(nameAt(0), "v0") << c.what;
    c.change();
    EXPECT_EQ(nameAt(1), c.atIndexOne) << c.what;
  }
  RegCloseKey(key);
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
  vq::CloseHive();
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
  SetHiveText("Software\\Quorvane\\Velmora\\Q", "File Identification", "VELMORA-Q DATA");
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
  // The hive file as it stands with no program using it (the last to let go copies its log into it).
  vq::CloseHive();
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
