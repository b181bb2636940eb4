// The floor's calls for one folder entry: the header test, the removal or move to the Trash, the folder listing.
#include "floor_job.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace floorjob {

Options TheOptions;
thread_local Counts TheCounts;

namespace {

const char* const Identification = "VELMORA-Q DATA";
const char* const InstalledVersions[] = {"7.2.0", "7.1.4"};
const int HeaderSize = 1524;

time_t Cutoff = 0;
int TrashInfo = -1, TrashFiles = -1;
FILE* ListFile = nullptr;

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

// The deletion date, formatted again (by each thread) only when the second changes.
const char* DeletionDate() {
  thread_local time_t last = -1;
  thread_local char date[32];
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

}  // namespace

Counts& Counts::operator+=(const Counts& other) {
  files += other.files;
  removed += other.removed;
  folders += other.folders;
  foldersRemoved += other.foldersRemoved;
  failures += other.failures;
  calls += other.calls;
  return *this;
}

bool PrepareJob() {
  Cutoff = MonthsBefore(TheOptions.reference, TheOptions.months);
  if (!TheOptions.list.empty() && !(ListFile = fopen(TheOptions.list.c_str(), "w"))) {
    perror(TheOptions.list.c_str());
    return false;
  }
  if (!TheOptions.trash.empty()) {
    mkdir(TheOptions.trash.c_str(), 0700);
    mkdir((TheOptions.trash + "/info").c_str(), 0700);
    mkdir((TheOptions.trash + "/files").c_str(), 0700);
    TrashInfo = open((TheOptions.trash + "/info").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    TrashFiles = open((TheOptions.trash + "/files").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (TrashInfo < 0 || TrashFiles < 0) {
      perror(TheOptions.trash.c_str());
      return false;
    }
  }
  return true;
}

void EndJob() {
  if (ListFile) fclose(ListFile);
}

void Listing::Add(uint64_t inode, unsigned char type, const char* name) {
  entries.push_back(Entry{inode, static_cast<uint32_t>(names.size()), type});
  names.insert(names.end(), name, name + strlen(name) + 1);
}

bool ReadFolder(int fd, Listing* listing) {
  alignas(8) char buffer[32768];
  for (;;) {
    const long got = Counted(syscall(SYS_getdents64, fd, buffer, sizeof buffer));
    if (got < 0) return false;
    if (got == 0) break;
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
      if (entry->d_name[0] != '.') listing->Add(entry->d_ino, entry->d_type, entry->d_name);
      offset += entry->d_reclen;
    }
  }
  if (TheOptions.inodeOrder)
    std::sort(listing->entries.begin(), listing->entries.end(),
              [](const Listing::Entry& a, const Listing::Entry& b) { return a.inode < b.inode; });
  return true;
}

Kind KindOf(int folder, const char* name, unsigned char type, struct stat* st) {
  const bool listed = type != DT_UNKNOWN && !TheOptions.statEveryEntry;
  if (listed && type == DT_DIR) return Kind::Folder;
  if (listed && type != DT_REG) return Kind::Other;
  if (listed && TheOptions.rule != bench::Rule::NotModified) return Kind::File;
  if (Counted(fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW)) != 0) return Kind::Other;
  return S_ISDIR(st->st_mode) ? Kind::Folder : S_ISREG(st->st_mode) ? Kind::File : Kind::Other;
}

int OpenFolder(int parent, const char* name) {
  const int fd = Counted(openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd >= 0) TheCounts.folders++;
  return fd;
}

void RemoveFolder(int parent, const char* name) {
  if (!TheOptions.dry && Counted(unlinkat(parent, name, AT_REMOVEDIR)) == 0) TheCounts.foldersRemoved++;
}

void CleanFile(int folder, const char* name, const struct stat& st, const std::string& path) {
  TheCounts.files++;
  // Under notmodified KindOf always looked at a file with fstatat.
  if (TheOptions.rule == bench::Rule::NotModified && st.st_mtime > Cutoff) return;
  char header[HeaderSize];
  if (ReadHeader(folder, name, header) && IsSelectedByHeader(header)) RemoveFile(folder, name, path);
}

}  // namespace floorjob
