// The HKEY_LOCAL_MACHINE hive: a SQLite file in the prefix holding keys and values, read and written one
// transaction at a time so that several processes can share it and a crash never leaves it half-written.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win_registry.h"

struct sqlite3;

namespace vq {

// The hive's root key, HKEY_LOCAL_MACHINE itself.
constexpr int64_t HiveRootKey = 1;

struct HiveKey {
  int64_t id = 0;
  std::string name;
  FILETIME written{};
};

struct HiveValue {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// What RegQueryInfoKeyA reports; lengths in bytes without a terminator.
struct HiveKeyInfo {
  DWORD subKeys = 0;
  DWORD maxSubKeyLength = 0;
  DWORD values = 0;
  DWORD maxValueNameLength = 0;
  DWORD maxValueLength = 0;
  FILETIME written{};
};

enum class HiveAccess {
  Read,    // a missing prefix or hive file is ERROR_FILE_NOT_FOUND
  Write,   // as Read; a hive the user may not write is ERROR_ACCESS_DENIED, a damaged one is never touched
  Create,  // as Write, first creating the prefix folder and an empty hive where they are missing
};

// Closes this process's connection to the hive, as at exit (the last connection to close empties the log).
void CloseHive();

// ERROR_SUCCESS when the hive file exists and the user may write it and its folder (SQLite writes its
// journal beside it); otherwise ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED.
LONG CheckHiveWritable();

struct HiveSnapshot;

// One transaction on the process's connection to the hive file (one session at a time in a process: a second
// waits for the first to end, so a thread never opens two). Nothing is kept unless commit() succeeds:
// the destructor rolls back. Every call answers a Win32 error number. Reading does not wait for another
// process's write, nor for a process stopped while it opens or closes the hive (it then reads a copy of the
// hive file and its log); opening for writing waits about a second at most for another writer
// and then fails with ERROR_BUSY. The file must carry the hive's marks (SQLite application id and schema
// version); a foreign SQLite file or any other file is ERROR_BADDB, a damaged one ERROR_REGISTRY_CORRUPT, and
// neither is ever written to.
class HiveSession {
 public:
  HiveSession();
  ~HiveSession();
  HiveSession(const HiveSession&) = delete;
  HiveSession& operator=(const HiveSession&) = delete;

  LONG open(HiveAccess access);
  LONG commit();

  // ERROR_SUCCESS when the key still exists, ERROR_KEY_DELETED otherwise.
  LONG keyExists(int64_t key);
  // Follows subkey names from `from`; ERROR_FILE_NOT_FOUND when one is missing. `spelled`, when given,
  // receives the names as the hive spells them.
  LONG findPath(int64_t from, const std::vector<std::string>& names, int64_t* key,
                std::vector<std::string>* spelled = nullptr);
  // Follows subkey names from `from`, creating the missing keys; `created` tells whether the last was new.
  LONG createPath(int64_t from, const std::vector<std::string>& names, int64_t* key, bool* created);
  // Subkeys in name order ignoring case, from index `first`, at most `count` (all when negative);
  // subKeyAt answers ERROR_NO_MORE_ITEMS past the last one.
  LONG subKeys(int64_t parent, std::vector<HiveKey>* keys, DWORD first = 0, int64_t count = -1);
  LONG subKeyAt(int64_t parent, DWORD index, HiveKey* key);
  // The longest value's data only when `longestData`, which costs a read of every value (else 0).
  LONG keyInfo(int64_t key, bool longestData, HiveKeyInfo* info);
  // Removes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, as Win32 does).
  LONG deleteKey(int64_t key);
  // Removes a key with everything below it.
  LONG deleteTree(int64_t key);

  // Values in creation order, from index `first`, at most `count` (all when negative); a deletion moves
  // the later ones down by one index. valueAt answers ERROR_NO_MORE_ITEMS past the last one.
  LONG values(int64_t key, std::vector<HiveValue>* values, DWORD first = 0, int64_t count = -1);
  LONG valueAt(int64_t key, DWORD index, HiveValue* value);
  LONG findValue(int64_t key, std::string_view name, HiveValue* value);
  // Sets a value; an existing one (name compared ignoring case) keeps its name and its place in the order.
  LONG setValue(int64_t key, std::string_view name, DWORD type, std::string_view data);
  LONG deleteValue(int64_t key, std::string_view name);

 private:
  // Begins the transaction, waiting at most `waitMs` for a lock another process holds.
  LONG begin(HiveAccess access, int waitMs);
  // Runs SQL that returns no rows; SQLite's result.
  int execute(const char* sql);
  LONG fail(int sqliteResult);
  LONG checkMarks();
  LONG touch(int64_t key);

  // The process's connection is used by one session at a time.
  std::unique_lock<std::mutex> hold_;
  // The process's connection, or the connection to a copy of the hive of this session's own (snapshot_).
  sqlite3* db_ = nullptr;
  std::unique_ptr<HiveSnapshot> snapshot_;
  bool inTransaction_ = false;
};

}  // namespace vq
