// The HKEY_LOCAL_MACHINE hive: a SQLite file in the prefix holding keys and values, read and written one
// transaction at a time so that several processes can share it and a crash never leaves it half-written.
#include "registry_store.h"

#include <fcntl.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <unordered_map>

#include "file_time.h"
#include "hive_system_calls.h"
#include "last_error.h"
#include "prefix.h"
#include "registry_path.h"
#include "registry_text.h"
#include "system_calls.h"

namespace vq {

namespace {

// The marks by which a hive file is told from any other SQLite file: application id "VQHV", schema 1.
constexpr int HiveApplicationId = 0x56514856;
constexpr int HiveSchemaVersion = 1;
// The hive keeps a write-ahead log beside it (hklm.hive-wal and hklm.hive-shm, kept after the last
// connection closes so that a user who may only read the hive can still open it). Readers then never wait
// for a writer: they see the last committed state. Only writers wait for each other, and for about a
// second at most, after which the write fails like any failed registry write.
constexpr int WriteWaitMs = 1000;

// Set when a write gave up on a busy hive, cleared when one gets it: until then, writes try the hive once and
// fail at once if it is still busy, so that a process waits about a second in all for a writer that does not
// let go (a run's remaining writes, and a Close waiting for the run), not a second a write.
std::atomic<bool> WriteGaveUp{false};

int WriteWait() { return WriteGaveUp ? 0 : WriteWaitMs; }

// Keys form a tree by parent; `fold` is the name as compared (FoldName), so that one index serves lookups
// ignoring case and the enumeration order. Values keep their creation order in their ids.
const char* const HiveSchema =
    "PRAGMA application_id = 1448167510;"
    "PRAGMA user_version = 1;"
    "CREATE TABLE hkey(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER, name BLOB NOT NULL,"
    " fold BLOB NOT NULL, written INTEGER NOT NULL);"
    "CREATE UNIQUE INDEX hkey_child ON hkey(parent, fold);"
    "CREATE TABLE hvalue(id INTEGER PRIMARY KEY AUTOINCREMENT, hkey INTEGER NOT NULL, name BLOB NOT NULL,"
    " fold BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL);"
    "CREATE UNIQUE INDEX hvalue_name ON hvalue(hkey, fold);"
    "CREATE INDEX hvalue_order ON hvalue(hkey, id);";
static_assert(HiveApplicationId == 1448167510);

// The current time as a FILETIME count, as keys keep their last write time.
int64_t Now() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(FileTimeValue(FileTimeFromUnix(now.tv_sec, static_cast<uint32_t>(now.tv_nsec))));
}

FILETIME ToFileTime(int64_t stamp) { return FileTimeFromValue(static_cast<uint64_t>(stamp)); }

// A statement prepared on the process's connection, used by one Statement at a time.
struct PreparedStatement {
  sqlite3_stmt* statement = nullptr;
  bool inUse = false;
};

// The process's connection to the hive, kept from the first registry call to the exit, so that a call costs
// one transaction and not the opening and closing of the file, with its statements kept prepared while it
// lasts. One session uses it at a time. It is closed before a fork, so that a child never inherits SQLite's
// record of locks it does not hold, and opened again when the hive file is another one than the one it was
// opened on.
struct KeptConnection {
  sqlite3* db = nullptr;
  std::string hive;
  dev_t device = 0;
  ino_t inode = 0;
  bool readOnly = false;
  std::unordered_map<std::string, PreparedStatement> prepared;
  // The hive's data version when this connection last found the file sound: it stays sound until another
  // connection commits (this one writes only through SQLite), which changes the version.
  int64_t checkedVersion = -1;
};
std::mutex ConnectionLock;
KeptConnection Kept;

// One prepared statement; binds arguments in order.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db && db == Kept.db) {
      PreparedStatement& prepared = Kept.prepared[sql];
      if (!prepared.inUse) {
        if (!prepared.statement)
          result_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared.statement, nullptr);
        statement_ = prepared.statement;
        kept_ = &prepared;
        kept_->inUse = true;
        return;
      }
    }
    result_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  ~Statement() {
    if (!kept_) {
      sqlite3_finalize(statement_);
      return;
    }
    if (statement_) {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    kept_->inUse = false;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int64_t number) {
    if (result_ == SQLITE_OK) result_ = sqlite3_bind_int64(statement_, ++bound_, number);
    return *this;
  }
  Statement& bind(std::string_view bytes) {
    // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
    static const char empty = 0;
    if (result_ == SQLITE_OK)
      result_ = sqlite3_bind_blob64(statement_, ++bound_, bytes.empty() ? &empty : bytes.data(), bytes.size(),
                                    SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or the error.
  int step() { return result_ == SQLITE_OK ? sqlite3_step(statement_) : result_; }
  int64_t number(int column) { return sqlite3_column_int64(statement_, column); }
  std::string bytes(int column) {
    const void* data = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  PreparedStatement* kept_ = nullptr;
  int result_ = SQLITE_OK;
  int bound_ = 0;
};

// Runs a statement that returns no rows.
int Run(Statement& statement) {
  int result = statement.step();
  return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

LONG ErrorFromSqlite(int result, sqlite3* db) {
  switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_NOTADB:
    case SQLITE_ERROR:  // a missing table: a file that is not a hive
    case SQLITE_SCHEMA:
    case SQLITE_CONSTRAINT: return ERROR_BADDB;
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH: return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return ERROR_BUSY;
    case SQLITE_FULL: return ERROR_DISK_FULL;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_TOOBIG: return ERROR_INVALID_PARAMETER;
    case SQLITE_CANTOPEN: {
      int error = db ? sqlite3_system_errno(db) : 0;
      return error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_CANTOPEN;
    }
    case SQLITE_IOERR: {
      int error = db ? sqlite3_system_errno(db) : 0;
      return error == ENOSPC || error == EACCES || error == EROFS ? ErrorFromErrno(error) : ERROR_CANTWRITE;
    }
    default: return ERROR_CANTREAD;
  }
}

// Creates each missing folder of a path.
LONG MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    std::string part = folder.substr(0, slash);
    if (!part.empty() && Sys.mkdirat(AT_FDCWD, part.c_str(), 0755) != 0 && errno != EEXIST)
      return ErrorFromErrno(errno);
    if (slash == std::string::npos) return ERROR_SUCCESS;
  }
}

// Writes an empty hive into a temporary file beside the hive and links it into place, so that no process
// ever sees a hive file without its marks and schema. If another process got there first, its hive stays.
LONG CreateHive(const std::string& folder, const std::string& hive) {
  std::string temporary = folder + "/.hive-XXXXXX";
  int descriptor = Sys.mkstemp(temporary.data());
  if (descriptor < 0) return ErrorFromErrno(errno);
  Sys.fchmod(descriptor, 0644);
  Sys.close(descriptor);
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (result == SQLITE_OK) {
    // The log mode is kept in the file, so the hive has it from its first use.
    std::string script = std::string("PRAGMA journal_mode = WAL;BEGIN;") + HiveSchema +
                         "INSERT INTO hkey(id, parent, name, fold, written) VALUES(1, NULL, x'', x''," +
                         std::to_string(Now()) + ");COMMIT;";
    result = sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr);
  }
  LONG error = ErrorFromSqlite(result, db);
  sqlite3_close(db);
  if (error == ERROR_SUCCESS && Sys.linkat(AT_FDCWD, temporary.c_str(), AT_FDCWD, hive.c_str(), 0) != 0 &&
      errno != EEXIST)
    error = ErrorFromErrno(errno);
  Sys.unlinkat(AT_FDCWD, temporary.c_str(), 0);
  return error;
}

