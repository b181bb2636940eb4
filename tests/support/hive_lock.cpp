// Another process holding a write transaction open on the hive, as a second program writing the registry would.
#include "support/hive_lock.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: one byte on `orders` takes the hive and answers 'y' or 'n'; the end of `orders` lets it go.
[[noreturn]] void HoldHive(const std::string& hive, const std::string& change, int orders, int answers) {
  char byte;
  if (read(orders, &byte, 1) != 1) _exit(0);
  sqlite3* db = nullptr;
  bool held = sqlite3_open_v2(hive.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, change.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  byte = held ? 'y' : 'n';
  if (write(answers, &byte, 1) != 1) _exit(1);
  while (read(orders, &byte, 1) > 0) {
  }
  sqlite3_close(db);
  _exit(0);
}

}  // namespace

HiveWriteLock::HiveWriteLock(const std::string& hive, const std::string& change) {
  int orders[2];
  int answers[2];
  if (pipe(orders) != 0) return;
  if (pipe(answers) != 0) {
    close(orders[0]);
    close(orders[1]);
    return;
  }
  child_ = fork();
  if (child_ == 0) {
    close(orders[1]);
    close(answers[0]);
    HoldHive(hive, change, orders[0], answers[1]);
  }
  close(orders[0]);
  close(answers[1]);
  order_ = orders[1];
  answer_ = answers[0];
}

bool HiveWriteLock::take() {
  char byte = 't';
  return child_ > 0 && write(order_, &byte, 1) == 1 && read(answer_, &byte, 1) == 1 && byte == 'y';
}

void HiveWriteLock::release() {
  if (order_ >= 0) close(order_);
  if (answer_ >= 0) close(answer_);
  order_ = answer_ = -1;
  if (child_ > 0) waitpid(child_, nullptr, 0);
  child_ = -1;
}

HiveWriteLock::~HiveWriteLock() { release(); }
