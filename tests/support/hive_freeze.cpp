// A layer under SQLite's own file layer that stops the process once it holds a chosen lock.
#include "support/hive_freeze.h"

#include <signal.h>
#include <sqlite3.h>

namespace {

// Puts a file layer of its own in front of SQLite's default one and raises SIGSTOP right after the
// chosen lock is granted. StopAtHiveMoment fills these globals and registers Layer; a file opened
// later goes through Open, which places the real file object behind a LayerFile, and SQLite's
// calls then reach it through Methods and Real. Files that are already open keep their old
// methods, so the call has to come before the connection is opened. The state is shared by the
// whole process, which can therefore watch one moment at a time.
sqlite3_vfs* Base = nullptr;
sqlite3_vfs Layer;
sqlite3_io_methods Methods;
HiveMoment Moment;

// The write-ahead log's lock that rebuilding its index takes exclusively (SQLite's WAL_RECOVER_LOCK).
constexpr int RecoverLock = 2;

// SQLite hands back a pointer to base, and Real casts it to the whole struct, so base has to stay
// the first member.
struct LayerFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<LayerFile*>(file)->real; }

int Lock(sqlite3_file* file, int level) {
  // The real lock is taken first, so other processes are already shut out when this one stops.
  // After SIGCONT the call returns its result as usual.
  int result = Real(file)->pMethods->xLock(Real(file), level);
  // A connection's only exclusive lock on the database file in log mode is the one its close takes.
  if (result == SQLITE_OK && level == SQLITE_LOCK_EXCLUSIVE && Moment == HiveMoment::ClosingLastConnection)
    raise(SIGSTOP);
  return result;
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags) {
  int result = Real(file)->pMethods->xShmLock(Real(file), offset, count, flags);
  // Releasing a lock passes the exclusive flag too, so both flags are needed to tell taking it
  // from letting it go.
  const bool exclusive = (flags & (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE)) == (SQLITE_SHM_LOCK | SQLITE_SHM_EXCLUSIVE);
  // The call covers slots offset to offset + count - 1: offset 1 with count 7 includes slot 2,
  // offset 0 with count 2 does not.
  if (result == SQLITE_OK && exclusive && offset <= RecoverLock && RecoverLock < offset + count &&
      Moment == HiveMoment::RebuildingLogIndex)
    raise(SIGSTOP);
  return result;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  auto* layered = reinterpret_cast<LayerFile*>(file);
  // The real file object lies directly after the LayerFile, in the space that szOsFile asks SQLite
  // to allocate.
  layered->real = reinterpret_cast<sqlite3_file*>(layered + 1);
  int result = Base->xOpen(Base, name, layered->real, flags, outFlags);
  // SQLite closes a file whose pMethods is set even when opening failed, so null is passed on when
  // the real layer left it null.
  layered->base.pMethods = layered->real->pMethods ? &Methods : nullptr;
  return result;
}

}  // namespace

void StopAtHiveMoment(HiveMoment moment) {
  Moment = moment;
  // Looked up before the registration below; a second call in the same process would find Layer
  // itself and make Base point back to it.
  Base = sqlite3_vfs_find(nullptr);
  Layer = *Base;
  Layer.zName = "stopping";
  Layer.szOsFile = static_cast<int>(sizeof(LayerFile)) + Base->szOsFile;
  Layer.xOpen = Open;
  // Everything but the two locks goes straight to SQLite's own layer.
  Methods = {};
  // Version 3 tells SQLite that the shared-memory and fetch methods are present; a log needs the
  // former.
  Methods.iVersion = 3;
  Methods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
  Methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
  Methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    return Real(f)->pMethods->xWrite(Real(f), b, n, o);
  };
  Methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); };
  Methods.xSync = [](sqlite3_file* f, int s) { return Real(f)->pMethods->xSync(Real(f), s); };
  Methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); };
  Methods.xLock = Lock;
  Methods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
  Methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
  Methods.xFileControl = [](sqlite3_file* f, int o, void* a) { return Real(f)->pMethods->xFileControl(Real(f), o, a); };
  Methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
  Methods.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
  Methods.xShmMap = [](sqlite3_file* f, int i, int s, int e, void volatile** p) {
    return Real(f)->pMethods->xShmMap(Real(f), i, s, e, p);
  };
  Methods.xShmLock = ShmLock;
  Methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
  Methods.xShmUnmap = [](sqlite3_file* f, int d) { return Real(f)->pMethods->xShmUnmap(Real(f), d); };
  Methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return Real(f)->pMethods->xFetch(Real(f), o, n, p); };
  Methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return Real(f)->pMethods->xUnfetch(Real(f), o, p); };
  // The 1 makes the layer the default, so connections that name no layer use it.
  sqlite3_vfs_register(&Layer, 1);
}
