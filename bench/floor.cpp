// The floor: the cleaning job done with the fewest Linux system calls, as the yardstick for the real run.
//
//   vqbench-floor [--mode all|previous|notmodified] [--months N] [--reference EPOCH] [--trash DIR]
//                 [--atime] [--stat-every-entry] [--dry] [--list FILE] --names Work,Temp REGISTERED...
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
// Prints what it did, the system calls of the walk (calls: every getdents64, openat, fstatat, read, write,
// close, unlinkat and renameat2; the C library's own, such as memory allocation, not counted) and the time
// the job took (elapsed_ns). The registered folders are resolved before the walk, outside both.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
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
const int HeaderSize = 1524;

struct Options {
  bench::Rule rule = bench::Rule::All;
  int months = 3;
  time_t reference = 0;
  std::string trash;
  bool noAtime = true;
  bool statEveryEntry = false;
  bool dry = false;
  std::string list;
  std::vector<std::string> names;
  std::vector<std::string> registered;
};

struct Counts {
  long files = 0, removed = 0, folders = 0, foldersRemoved = 0, failures = 0, calls = 0;
};

Options TheOptions;
Counts TheCounts;
time_t Cutoff = 0;
int TrashInfo = -1, TrashFiles = -1;
FILE* ListFile = nullptr;

// Every system call of the walk goes through here, so that the output tells how many it made.
template <typename Result>
Result Counted(Result result) {
  TheCounts.calls++;
  return result;
}

// The header field at `offset` (NUL-terminated within `bound` bytes) equals `text`.
bool FieldEquals(const char* header, int offset, int bound, const char* text) {
  const size_t length = strnlen(header + offset, bound);
  return length == strlen(text) && memcmp(header + offset, text, length) == 0;
}

bool IsSelectedByHeader(const char* header) {
  if (!FieldEquals(header, 256, 512, Identification)) return false;
  if (TheOptions.rule != bench::Rule::Previous) return true;
  for (const char* version : InstalledVersions)
    if (FieldEquals(header, 768, 756, version)) return false;
  return true;
}

bool ReadHeader(int folder, const char* name, char* header) {
  const int fd = Counted(
      openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | (TheOptions.noAtime ? O_NOATIME : 0)));
  if (fd < 0) return false;
  const ssize_t got = Counted(read(fd, header, HeaderSize));
  Counted(close(fd));
  return got == HeaderSize;
}

// A path as the .trashinfo Path= key holds it: bytes other than unreserved ones and "/" as %XX.
void AppendEncoded(std::string* out, const char* text) {
  static const char hex[] = "0123456789ABCDEF";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
    const unsigned char c = *p;
    if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      *out += static_cast<char>(c);
    } else {
      *out += '%';
      *out += hex[c >> 4];
      *out += hex[c & 15];
    }
  }
}

// The deletion date, formatted again only when the second changes.
const char* DeletionDate() {
  static time_t last = -1;
  static char date[32];
  const time_t now = time(nullptr);
  if (now != last) {
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    last = now;
  }
  return date;
}

bool MoveToTrash(int folder, const char* name, const std::string& path) {
  std::string text = "[Trash Info]\nPath=";
  AppendEncoded(&text, path.c_str());
  text += "\nDeletionDate=";
  text += DeletionDate();
  text += '\n';
  const std::string infoName = std::string(name) + ".trashinfo";
  const int fd = Counted(openat(TrashInfo, infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (fd < 0) return false;
  const bool written = Counted(write(fd, text.data(), text.size())) == static_cast<ssize_t>(text.size());
  if (Counted(close(fd)) != 0 || !written ||
      Counted(syscall(SYS_renameat2, folder, name, TrashFiles, name, RENAME_NOREPLACE)) != 0) {
    Counted(unlinkat(TrashInfo, infoName.c_str(), 0));
    return false;
  }
  return true;
}

void RemoveFile(int folder, const char* name, const std::string& path) {
  if (ListFile) fprintf(ListFile, "%s\n", path.c_str());
  if (TheOptions.dry) return;
  const bool done =
      TheOptions.trash.empty() ? Counted(unlinkat(folder, name, 0)) == 0 : MoveToTrash(folder, name, path);
  if (done) TheCounts.removed++;
  else TheCounts.failures++;
}

// Reads the whole folder: the job takes a snapshot before it changes anything in it. Each entry is kept as
// its d_type byte followed by its NUL-terminated name.
bool ReadFolder(int fd, std::vector<char>* entries) {
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = Counted(syscall(SYS_getdents64, fd, buffer, sizeof buffer));
    if (got < 0) return false;
    if (got == 0) return true;
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
      if (entry->d_name[0] != '.') {
        entries->push_back(static_cast<char>(entry->d_type));
        entries->insert(entries->end(), entry->d_name, entry->d_name + strlen(entry->d_name) + 1);
      }
      offset += entry->d_reclen;
    }
  }
}

enum class Kind { Folder, File, Other };

// What an entry is, from the listing's d_type where that tells it and no fstatat is asked for; otherwise from
// fstatat into *st, which also gives a file's modification time. Other for an entry gone since the listing.
Kind KindOf(int folder, const char* name, unsigned char type, struct stat* st) {
  const bool listed = type != DT_UNKNOWN && !TheOptions.statEveryEntry;
  if (listed && type == DT_DIR) return Kind::Folder;
  if (listed && type != DT_REG) return Kind::Other;
  if (listed && TheOptions.rule != bench::Rule::NotModified) return Kind::File;
  if (Counted(fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW)) != 0) return Kind::Other;
  return S_ISDIR(st->st_mode) ? Kind::Folder : S_ISREG(st->st_mode) ? Kind::File : Kind::Other;
}

