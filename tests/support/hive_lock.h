// Another process holding a write transaction open on the hive, as a second program writing the registry would.
#pragma once

#include <sys/types.h>

#include <string>

class HiveWriteLock {
 public:
  // Starts a child process that waits to be told to take the hive. It is started before the test opens the
  // hive itself, so that it shares no connection state with the test's process.
  HiveWriteLock(const std::string& hive, const std::string& change);
  ~HiveWriteLock();
  HiveWriteLock(const HiveWriteLock&) = delete;
  HiveWriteLock& operator=(const HiveWriteLock&) = delete;

  // The child opens the hive, begins an exclusive write transaction (which, without a log beside the hive,
  // shuts readers out too) and runs `change` (SQL) inside it, and keeps it open. True once it holds the hive.
  bool take();
  // The child closes the hive without committing and ends.
  void release();

 private:
  pid_t child_ = -1;
  int order_ = -1;   // the write end of the pipe the child waits on
  int answer_ = -1;  // the read end of the pipe the child answers on
};
