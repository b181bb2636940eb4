// Benchmark tree generator: the same tree of data files, other files and folders from the same seed.
//
//   vqbench-gen --root DIR [--files N] [--seed S] [--fanout F] [--depth D] [--now EPOCH]
//
// Writes DIR/d/Data and DIR/d/archive (the example product key's registered folders D:\Data and
// D:\archive), each with the named sub-folders Work and Temp holding a folder tree of the given fan-out and
// depth, and a Keep folder outside them that no run may touch. The N files are spread evenly over the
// folders of the trees. A quarter of the deepest folders hold data files only (so that a run can empty and
// remove them); the others mix data files of the installed versions, data files of older versions, other
// files of the same sizes, and files too short to carry a header. Modification times are spread over the
// year before --now, access times between the modification time and --now. Names are unique over the whole
// tree, so that trashed files never clash. Prints one line: files, folders and bytes written, and the number
// of entries of the fullest folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "arguments.h"

namespace {

const char* const Identification = "VELMORA-Q DATA";
const char* const InstalledVersions[] = {"7.2.0", "7.1.4"};
const char* const OlderVersions[] = {"6.0.0", "7.0.3", "5.9.2"};
// Identifications that are not the product's: another case, a longer string, nothing.
const char* const ForeignIdentifications[] = {"velmora-q data", "VELMORA-Q DATA2", ""};
const char* const RegisteredFolders[] = {"Data", "archive"};
const char* const FolderNames[] = {"Work", "Temp"};
const int HeaderSize = 1524;
const int LargestSize = 4096;  // one block: the files cost what small real data files cost
const long Year = 365L * 24 * 3600;

// splitmix64: small, fast and the same everywhere.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  long below(long n) { return static_cast<long>(next() % static_cast<uint64_t>(n)); }
};

struct Options {
  std::string root;
  long files = 20000;
  uint64_t seed = 1;
  int fanout = 10;
  int depth = 2;
  long now = 0;
};

struct Totals {
  long files = 0;
  long folders = 0;
  long long bytes = 0;
  long largest = 0;  // entries of the fullest folder
};

[[noreturn]] void Fail(const std::string& what) {
  fprintf(stderr, "vqbench-gen: %s: %s\n", what.c_str(), strerror(errno));
  exit(1);
}

void MakeFolder(const std::string& path, Totals* totals) {
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Fail("mkdir " + path);
  totals->folders++;
}

// The bytes of a file: a header with the given identification and version, cut or padded to `size`.
void FillFile(std::vector<char>* bytes, const char* identification, const char* version, int size, Random* random) {
  bytes->assign(HeaderSize > size ? HeaderSize : size, '\0');
  for (int i = 0; i < 256; i += 8) {
    uint64_t noise = random->next();
    memcpy(bytes->data() + i, &noise, 8);
  }
  strcpy(bytes->data() + 256, identification);
  strcpy(bytes->data() + 768, version);
  bytes->resize(size);
}

void WriteFile(const std::string& folder, long number, const std::vector<char>& bytes, long modified, long accessed,
               Totals* totals) {
  char name[32];
  snprintf(name, sizeof name, "/f%07ld.vqd", number);
  const std::string path = folder + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + path);
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) Fail("write " + path);
  const timespec times[2] = {{accessed, 0}, {modified, 0}};
  if (futimens(fd, times) != 0) Fail("times " + path);
  if (close(fd) != 0) Fail("close " + path);
  totals->files++;
  totals->bytes += static_cast<long long>(bytes.size());
}

// One file of a folder: `pure` folders hold data files only.
void WriteOneFile(const std::string& folder, long number, bool pure, const Options& options, Random* random,
                  Totals* totals) {
  std::vector<char> bytes;
  const int size = HeaderSize + static_cast<int>(random->below(LargestSize - HeaderSize + 1));
  const long kind = pure ? random->below(65) : random->below(100);
  if (kind < 45) {
    FillFile(&bytes, Identification, InstalledVersions[random->below(2)], size, random);
  } else if (kind < 65) {
    FillFile(&bytes, Identification, OlderVersions[random->below(3)], size, random);
  } else if (kind < 80) {
    FillFile(&bytes, ForeignIdentifications[random->below(3)], InstalledVersions[0], size, random);
  } else {
    // Too short for a header, though what there is of it says data file.
    FillFile(&bytes, Identification, OlderVersions[0], static_cast<int>(random->below(HeaderSize)), random);
  }
  const long modified = options.now - random->below(Year);
  const long accessed = modified + random->below(options.now - modified + 1);
  WriteFile(folder, number, bytes, modified, accessed, totals);
}

// Counts the folders of one named folder's tree: the folder itself and `fanout` children per level.
long FoldersPerTree(const Options& options) {
  long count = 0, level = 1;
  for (int d = 0; d <= options.depth; d++) {
    count += level;
    level *= options.fanout;
  }
  return count;
}

