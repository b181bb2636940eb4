// The floor's job on one folder entry, shared by its single-threaded and parallel walks: the options, the counts
// and the calls made for a folder and for a file.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "arguments.h"

namespace floorjob {

struct Options {
  bench::Rule rule = bench::Rule::All;
  int months = 3;
  time_t reference = 0;
  std::string trash;
  bool noAtime = true;
  bool statEveryEntry = false;
  bool inodeOrder = false;  // a folder's entries visited by inode number, not in the order the listing gives them
  bool dry = false;
  std::string list;
  int threads = 0;  // 0: the single-threaded walk
  std::vector<std::string> names;
  std::vector<std::string> registered;
};

struct Counts {
  long files = 0, removed = 0, folders = 0, foldersRemoved = 0, failures = 0, calls = 0;
  Counts& operator+=(const Counts& other);
};

extern Options TheOptions;
// Each thread counts its own calls and results; the walk adds them up at its end.
extern thread_local Counts TheCounts;

// Sets up what the job needs before the walk: the rule's cut-off time, the list file, the Trash folders.
// False (with a message) when one cannot be opened.
bool PrepareJob();
// Closes the list file.
void EndJob();

// Every system call of the walk goes through here, so that the output tells how many it made.
template <typename Result>
Result Counted(Result result) {
  TheCounts.calls++;
  return result;
}

// A folder's entries as the walk visits them: the names in one buffer, and for each entry its inode number, its
// d_type and where its NUL-terminated name starts.
struct Listing {
  struct Entry {
    uint64_t inode;
    uint32_t offset;
    unsigned char type;
  };
  std::vector<char> names;
  std::vector<Entry> entries;
  void Add(uint64_t inode, unsigned char type, const char* name);
  size_t Count() const { return entries.size(); }
  const char* Name(size_t at) const { return &names[entries[at].offset]; }
  unsigned char Type(size_t at) const { return entries[at].type; }
};

// Reads the whole folder: the job takes a snapshot before it changes anything in it. Names with a leading dot are
// passed over. The entries come in the listing's order, or with --inode-order sorted by inode number, the order
// in which ext4 keeps inodes on the disk (the listing's own order is that of the names' hashes).
bool ReadFolder(int fd, Listing* listing);

enum class Kind { Folder, File, Other };

// What an entry is, from the listing's d_type where that tells it and no fstatat is asked for; otherwise from
// fstatat into *st, which also gives a file's modification time. Other for an entry gone since the listing.
Kind KindOf(int folder, const char* name, unsigned char type, struct stat* st);

// Opens a sub-folder to walk it (counted as a folder walked); -1 when it cannot be opened.
int OpenFolder(int parent, const char* name);
// Removes a sub-folder after its walk, which fails (and is meant to) when the walk left anything in it.
void RemoveFolder(int parent, const char* name);
// The job on one regular file: the rule's time test, the header read and, when it is selected, its removal.
// `st` is what KindOf filled in (read only under the rule that needs the modification time).
void CleanFile(int folder, const char* name, const struct stat& st, const std::string& path);

}  // namespace floorjob