void CleanFolder(int parent, const char* folderName, const std::string& path) {
  const int fd = Counted(openat(parent, folderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd < 0) return;
  TheCounts.folders++;
  std::vector<char> entries;
  if (!ReadFolder(fd, &entries)) entries.clear();
  char header[HeaderSize];
  for (size_t at = 0; at < entries.size(); at += strlen(&entries[at + 1]) + 2) {
    const char* name = &entries[at + 1];
    struct stat st;
    const Kind kind = KindOf(fd, name, static_cast<unsigned char>(entries[at]), &st);
    const std::string entryPath = path + "/" + name;
    if (kind == Kind::Folder) {
      CleanFolder(fd, name, entryPath);
      if (!TheOptions.dry && Counted(unlinkat(fd, name, AT_REMOVEDIR)) == 0) TheCounts.foldersRemoved++;
    } else if (kind == Kind::File) {
      TheCounts.files++;
      // Under notmodified KindOf always looked at a file with fstatat.
      if (TheOptions.rule == bench::Rule::NotModified && st.st_mtime > Cutoff) continue;
      if (ReadHeader(fd, name, header) && IsSelectedByHeader(header)) RemoveFile(fd, name, entryPath);
    }
  }
  Counted(close(fd));
}

// The reference time moved back by whole calendar months, the day cut to the length of the month reached.
time_t MonthsBefore(time_t reference, int months) {
  struct tm local;
  localtime_r(&reference, &local);
  int month = local.tm_mon - months;
  int year = local.tm_year;
  while (month < 0) {
    month += 12;
    year--;
  }
  static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int fullYear = year + 1900;
  const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
  const int length = lengths[month] + (month == 1 && leap ? 1 : 0);
  local.tm_year = year;
  local.tm_mon = month;
  if (local.tm_mday > length) local.tm_mday = length;
  local.tm_isdst = -1;
  return mktime(&local);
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
                             "                     [--trash DIR] [--atime] [--stat-every-entry] [--dry] [--list FILE]\n"
                             "                     --names Work,Temp REGISTERED...");
  TheOptions.reference = time(nullptr);
  while (arguments.Next()) {
    if (arguments.Is("--mode")) TheOptions.rule = bench::RuleValue(arguments);
    else if (arguments.Is("--months")) TheOptions.months = static_cast<int>(arguments.Number());
    else if (arguments.Is("--reference")) TheOptions.reference = arguments.Number();
    else if (arguments.Is("--trash")) TheOptions.trash = arguments.Value();
    else if (arguments.Is("--atime")) TheOptions.noAtime = false;
    else if (arguments.Is("--stat-every-entry")) TheOptions.statEveryEntry = true;
    else if (arguments.Is("--dry")) TheOptions.dry = true;
    else if (arguments.Is("--list")) TheOptions.list = arguments.Value();
    else if (arguments.Is("--names")) TheOptions.names = SplitNames(arguments.Value());
    else if (arguments.Current()[0] == '-') arguments.Fail();
    else TheOptions.registered.push_back(arguments.Current());
  }
  if (TheOptions.names.empty() || TheOptions.registered.empty()) arguments.Fail();
  if (!TheOptions.list.empty()) TheOptions.dry = true;
}

}  // namespace

int main(int argc, char** argv) {
  ParseOptions(argc, argv);
  Cutoff = MonthsBefore(TheOptions.reference, TheOptions.months);
  if (!TheOptions.list.empty() && !(ListFile = fopen(TheOptions.list.c_str(), "w"))) {
    perror(TheOptions.list.c_str());
    return 1;
  }
  if (!TheOptions.trash.empty()) {
    mkdir(TheOptions.trash.c_str(), 0700);
    mkdir((TheOptions.trash + "/info").c_str(), 0700);
    mkdir((TheOptions.trash + "/files").c_str(), 0700);
    TrashInfo = open((TheOptions.trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TrashFiles = open((TheOptions.trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (TrashInfo < 0 || TrashFiles < 0) {
      perror(TheOptions.trash.c_str());
      return 1;
    }
  }
  std::vector<std::string> absolutes;
  for (const std::string& registered : TheOptions.registered) {
    char* absolute = realpath(registered.c_str(), nullptr);
    if (!absolute) continue;
    absolutes.push_back(absolute);
    free(absolute);
  }
  const long long start = bench::Nanoseconds();
  for (const std::string& absolute : absolutes) {
    const int fd = Counted(open(absolute.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) continue;
    for (const std::string& name : TheOptions.names) {
      CleanFolder(fd, name.c_str(), absolute + "/" + name);
      if (!TheOptions.dry && Counted(unlinkat(fd, name.c_str(), AT_REMOVEDIR)) == 0) TheCounts.foldersRemoved++;
    }
    Counted(close(fd));
  }
  const long long elapsed = bench::Nanoseconds() - start;
  if (ListFile) fclose(ListFile);
  printf("files=%ld removed=%ld folders=%ld folders_removed=%ld failures=%ld calls=%ld elapsed_ns=%lld\n",
         TheCounts.files, TheCounts.removed, TheCounts.folders, TheCounts.foldersRemoved, TheCounts.failures,
         TheCounts.calls, elapsed);
  return TheCounts.failures == 0 ? 0 : 1;
}