// True when two looks at one file found the same size and change time: nothing was written between them.
bool Unchanged(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The whole of a file, read while it stayed as it was (same size and change time before and after): false when
// it changed meanwhile or cannot be read. A missing file reads as empty.
bool ReadSteadyFile(const std::string& path, std::string* bytes) {
  bytes->clear();
  const int fd = Sys.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return errno == ENOENT;
  struct stat before, after;
  bool whole = Sys.fstat(fd, &before) == 0;
  if (whole) {
    bytes->resize(static_cast<size_t>(before.st_size));
    whole = Sys.pread(fd, bytes->data(), bytes->size(), 0) == before.st_size && Sys.fstat(fd, &after) == 0 &&
            Unchanged(before, after);
  }
  Sys.close(fd);
  return whole;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  const int fd = Sys.open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = Sys.write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return Sys.close(fd) == 0 && written;
}

}  // namespace

// A copy of the hive file and its log in a private folder, opened by a connection of its own that keeps the
// log's index in memory: what a reader uses while another process, stopped perhaps, has the hive shut
// (rebuilding the log's index, or copying the log into the hive file at its close). The file and its log hold
// every committed write whatever point of either the other process stopped at. Fails unless the log and then
// the file were each read whole while they stayed as they were, and the log had not changed by then.
struct HiveSnapshot {
  sqlite3* db = nullptr;
  std::string folder_;
  bool take(const std::string& hive);
  ~HiveSnapshot();
};

