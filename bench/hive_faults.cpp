// The product key under faults, for the figures of the hive's behaviour: two runs at once, kills at random
// moments, and another process holding the hive's write transaction. Not part of vqclean; no test asserts a time.
//
//   vqbench-hive pairs N     N pairs of two runs at once over 16 registered folders, every other one empty:
//                            how many pairs ended with "Path List Size" other than the number of path values
//   vqbench-hive kills N     N runs unregistering three empty folders, each killed after a random delay: how
//                            many left a count other than the number of path values, before and after the
//                            next start, and whether every next start loaded
//   vqbench-hive values N    start-up and a run with N path values in the key: the first 78 (or all N, when
//                            fewer) name empty folders, which the run unregisters; the others name a folder
//                            that holds a file. How long the start-up and the run took, and the run's time for
//                            each unregistration
//   vqbench-hive locked      start-up, and a run unregistering three empty folders (started before), while
//                            another process holds an exclusive write transaction on the hive: whether
//                            start-up loaded, how long it and the run took, and how many path values the run
//                            left (read while the hive is still held)
//
// Each works in a fresh folder under $TMPDIR (its own prefix and drive D:) and prints one line of figures.
// A start here is CheckInstallation and LoadConfiguration; a run is RemovePathValue for each loaded folder
// that is empty, which is all a run does with the hive.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "config/configuration.h"
#include "config/request.h"
#include "engine/walk.h"
#include "prefix.h"
#include "support/hive_lock.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

const char* const ProductKey = "Software\\Quorvane\\Velmora\\Q";
std::string Drive;

HKEY OpenKey() {
  HKEY key = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, ProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  return key;
}

void SetText(HKEY key, const std::string& name, const std::string& text) {
  RegSetValueExA(key, name.c_str(), 0, REG_SZ, (const BYTE*)text.c_str(), (DWORD)text.size() + 1);
}

// A fresh hive with the product key and `folders` registered folders on D:, those with an odd number holding a
// file when `everyOtherFull`.
void WriteKey(int folders, bool everyOtherFull) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((vq::HiveFile() + suffix).c_str());
  HKEY key = OpenKey();
  SetText(key, "File Identification", "VELMORA-Q DATA");
  SetText(key, "DFPDirName", "Work;Temp");
  for (int i = 1; i <= folders; i++) {
    std::string folder = Drive + "/F" + std::to_string(i);
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (everyOtherFull && i % 2 == 1) std::ofstream(folder + "/kept.txt") << "kept";
    SetText(key, "Path #" + std::to_string(i), "D:\\F" + std::to_string(i));
  }
  DWORD count = (DWORD)folders;
  RegSetValueExA(key, "Path List Size", 0, REG_DWORD, (const BYTE*)&count, sizeof count);
  RegCloseKey(key);
  HKEY edition = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(ProductKey) + "\\UKOVAPro").c_str(), 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &edition, nullptr);
  RegCloseKey(edition);
}

