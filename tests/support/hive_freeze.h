// Stopping a process at the moments of its use of the hive that only SQLite's file layer sees: SQLite's locks go
// through the stand-in's table of system calls, and its fcntl, replaced in a child, stops the child (SIGSTOP) once it
// holds the lock of that moment.
#pragma once

enum class HiveMoment {
  RebuildingLogIndex,  // the first connection rebuilds the log's index, other connections shut out
  ClosingLastConnection,  // SQLite's close of the last connection empties the log, other connections shut out
};

// In this process: from now on, the process stops at `moment`.
void StopAtHiveMoment(HiveMoment moment);
