// The floor: the cleaning job done with the fewest Linux system calls, as the yardstick for the real run.
//
//   vqbench-floor [--mode all|previous|notmodified] [--months N] [--reference EPOCH] [--trash DIR]
//                 [--atime] [--stat-every-entry] [--inode-order] [--dry] [--list FILE] [--threads N]
//                 --names Work,Temp REGISTERED...
//
// For every registered folder and every name it walks REGISTERED/NAME: each folder is read whole with
// openat + getdents64, each regular file's header read with openat, one 1524-byte read and close, and a
// selected file removed with unlinkat (or, with --trash, moved into the freedesktop.org Trash DIR with
// renameat2 after its .trashinfo was written with O_EXCL). A sub-folder is removed with rmdir after its walk
// when it is empty, and so is REGISTERED/NAME; the registered folder itself stays. Names with a leading dot
// are passed over, as the real listing drops them. Headers are read with O_NOATIME (the job must not change
// access times) unless --atime. --dry decides without removing anything (a warm-up pass); --list FILE also
// writes the path of every file it would remove, one a line.
//
// An entry's type comes with its name (getdents64's d_type); it is looked at with fstatat only where the
// listing does not tell the type (DT_UNKNOWN) or the rule needs its modification time (a regular file under
// notmodified). No rule needs a size: a file too short for a header shows in the header's read. With
// --stat-every-entry every entry is looked at with fstatat, as a Win32 search must do (each entry it returns
// carries times and size): the floor the Win32 shape of the job cannot go below.
//
// A folder's entries are visited in the order getdents64 gives them (on ext4, that of the names' hashes), or with
// --inode-order by inode number: where the inodes and headers are read from the disk, that order reads the inode
// table and the files' blocks in the order they lie, as a walk in the order the files were written does.
//
// With --threads N the same job, with the same calls for every entry, is done by N threads at once (see
// floor_parallel.h): the most this machine gets out of its disk when the tree is not in memory.
//
// Prints what it did, the system calls of the walk (calls: every getdents64, openat, fstatat, read, write,
// close, unlinkat and renameat2; the C library's own, such as memory allocation, not counted) and the time
// the job took (elapsed_ns). The registered folders are resolved before the walk, outside both.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "arguments.h"
#include "floor_job.h"
#include "floor_parallel.h"

namespace {

using namespace floorjob;

void CleanFolder(int parent, const char* folderName, const std::string& path) {
  const int fd = OpenFolder(parent, folderName);
  if (fd < 0) return;
  Listing listing;
  if (!ReadFolder(fd, &listing)) listing = Listing{};
  for (size_t at = 0; at < listing.Count(); at++) {
    const char* name = listing.Name(at);
    struct stat st;
    const Kind kind = KindOf(fd, name, listing.Type(at), &st);
    const std::string entryPath = path + "/" + name;
    if (kind == Kind::Folder) {
      CleanFolder(fd, name, entryPath);
      RemoveFolder(fd, name);
    } else if (kind == Kind::File) {
      CleanFile(fd, name, st, entryPath);
    }
  }
  Counted(close(fd));
}

void CleanRegistered(const std::vector<std::string>& registered) {
  for (const std::string& absolute : registered) {
    const int fd = Counted(open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) continue;
    for (const std::string& name : TheOptions.names) {
      CleanFolder(fd, name.c_str(), absolute + "/" + name);
      RemoveFolder(fd, name.c_str());
    }
    Counted(close(fd));
  }
}

std::vector<std::string> SplitNames(const std::string& text) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) names.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void ParseOptions(int argc, char** argv) {
  bench::Arguments arguments(argc, argv,
                             "vqbench-floor [--mode all|previous|notmodified] [--months N] [--reference EPOCH]\n"
                             "                     [--trash DIR] [--atime] [--stat-every-entry] [--inode-order] [--dry]\n"
                             "                     [--list FILE] [--threads N] --names Work,Temp REGISTERED...");
  TheOptions.reference = time(nullptr);
  while (arguments.Next()) {
    if (arguments.Is("--mode")) TheOptions.rule = bench::RuleValue(arguments);
    else if (arguments.Is("--months")) TheOptions.months = static_cast<int>(arguments.Number());
    else if (arguments.Is("--reference")) TheOptions.reference = arguments.Number();
    else if (arguments.Is("--trash")) TheOptions.trash = arguments.Value();
    else if (arguments.Is("--atime")) TheOptions.noAtime = false;
    else if (arguments.Is("--stat-every-entry")) TheOptions.statEveryEntry = true;
    else if (arguments.Is("--inode-order")) TheOptions.inodeOrder = true;
    else if (arguments.Is("--dry")) TheOptions.dry = true;
    else if (arguments.Is("--list")) TheOptions.list = arguments.Value();
    else if (arguments.Is("--threads")) TheOptions.threads = static_cast<int>(arguments.Number());
    else if (arguments.Is("--names")) TheOptions.names = SplitNames(arguments.Value());
    else if (arguments.Current()[0] == '-') arguments.Fail();
    else TheOptions.registered.push_back(arguments.Current());
  }
  if (TheOptions.names.empty() || TheOptions.registered.empty() || TheOptions.threads < 0) arguments.Fail();
  if (!TheOptions.list.empty()) TheOptions.dry = true;
}

}  // namespace

int main(int argc, char** argv) {
  ParseOptions(argc, argv);
  if (!PrepareJob()) return 1;
  std::vector<std::string> absolutes;
  for (const std::string& registered : TheOptions.registered) {
    char* absolute = realpath(registered.c_str(), nullptr);
    if (!absolute) continue;
    absolutes.push_back(absolute);
    free(absolute);
  }
  const long long start = bench::Nanoseconds();
  if (TheOptions.threads > 0) TheCounts += CleanInParallel(absolutes, TheOptions.threads);
  else CleanRegistered(absolutes);
  const long long elapsed = bench::Nanoseconds() - start;
  EndJob();
  printf("files=%ld removed=%ld folders=%ld folders_removed=%ld failures=%ld calls=%ld elapsed_ns=%lld\n",
         TheCounts.files, TheCounts.removed, TheCounts.folders, TheCounts.foldersRemoved, TheCounts.failures,
         TheCounts.calls, elapsed);
  return TheCounts.failures == 0 ? 0 : 1;
}