// The files of the folders before `folderIndex` (folders are numbered in the order they are written; the
// first N mod T folders get one file more), which is the number of the folder's first file.
long FilesBefore(long folderIndex, const Options& options, long totalFolders) {
  return folderIndex * (options.files / totalFolders) + std::min(folderIndex, options.files % totalFolders);
}

// Writes one folder of a tree and its files, then its sub-folders. `folderIndex` counts folders over the
// whole drive, so that the files are spread evenly and numbered uniquely.
void WriteTree(const std::string& folder, int depth, const Options& options, long totalFolders, long* folderIndex,
               Random* random, Totals* totals) {
  MakeFolder(folder, totals);
  long next = FilesBefore(*folderIndex, options, totalFolders);
  const long share = FilesBefore(*folderIndex + 1, options, totalFolders) - next;
  (*folderIndex)++;
  const bool pure = depth == options.depth && random->below(4) == 0;
  const long entries = share + (depth == options.depth ? 0 : options.fanout);
  if (entries > totals->largest) totals->largest = entries;
  for (long i = 0; i < share; i++) WriteOneFile(folder, next++, pure, options, random, totals);
  if (depth == options.depth) return;
  for (int c = 0; c < options.fanout; c++) {
    char name[16];
    snprintf(name, sizeof name, "/s%02d", c);
    WriteTree(folder + name, depth + 1, options, totalFolders, folderIndex, random, totals);
  }
}

Options ParseOptions(int argc, char** argv) {
  bench::Arguments arguments(argc, argv,
                             "vqbench-gen --root DIR [--files N] [--seed S] [--fanout F] [--depth D] [--now EPOCH]");
  Options options;
  options.now = time(nullptr);
  while (arguments.Next()) {
    if (arguments.Is("--root")) options.root = arguments.Value();
    else if (arguments.Is("--files")) options.files = arguments.Number();
    else if (arguments.Is("--seed")) options.seed = strtoull(arguments.Value().c_str(), nullptr, 10);
    else if (arguments.Is("--fanout")) options.fanout = static_cast<int>(arguments.Number());
    else if (arguments.Is("--depth")) options.depth = static_cast<int>(arguments.Number());
    else if (arguments.Is("--now")) options.now = arguments.Number();
    else arguments.Fail();
  }
  if (options.root.empty() || options.files < 0 || options.fanout < 1 || options.depth < 0) arguments.Fail();
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  Totals totals;
  const std::string drive = options.root + "/d";
  for (size_t slash = options.root.find('/', 1); slash != std::string::npos; slash = options.root.find('/', slash + 1))
    mkdir(options.root.substr(0, slash).c_str(), 0755);  // the root's parents, as mkdir -p
  MakeFolder(options.root, &totals);
  MakeFolder(drive, &totals);
  const long perTree = FoldersPerTree(options);
  const long totalFolders = perTree * 4;
  // Each named folder's tree has its own random stream and its own range of folder and file numbers, so the
  // four are written at once by four processes and still come out the same every time.
  std::vector<std::pair<pid_t, int>> writers;
  int unit = 0;
  for (const char* registered : RegisteredFolders) {
    const std::string base = drive + "/" + registered;
    MakeFolder(base, &totals);
    for (const char* name : FolderNames) {
      int channel[2];
      if (pipe(channel) != 0) Fail("pipe");
      const pid_t child = fork();
      if (child < 0) Fail("fork");
      if (child == 0) {
        close(channel[0]);
        Random random{options.seed * 8 + static_cast<uint64_t>(unit)};
        Totals written;
        long folderIndex = unit * perTree;
        WriteTree(base + "/" + name, 0, options, totalFolders, &folderIndex, &random, &written);
        if (write(channel[1], &written, sizeof written) != static_cast<ssize_t>(sizeof written)) Fail("pipe");
        _exit(0);
      }
      close(channel[1]);
      writers.emplace_back(child, channel[0]);
      unit++;
    }
    // Data files outside the named folders: no run may touch them. Numbered after the trees' files.
    Random random{options.seed * 8 + static_cast<uint64_t>(unit + 4)};
    MakeFolder(base + "/Keep", &totals);
    for (int i = 0; i < 3; i++) WriteOneFile(base + "/Keep", options.files + unit / 2 * 3 + i, true, options, &random, &totals);
  }
  bool sound = true;
  for (auto [child, channel] : writers) {
    Totals written;
    int status = 0;
    sound = read(channel, &written, sizeof written) == static_cast<ssize_t>(sizeof written) && sound;
    sound = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && sound;
    close(channel);
    totals.files += written.files;
    totals.folders += written.folders;
    totals.bytes += written.bytes;
    totals.largest = std::max(totals.largest, written.largest);
  }
  if (!sound) return 1;
  printf("files=%ld folders=%ld bytes=%lld largest_folder=%ld\n", totals.files, totals.folders - 2, totals.bytes,
         totals.largest);
  return 0;
}