// "Path List Size" and the number of path values; -1 for a count that cannot be read.
void CountAndValues(long* count, long* values) {
  HKEY key = OpenKey();
  DWORD held = 0, size = sizeof held;
  *count = RegQueryValueExA(key, "Path List Size", nullptr, nullptr, (LPBYTE)&held, &size) == ERROR_SUCCESS ? held : -1;
  *values = 0;
  char name[256];
  for (DWORD index = 0;; index++) {
    DWORD length = sizeof name;
    if (RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (strncmp(name, "Path #", 6) == 0) (*values)++;
  }
  RegCloseKey(key);
}

bool Start() { return CheckInstallation() == 1 && LoadConfiguration(); }

void Run() {
  for (LONG i = 0; i < CurrentRequest.entryCount; i++)
    if (IsFolderEmpty(CurrentRequest.entries[i].path)) RemovePathValue(CurrentRequest.entries[i].path);
}

// A start and a run in a child, begun when `gate` is closed.
pid_t StartAndRun(const int gate[2]) {
  pid_t child = fork();
  if (child == 0) {
    close(gate[1]);
    char byte;
    while (read(gate[0], &byte, 1) > 0) {
    }
    bool loaded = Start();
    if (loaded) Run();
    _exit(loaded ? 0 : 1);
  }
  return child;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Pairs(int rounds) {
  int wrong = 0, worst = 0, failedStarts = 0;
  for (int round = 0; round < rounds; round++) {
    WriteKey(16, true);
    int gate[2];
    if (pipe(gate) != 0) return 1;
    pid_t first = StartAndRun(gate), second = StartAndRun(gate);
    close(gate[0]);
    close(gate[1]);
    for (pid_t child : {first, second}) {
      int status = 0;
      waitpid(child, &status, 0);
      failedStarts += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    long count, values;
    CountAndValues(&count, &values);
    wrong += count != values;
    worst = std::max(worst, (int)std::labs(count - values));
  }
  printf("pairs=%d wrong_count=%d largest_difference=%d failed_starts=%d\n", rounds, wrong, worst, failedStarts);
  return 0;
}

int Kills(int runs) {
  std::mt19937 random(12345);
  // How long a start and a run take here, to spread the kills over it.
  WriteKey(3, false);
  auto began = std::chrono::steady_clock::now();
  int gate[2];
  if (pipe(gate) != 0) return 1;
  pid_t timed = StartAndRun(gate);
  close(gate[0]);
  close(gate[1]);
  waitpid(timed, nullptr, 0);
  double span = SecondsSince(began);
  int killed = 0, wrongBefore = 0, wrongAfter = 0, failedStarts = 0;
  for (int run = 0; run < runs; run++) {
    WriteKey(3, false);
    if (pipe(gate) != 0) return 1;
    pid_t child = StartAndRun(gate);
    close(gate[0]);
    close(gate[1]);
    usleep((useconds_t)(std::uniform_real_distribution<double>(0, span)(random) * 1e6));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    killed += WIFSIGNALED(status);
    long count, values;
    CountAndValues(&count, &values);
    wrongBefore += count != values;
    CurrentRequest = {};
    failedStarts += !Start();
    ReleaseConfiguration();
    CountAndValues(&count, &values);
    wrongAfter += count != values;
  }
  printf("runs=%d killed=%d run_seconds=%.3f wrong_count_after_the_kill=%d wrong_count_after_the_next_start=%d "
         "failed_next_starts=%d\n",
         runs, killed, span, wrongBefore, wrongAfter, failedStarts);
  return 0;
}

int Values(int values) {
  const int empty = std::min(values, 78);
  WriteKey(empty, false);
  fs::create_directories(Drive + "/Keep");
  std::ofstream(Drive + "/Keep/kept.txt") << "kept";
  HKEY key = OpenKey();
  for (int i = empty + 1; i <= values; i++) SetText(key, "Path #" + std::to_string(i), "D:\\Keep");
  DWORD count = (DWORD)values;
  RegSetValueExA(key, "Path List Size", 0, REG_DWORD, (const BYTE*)&count, sizeof count);
  RegCloseKey(key);
  auto began = std::chrono::steady_clock::now();
  if (!Start()) return 1;
  double startSeconds = SecondsSince(began);
  began = std::chrono::steady_clock::now();
  Run();
  double runSeconds = SecondsSince(began);
  long left, held;
  CountAndValues(&held, &left);
  printf("path_values=%d unregistered=%ld start_seconds=%.3f run_seconds=%.3f seconds_per_unregistration=%.4f "
         "count=%ld\n",
         values, values - left, startSeconds, runSeconds, runSeconds / std::max(1L, values - left), held);
  return 0;
}

int Locked() {
  WriteKey(3, false);
  double startSeconds, runSeconds;
  bool loaded;
  {
    HiveWriteLock lock(vq::HiveFile(), "SELECT 1");
    if (!lock.take()) return 1;
    auto began = std::chrono::steady_clock::now();
    loaded = Start();
    startSeconds = SecondsSince(began);
    ReleaseConfiguration();
    CurrentRequest = {};
  }
  // The run: started with the hive free, held by the other process from then on.
  if (!Start()) return 1;
  HiveWriteLock lock(vq::HiveFile(), "SELECT 1");
  if (!lock.take()) return 1;
  auto began = std::chrono::steady_clock::now();
  Run();
  runSeconds = SecondsSince(began);
  long count, values;
  CountAndValues(&count, &values);
  lock.release();
  printf("start_loaded=%d start_seconds=%.3f run_seconds=%.3f path_values_left=%ld count=%ld\n", loaded,
         startSeconds, runSeconds, values, count);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: vqbench-hive pairs N | kills N | values N | locked\n");
    return 2;
  }
  std::string root = fs::temp_directory_path().string() + "/vqbench-hive-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  Drive = root + "/d";
  fs::create_directories(root + "/prefix/dosdevices");
  fs::create_directories(Drive);
  fs::create_directory_symlink(Drive, root + "/prefix/dosdevices/d:");
  setenv("VQ_PREFIX", (root + "/prefix").c_str(), 1);
  std::string mode = argv[1];
  int number = argc > 2 ? atoi(argv[2]) : 20;
  int status = mode == "pairs" ? Pairs(number) : mode == "kills"    ? Kills(number)
                                                   : mode == "values" ? Values(number)
                                                   : mode == "locked" ? Locked()
                                                                      : 2;
  fs::remove_all(root);
  return status;
}