bool HiveSnapshot::take(const std::string& hive) {
  std::string log, file, logAgain;
  if (!ReadSteadyFile(hive + "-wal", &log) || !ReadSteadyFile(hive, &file) || file.size() < 100 ||
      !ReadSteadyFile(hive + "-wal", &logAgain) || log != logAgain)
    return false;
  const char* temporary = getenv("TMPDIR");
  folder_ = std::string(temporary && *temporary ? temporary : "/tmp") + "/vq-hive-XXXXXX";
  if (!Sys.mkdtemp(folder_.data())) {
    folder_.clear();
    return false;
  }
  const std::string copy = folder_ + "/hklm.hive";
  if (!WriteWholeFile(copy, file) || (!log.empty() && !WriteWholeFile(copy + "-wal", log))) return false;
  if (sqlite3_open_v2(copy.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
  // Set before the log is first read, exclusive locking keeps the log's index in this process's memory.
  return sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
}

HiveSnapshot::~HiveSnapshot() {
  sqlite3_close(db);
  if (folder_.empty()) return;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    Sys.unlinkat(AT_FDCWD, (folder_ + "/hklm.hive" + suffix).c_str(), 0);
  Sys.unlinkat(AT_FDCWD, folder_.c_str(), AT_REMOVEDIR);
}

namespace {

LONG CheckHiveFile(const std::string& hive, struct stat* status) {
  if (Sys.fstatat(AT_FDCWD, hive.c_str(), status, 0) != 0)
    return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
  return S_ISREG(status->st_mode) ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG CheckHiveWritable(const std::string& hive, struct stat* status) {
  if (LONG error = CheckHiveFile(hive, status)) return error;
  bool writable = Sys.faccessat(AT_FDCWD, hive.c_str(), W_OK, AT_EACCESS) == 0 &&
                  Sys.faccessat(AT_FDCWD, PrefixFolder().c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  return writable ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

void CloseKept() {
  for (auto& [sql, prepared] : Kept.prepared) sqlite3_finalize(prepared.statement);
  sqlite3_close(Kept.db);
  Kept = {};
}

LONG OpenKept(const std::string& hive, const struct stat& file) {
  static std::once_flag registered;
  std::call_once(registered, [] {
    pthread_atfork([] { ConnectionLock.lock(), CloseKept(); }, [] { ConnectionLock.unlock(); },
                   [] { ConnectionLock.unlock(); });
    atexit(CloseHive);
  });
  // Read-write even for reading, so that a killed writer's leftovers are cleaned up; SQLite falls back to
  // read-only where the user may not write.
  sqlite3* db = nullptr;
  int result = sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (result != SQLITE_OK) {
    LONG error = ErrorFromSqlite(result, db);
    sqlite3_close(db);
    return error;
  }
  // The log stays beside the hive, emptied when the last connection closes, so that it never carries pages
  // into a file that has since been put in the hive's place. That is the only time the log is copied into the
  // hive file: with no other connection open, never at a commit that finds the log long (SQLite's default).
  // SQLite before 3.51.3 can lose a committed write when a copy runs while another process writes (its
  // "WAL-reset" fault), and Debian 12 carries 3.40.
  int persist = 1;
  sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  sqlite3_exec(db, "PRAGMA journal_size_limit = 0", nullptr, nullptr, nullptr);
  sqlite3_wal_autocheckpoint(db, 0);
  Kept = {db, hive, file.st_dev, file.st_ino, sqlite3_db_readonly(db, "main") == 1, {}};
  return ERROR_SUCCESS;
}

}  // namespace

void CloseHive() {
  std::unique_lock<std::mutex> hold(ConnectionLock, std::try_to_lock);
  if (hold.owns_lock()) CloseKept();
}

LONG CheckHiveWritable() {
  struct stat status;
  return CheckHiveWritable(HiveFile(), &status);
}

HiveSession::HiveSession() = default;

HiveSession::~HiveSession() {
  if (inTransaction_) execute("ROLLBACK");
}

LONG HiveSession::fail(int sqliteResult) { return ErrorFromSqlite(sqliteResult, db_); }

LONG HiveSession::checkMarks() {
  Statement marks(db_, "SELECT application_id, user_version FROM pragma_application_id, pragma_user_version");
  int result = marks.step();
  if (result != SQLITE_ROW) return fail(result);
  return marks.number(0) == HiveApplicationId && marks.number(1) == HiveSchemaVersion ? ERROR_SUCCESS : ERROR_BADDB;
}

LONG HiveSession::open(HiveAccess access) {
  RouteHiveCalls();
  hold_ = std::unique_lock<std::mutex>(ConnectionLock);
  std::string folder = PrefixFolder();
  std::string hive = HiveFile();
  struct stat file;
  const LONG found = CheckHiveFile(hive, &file);
  // The connection is let go before anything else when the hive is another file than the one it was opened on
  // (another prefix, or the file removed or put in its place).
  if (Kept.db && (found != ERROR_SUCCESS || Kept.hive != hive || Kept.device != file.st_dev ||
                  Kept.inode != file.st_ino || (access != HiveAccess::Read && Kept.readOnly)))
    CloseKept();
  if (access == HiveAccess::Create && found == ERROR_FILE_NOT_FOUND) {
    if (LONG error = MakeFolders(folder)) return error;
    if (LONG error = CreateHive(folder, hive)) return error;
  }
  if (LONG error = access == HiveAccess::Read ? CheckHiveFile(hive, &file) : CheckHiveWritable(hive, &file))
    return error;
  if (!Kept.db)
    if (LONG error = OpenKept(hive, file)) return error;
  db_ = Kept.db;
  LONG error = begin(access, access == HiveAccess::Read ? 0 : WriteWait());
  if (error == ERROR_BUSY && access == HiveAccess::Read) {
    // Readers are shut out only while a process opening the hive's first connection rebuilds the log's index,
    // or while the last one to close copies the log into the hive file; one stopped there never ends it. A copy
    // of the hive file and its log serves, taken while neither changes; else the reader waits a while.
    CloseKept();
    snapshot_ = std::make_unique<HiveSnapshot>();
    if (snapshot_->take(hive)) {
      db_ = snapshot_->db;
      return begin(access, 0);
    }
    snapshot_.reset();
    if ((error = OpenKept(hive, file))) return error;
    db_ = Kept.db;
    error = begin(access, WriteWaitMs);
  }
  // A hive that failed for anything but another process's lock is opened afresh by the next call.
  if (error != ERROR_SUCCESS && error != ERROR_BUSY) CloseKept();
  return error;
}

LONG HiveSession::begin(HiveAccess access, int waitMs) {
  sqlite3_busy_timeout(db_, waitMs);
  LONG error = ERROR_SUCCESS;
  if (access == HiveAccess::Read) {
    // One read transaction for the marks and what the call reads.
    int result = execute("BEGIN");
    if (result != SQLITE_OK) return fail(result);
    inTransaction_ = true;
    error = checkMarks();
    // The rest of the call's reads may wait as long as any reader would.
    sqlite3_busy_timeout(db_, WriteWaitMs);
  } else if ((error = checkMarks()) == ERROR_SUCCESS) {
    // The marks are checked before anything is written, the log mode included. A hive made before the log was
    // kept changes over at a write that finds no other process using it.
    execute("PRAGMA journal_mode = WAL");
    int result = execute("BEGIN IMMEDIATE");
    WriteGaveUp = (result & 0xff) == SQLITE_BUSY;
    if (result != SQLITE_OK) return fail(result);
    inTransaction_ = true;
    // Writing into a damaged file could spread the damage: check it first (cheap for a hive's size).
    Statement version(db_, "PRAGMA data_version");
    if ((result = version.step()) != SQLITE_ROW) {
      error = fail(result);
    } else if (version.number(0) != Kept.checkedVersion) {
      Statement check(db_, "PRAGMA quick_check");
      result = check.step();
      if (result != SQLITE_ROW)
        error = fail(result);
      else if (check.bytes(0) != "ok")
        error = ERROR_REGISTRY_CORRUPT;
      else
        Kept.checkedVersion = version.number(0);
    }
  }
  if (error != ERROR_SUCCESS && inTransaction_) {
    execute("ROLLBACK");
    inTransaction_ = false;
  }
  return error;
}

int HiveSession::execute(const char* sql) {
  Statement statement(db_, sql);
  return Run(statement);
}

LONG HiveSession::commit() {
  int result = execute("COMMIT");
  if (result != SQLITE_OK) return fail(result);
  inTransaction_ = false;
  return ERROR_SUCCESS;
}

LONG HiveSession::touch(int64_t key) {
  Statement update(db_, "UPDATE hkey SET written = ? WHERE id = ?");
  return fail(Run(update.bind(Now()).bind(key)));
}

LONG HiveSession::keyExists(int64_t key) {
  Statement find(db_, "SELECT 1 FROM hkey WHERE id = ?");
  int result = find.bind(key).step();
  if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
  return result == SQLITE_ROW ? ERROR_SUCCESS : fail(result);
}

LONG HiveSession::findPath(int64_t from, const std::vector<std::string>& names, int64_t* key,
                           std::vector<std::string>* spelled) {
  *key = from;
  if (spelled) spelled->clear();
  for (const std::string& name : names) {
    Statement find(db_, "SELECT id, name FROM hkey WHERE parent = ? AND fold = ?");
    int result = find.bind(*key).bind(FoldName(name)).step();
    if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (result != SQLITE_ROW) return fail(result);
    *key = find.number(0);
    if (spelled) spelled->push_back(find.bytes(1));
  }
  return ERROR_SUCCESS;
}

LONG HiveSession::createPath(int64_t from, const std::vector<std::string>& names, int64_t* key, bool* created) {
  *key = from;
  *created = false;
  for (const std::string& name : names) {
    int64_t parent = *key;
    LONG error = findPath(parent, {name}, key);
    *created = error == ERROR_FILE_NOT_FOUND;
    if (*created) {
      int64_t now = Now();
      Statement insert(db_, "INSERT INTO hkey(parent, name, fold, written) VALUES(?, ?, ?, ?)");
      if (int result = Run(insert.bind(parent).bind(name).bind(FoldName(name)).bind(now))) return fail(result);
      *key = sqlite3_last_insert_rowid(db_);
      error = touch(parent);
    }
    if (error) return error;
  }
  return ERROR_SUCCESS;
}

LONG HiveSession::subKeys(int64_t parent, std::vector<HiveKey>* keys, DWORD first, int64_t count) {
  keys->clear();
  Statement list(db_, "SELECT id, name, written FROM hkey WHERE parent = ? ORDER BY fold LIMIT ? OFFSET ?");
  list.bind(parent).bind(count).bind(static_cast<int64_t>(first));
  int result;
  while ((result = list.step()) == SQLITE_ROW)
    keys->push_back(HiveKey{list.number(0), list.bytes(1), ToFileTime(list.number(2))});
  return result == SQLITE_DONE ? ERROR_SUCCESS : fail(result);
}

LONG HiveSession::subKeyAt(int64_t parent, DWORD index, HiveKey* key) {
  std::vector<HiveKey> keys;
  if (LONG error = subKeys(parent, &keys, index, 1)) return error;
  if (keys.empty()) return ERROR_NO_MORE_ITEMS;
  *key = std::move(keys[0]);
  return ERROR_SUCCESS;
}

LONG HiveSession::keyInfo(int64_t key, bool longestData, HiveKeyInfo* info) {
  // Counts and name lengths come from the name indexes alone (a folded name is as long as the name); the
  // longest data means reading every value, so it is read only when asked for.
  Statement query(db_,
                  "SELECT (SELECT count(*) FROM hkey WHERE parent = ?1),"
                  " (SELECT ifnull(max(length(fold)), 0) FROM hkey WHERE parent = ?1),"
                  " count(*), ifnull(max(length(fold)), 0),"
                  " (SELECT written FROM hkey WHERE id = ?1)"
                  " FROM hvalue INDEXED BY hvalue_name WHERE hkey = ?1");
  int result = query.bind(key).step();
  if (result != SQLITE_ROW) return fail(result);
  info->subKeys = static_cast<DWORD>(query.number(0));
  info->maxSubKeyLength = static_cast<DWORD>(query.number(1));
  info->values = static_cast<DWORD>(query.number(2));
  info->maxValueNameLength = static_cast<DWORD>(query.number(3));
  info->written = ToFileTime(query.number(4));
  info->maxValueLength = 0;
  if (!longestData) return ERROR_SUCCESS;
  // As Windows, which keeps text in UTF-16, the longest data is counted as stored there.
  Statement data(db_, "SELECT type, data FROM hvalue WHERE hkey = ?");
  data.bind(key);
  while ((result = data.step()) == SQLITE_ROW) {
    std::string bytes = data.bytes(1);
    size_t size = IsStringType(static_cast<DWORD>(data.number(0))) ? Utf16Bytes(bytes).size() : bytes.size();
    info->maxValueLength = std::max(info->maxValueLength, static_cast<DWORD>(size));
  }
  return result == SQLITE_DONE ? ERROR_SUCCESS : fail(result);
}

LONG HiveSession::deleteKey(int64_t key) {
  HiveKey child;
  LONG error = subKeyAt(key, 0, &child);
  if (error == ERROR_SUCCESS) return ERROR_ACCESS_DENIED;
  if (error != ERROR_NO_MORE_ITEMS) return error;
  return deleteTree(key);
}

LONG HiveSession::deleteTree(int64_t key) {
  if (key == HiveRootKey) return ERROR_ACCESS_DENIED;
  Statement parent(db_, "SELECT parent FROM hkey WHERE id = ?");
  int result = parent.bind(key).step();
  if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
  if (result != SQLITE_ROW) return fail(result);
  const char* const tree = "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL"
                           " SELECT hkey.id FROM hkey JOIN tree ON hkey.parent = tree.id) ";
  Statement values(db_, (std::string(tree) + "DELETE FROM hvalue WHERE hkey IN tree").c_str());
  if ((result = Run(values.bind(key)))) return fail(result);
  Statement keys(db_, (std::string(tree) + "DELETE FROM hkey WHERE id IN tree").c_str());
  if ((result = Run(keys.bind(key)))) return fail(result);
  return touch(parent.number(0));
}

LONG HiveSession::findValue(int64_t key, std::string_view name, HiveValue* value) {
  Statement find(db_, "SELECT name, type, data FROM hvalue WHERE hkey = ? AND fold = ?");
  int result = find.bind(key).bind(FoldName(name)).step();
  if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
  if (result != SQLITE_ROW) return fail(result);
  *value = HiveValue{find.bytes(0), static_cast<DWORD>(find.number(1)), find.bytes(2)};
  return ERROR_SUCCESS;
}

LONG HiveSession::values(int64_t key, std::vector<HiveValue>* values, DWORD first, int64_t count) {
  values->clear();
  Statement list(db_, "SELECT name, type, data FROM hvalue WHERE hkey = ? ORDER BY id LIMIT ? OFFSET ?");
  list.bind(key).bind(count).bind(static_cast<int64_t>(first));
  int result;
  while ((result = list.step()) == SQLITE_ROW)
    values->push_back(HiveValue{list.bytes(0), static_cast<DWORD>(list.number(1)), list.bytes(2)});
  return result == SQLITE_DONE ? ERROR_SUCCESS : fail(result);
}

LONG HiveSession::valueAt(int64_t key, DWORD index, HiveValue* value) {
  std::vector<HiveValue> values;
  if (LONG error = this->values(key, &values, index, 1)) return error;
  if (values.empty()) return ERROR_NO_MORE_ITEMS;
  *value = std::move(values[0]);
  return ERROR_SUCCESS;
}

LONG HiveSession::setValue(int64_t key, std::string_view name, DWORD type, std::string_view data) {
  std::string fold = FoldName(name);
  Statement update(db_, "UPDATE hvalue SET type = ?, data = ? WHERE hkey = ? AND fold = ?");
  if (int result = Run(update.bind(type).bind(data).bind(key).bind(fold))) return fail(result);
  if (sqlite3_changes(db_) == 0) {
    Statement insert(db_, "INSERT INTO hvalue(hkey, name, fold, type, data) VALUES(?, ?, ?, ?, ?)");
    if (int result = Run(insert.bind(key).bind(name).bind(fold).bind(type).bind(data))) return fail(result);
  }
  return touch(key);
}

LONG HiveSession::deleteValue(int64_t key, std::string_view name) {
  Statement erase(db_, "DELETE FROM hvalue WHERE hkey = ? AND fold = ?");
  if (int result = Run(erase.bind(key).bind(FoldName(name)))) return fail(result);
  if (sqlite3_changes(db_) == 0) return ERROR_FILE_NOT_FOUND;
  return touch(key);
}

}  // namespace vq
