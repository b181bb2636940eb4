// SQLite's file layer under the hive makes its system calls through the stand-in's table (system_calls.h), so that an
// entry a test replaces reaches the hive's opens, reads, writes and locks too.
#pragma once

namespace vq {

// Puts the table's calls in the place of those of SQLite's file layer, once for the process, before the hive is
// first opened.
void RouteHiveCalls();

}  // namespace vq
