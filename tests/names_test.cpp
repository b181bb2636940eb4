// One name, one file: every name a search lists, joined to its folder, reaches exactly that entry through every
// call that takes a path, and a name that cannot is reached by none; checked by device and inode.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell_delete.h"
#include "support/other_user.h"
#include "support/sandbox.h"
#include "win32.h"

namespace fs = std::filesystem;

namespace {

class NamesTest : public SandboxTest {
 protected:
  // Device and inode of a Linux entry; {0, 0} when it is gone.
  std::pair<dev_t, ino_t> identity(const std::string& linuxPath) const {
    struct stat st;
    if (lstat(linuxPath.c_str(), &st) != 0) return {0, 0};
    return {st.st_dev, st.st_ino};
  }
  // The names FindFirstFileA gives for a folder, "." and ".." left out.
  std::vector<std::string> listed(const std::string& windowsFolder) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA((windowsFolder + "\\*.*").c_str(), &data);
    EXPECT_NE(search, INVALID_HANDLE_VALUE) << windowsFolder;
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0) names.push_back(data.cFileName);
    } while (FindNextFileA(search, &data));
    FindClose(search);
    return names;
  }
  // The file's bytes as CreateFileA and ReadFile give them; "(not opened)" when the call fails.
  static std::string readThrough(const std::string& windowsPath) {
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(not opened)";
    char buffer[512];
    DWORD read = 0;
    ReadFile(file, buffer, sizeof buffer, &read, nullptr);
    CloseHandle(file);
    return std::string(buffer, read);
  }
  static int shellDelete(const std::string& windowsPath, bool toTrash) {
    return ShellDelete(windowsPath, toTrash ? FOF_ALLOWUNDO : 0);
  }
};

struct Name {
  const char* what;
  std::string onDisk;  // the entry's Linux name; each file holds its own name as its bytes
  std::string shown;  // what the search lists: the name itself when some path reaches it
};

const std::string LongName(255, 'n');

const std::vector<Name> Names = {
    {"backslashes", "x\\..\\..\\victim.dat", "x?..?..?victim.dat"},
    {"backslashes climbing to a sibling", "x\\..\\..\\y", "x?..?..?y"},
    {"case twin, the smallest in byte order", "README.DAT", "README.DAT"},
    {"case twin, another spelling", "Readme.dat", "R?adme.dat"},
    {"case twin of three", "ABC", "ABC"},
    {"case twin of three, second", "Abc", "A?c"},
    {"case twin of three, third", "abc", "?bc"},
    {"trailing dot beside the name without it", "name.", "name?"},
    {"the name without the dot", "name", "name"},
    {"trailing space", "space ", "space?"},
    {"trailing dots and spaces", "mixed. .", "mixed???"},
    {"less-than", "a<b", "a?b"},
    {"greater-than", "a>b", "a?b"},
    {"colon", "a:b", "a?b"},
    {"quote", "a\"b", "a?b"},
    {"pipe", "a|b", "a?b"},
    {"question mark", "a?b.dat", "a?b.dat"},
    {"star", "a*b", "a?b"},
    {"control characters", "tab\tand\x01", "tab?and?"},
    {"invalid UTF-8", "\xff\xfe.dat", "\xff\xfe.dat"},
    {"all capitals", "CAPS.DAT", "CAPS.DAT"},
    {"255 bytes", LongName, LongName},
};

// Every listed name, as listed, in the pretty form the walk gives it and in other case, reaches its own entry or
// nothing; deleting and trashing by those names take exactly the entry listed, and a name that no path reaches
// is never acted on.
TEST_F(NamesTest, EveryListedNameReachesExactlyItsEntry) {
  std::map<std::string, const Name*> byShown;
  std::map<std::string, std::pair<dev_t, ino_t>> before;
  for (const Name& name : Names) {
    writeFile(onDriveD("N") + "/" + name.onDisk, name.onDisk);
    before[name.onDisk] = identity(onDriveD("N") + "/" + name.onDisk);
  }
  std::multiset<std::string> shown;
  for (const std::string& name : listed("D:\\N")) shown.insert(name);
  std::multiset<std::string> expected;
  for (const Name& name : Names) expected.insert(name.shown);
  EXPECT_EQ(shown, expected) << "every entry is listed once, unreachable ones marked";

  for (const Name& name : Names) {
    const bool reachable = name.shown.find('?') == std::string::npos;
    std::string pretty = name.shown;
    PathMakePrettyA(pretty.data());
    std::string upper = name.shown;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    for (const std::string& spelling : {name.shown, pretty, upper}) {
      const std::string path = "D:\\N\\" + spelling;
      if (path.size() >= MAX_PATH) {
        // No folder and a 255-byte name fit a path together: every call refuses it.
        EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << name.what;
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILENAME_EXCED_RANGE) << name.what;
        continue;
      }
      const std::string bytes = readThrough(path);
      if (reachable) {
        EXPECT_EQ(bytes, name.onDisk) << name.what << " as " << spelling;
        EXPECT_EQ(GetFileAttributesA(path.c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE) << name.what << " as " << spelling;
      } else {
        // A spelling of an unreachable name may still reach another entry (the twin all spellings reach,
        // the name without its dot), never this one.
        EXPECT_NE(bytes, name.onDisk) << name.what << " as " << spelling;
      }
    }
    if (!reachable) {
      const std::string path = "D:\\N\\" + name.shown;
      SetLastError(0);
      EXPECT_FALSE(PathFileExistsA(path.c_str())) << name.what;
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME) << name.what;
      EXPECT_NE(shellDelete(path, false), 0) << name.what;
      EXPECT_NE(shellDelete(path, true), 0) << name.what;
      EXPECT_FALSE(RemoveDirectoryA(path.c_str())) << name.what;
    }
  }
  for (const Name& name : Names)
    EXPECT_EQ(identity(onDriveD("N") + "/" + name.onDisk), before[name.onDisk]) << name.what << ": untouched so far";

  // Deleting by the pretty form of each reachable name takes that entry and no other; half of them go to the
  // Trash, where the entry itself arrives.
  bool toTrash = false;
  for (const Name& name : Names) {
    if (name.shown.find('?') != std::string::npos || name.onDisk.size() > 200) continue;
    std::string pretty = name.shown;
    PathMakePrettyA(pretty.data());
    toTrash = !toTrash;
    EXPECT_EQ(shellDelete("D:\\N\\" + pretty, toTrash), 0) << name.what;
    EXPECT_EQ(identity(onDriveD("N") + "/" + name.onDisk), std::make_pair(dev_t{0}, ino_t{0})) << name.what;
    if (toTrash) {
      EXPECT_EQ(identity(root() + "/data/Trash/files/" + name.onDisk), before[name.onDisk]) << name.what;
    }
    before.erase(name.onDisk);
    for (const auto& [onDisk, id] : before)
      EXPECT_EQ(identity(onDriveD("N") + "/" + onDisk), id) << name.what << " left " << onDisk << " alone";
  }
}

// Without case twins among them, the names no path reaches are still marked, each by itself.
TEST_F(NamesTest, NamesNoPathReachesAreMarkedInAnyFolder) {
  for (const char* name : {"plain.dat", "dot.", "a:b"}) writeFile(onDriveD("Alone/") + name, name);
  const std::vector<std::string> names = listed("D:\\Alone");
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            (std::multiset<std::string>{"plain.dat", "dot?", "a?b"}));
}

// Names that differ only in case come together, in byte order, so the one every spelling reaches comes first.
TEST_F(NamesTest, CaseTwinsComeTogetherInByteOrder) {
  for (const char* name : {"xa", "y", "XA", "xA", "W", "Xa"}) writeFile(onDriveD("Twins/") + name, name);
  EXPECT_EQ(listed("D:\\Twins"), (std::vector<std::string>{"W", "XA", "X?", "?A", "?a", "y"}));
}

// A folder whose name no path reaches is neither searched, nor removed, nor entered; one that all spellings
// reach is, by each of them.
TEST_F(NamesTest, FoldersByTheirListedNames) {
  makeFolder(onDriveD("F/q\\..\\..\\Other"));
  makeFolder(onDriveD("F/EMPTY"));
  makeFolder(onDriveD("F/Empty"));
  makeFolder(onDriveD("Other"));
  writeFile(onDriveD("Other/keep.dat"), "keep");
  writeFile(onDriveD("F") + "/Trail /keep.dat", "keep");
  EXPECT_EQ(listed("D:\\F").size(), 4u);
  WIN32_FIND_DATAA data;
  EXPECT_EQ(GetFileAttributesA("D:\\F\\Trail \\keep.dat"), INVALID_FILE_ATTRIBUTES) << "an inner space stays";
  EXPECT_EQ(FindFirstFileA("D:\\F\\Trail \\*.*", &data), INVALID_HANDLE_VALUE);
  SetLastError(0);
  EXPECT_EQ(FindFirstFileA("D:\\F\\q?..?..?Other\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_NAME);
  EXPECT_FALSE(RemoveDirectoryA("D:\\F\\q?..?..?Other"));
  EXPECT_FALSE(RemoveDirectoryA("D:\\F\\E?pty"));
  EXPECT_TRUE(exists(onDriveD("Other/keep.dat")));
  EXPECT_TRUE(RemoveDirectoryA("D:\\F\\empty")) << "every spelling reaches EMPTY";
  EXPECT_FALSE(exists(onDriveD("F/EMPTY")));
  EXPECT_TRUE(exists(onDriveD("F/Empty"))) << "the twin no path reached";
  EXPECT_TRUE(exists(onDriveD("F/q\\..\\..\\Other")));
}

// A path through folders the thread did not search names whatever is there now: a case twin made after a first
// look takes over every spelling.
TEST_F(NamesTest, AFolderPassedThroughIsReadAgainOnceItChanged) {
  writeFile(onDriveD("Old/Sub/f.dat"), "f");
  EXPECT_EQ(GetFileAttributesA("D:\\Old\\Sub\\f.dat"), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  makeFolder(onDriveD("OLD"));
  EXPECT_EQ(GetFileAttributesA("D:\\OLD"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  SetLastError(0);
  EXPECT_EQ(GetFileAttributesA("D:\\Old\\Sub\\f.dat"), INVALID_FILE_ATTRIBUTES) << "every spelling reaches OLD now";
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

// A path through folders the thread did not search finds each by its name every time: one swapped for a link, or
// for another folder, after a first pass is not used again.
TEST_F(NamesTest, FoldersPassedThroughAndThenSwapped) {
  writeFile(onDriveD("A/B/f.dat"), "first");
  writeFile(onDriveD("Outside/B/f.dat"), "outside");
  writeFile(onDriveD("Other/B/f.dat"), "other");
  struct Case {
    const char* what;
    std::function<void()> swap;
    std::string expected;  // what D:\A\B\f.dat reads afterwards
  } cases[] = {
      {"a link in its place", [&] { symlink(onDriveD("Outside").c_str(), onDriveD("A").c_str()); }, "(not opened)"},
      {"another folder in its place", [&] { rename(onDriveD("Other").c_str(), onDriveD("A").c_str()); }, "other"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(readThrough("D:\\A\\B\\f.dat"), "first") << c.what;
    EXPECT_EQ(GetFileAttributesA("D:\\A\\missing"), INVALID_FILE_ATTRIBUTES) << c.what;
    ASSERT_EQ(rename(onDriveD("A").c_str(), onDriveD("Moved").c_str()), 0);
    c.swap();
    EXPECT_EQ(readThrough("D:\\A\\B\\f.dat"), c.expected) << c.what;
    fs::remove_all(onDriveD("A"));
    ASSERT_EQ(rename(onDriveD("Moved").c_str(), onDriveD("A").c_str()), 0);
  }
}

// Between two paths through the same folders, none of them searched, whatever changed on the way shows in the
// second, also when a child process made the change and looked the path up itself in between; a file system
// mounted on the way is not entered.
TEST_F(NamesTest, ChangesBetweenTwoPassesThroughTheSameFolders) {
  const auto replace = [&](const std::string& folder, const std::string& by) {
    return rename(onDriveD(folder).c_str(), onDriveD("W/Moved").c_str()) == 0 &&
           rename(onDriveD(by).c_str(), onDriveD(folder).c_str()) == 0;
  };
  const std::string q = onDriveD("W/P/q");
  struct Case {
    const char* what;
    std::function<bool()> change;  // false when it cannot be made here
    std::string expected;          // what D:\W\P\q\f.dat reads afterwards
  } cases[] = {
      {"the folder replaced by another", [&] { return replace("W/P/q", "W/Other/q"); }, "other"},
      {"a folder above it replaced", [&] { return replace("W/P", "W/Other"); }, "other"},
      {"the folder removed", [&] { return fs::remove_all(q) > 0; }, "(not opened)"},
      {"the folder moved away", [&] { return rename(q.c_str(), onDriveD("W/Moved").c_str()) == 0; }, "(not opened)"},
      {"a case twin made, which every spelling then reaches",
       [&] {
         writeFile(onDriveD("W/P/Q/f.dat"), "twin");
         return true;
       },
       "twin"},
      {"replaced by a child process that looked the path up after",
       [&] {
         const pid_t child = fork();
         if (child == 0) {
           const bool replaced = replace("W/P/q", "W/Other/q");
           _exit(replaced && readThrough("D:\\W\\P\\q\\f.dat") == "other" ? 0 : 1);
         }
         int status = 0;
         return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
       },
       "other"},
      {"a file system mounted over the folder", [&] { return mount("vqtest", q.c_str(), "tmpfs", 0, "size=1m") == 0; },
       "(not opened)"},
  };
  // Each change also after the thread left those folders for others and came back to them.
  for (bool leftAndBack : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.what) + (leftAndBack ? ", after leaving and coming back" : "");
      writeFile(onDriveD("W/P/q/f.dat"), "first");
      writeFile(onDriveD("W/Other/q/f.dat"), "other");
      makeFolder(onDriveD("W/P/q/r"));
      makeFolder(onDriveD("W/Elsewhere/x"));
      ASSERT_EQ(readThrough("D:\\W\\P\\q\\f.dat"), "first") << what;
      if (leftAndBack) {
        EXPECT_EQ(GetFileAttributesA("D:\\W\\Elsewhere\\x\\missing"), INVALID_FILE_ATTRIBUTES) << what;
        ASSERT_EQ(readThrough("D:\\W\\P\\q\\f.dat"), "first") << what;
      }
      EXPECT_EQ(GetFileAttributesA("D:\\W\\P\\q\\r\\missing"), INVALID_FILE_ATTRIBUTES) << what;
      if (!c.change()) {
        ADD_FAILURE() << what << ": the change could not be made: " << strerror(errno);
        continue;
      }
      EXPECT_EQ(readThrough("D:\\W\\P\\q\\f.dat"), c.expected) << what;
      umount(q.c_str());
      for (const char* folder : {"W/P", "W/Other", "W/Moved", "W/Elsewhere"}) fs::remove_all(onDriveD(folder));
    }
  }
}

// The folders this process has open.
size_t FoldersOpen() {
  size_t folders = 0;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    struct stat st;
    folders += stat(fd.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return folders;
}

// A thread that passed through many folders without searching them holds none of them open: nothing keeps a volume
// busy once the calls on it returned.
TEST_F(NamesTest, FoldersPassedThroughAreNotKeptOpen) {
  const size_t before = FoldersOpen();
  for (int i = 0; i < 50; i++) makeFolder(onDriveD("Many/n" + std::to_string(i) + "/sub"));
  for (int i = 0; i < 50; i++) {
    const std::string path = "D:\\Many\\n" + std::to_string(i) + "\\sub\\missing";
    ASSERT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES) << path;
    ASSERT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << path;
  }
  EXPECT_EQ(FoldersOpen(), before);
}

// Once a search listed a folder, a listed name reaches only the entry the search saw, through the folder it listed:
// an entry removed, replaced or written since is not found (a folder: not found as a path), whatever the name
// reaches now, and the call fails without looking again; the folder itself, moved away and replaced, is still the
// one acted in. Another name of the same file made, removed or renamed since leaves it the listed entry.
TEST_F(NamesTest, AListedNameReachesOnlyTheListedEntry) {
  const auto replaceEntry = [&](const char* name) {
    const std::string path = onDriveD("L/") + name;
    const bool folder = fs::is_directory(path);
    fs::remove_all(path);
    if (folder) makeFolder(path);
    else writeFile(path, "made since");
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<bool()> call;
    DWORD error;                             // the call's last error when it fails; 0: it succeeds
    std::map<std::string, std::string> left;  // Linux path under D: -> bytes ("" for a folder) that must remain
    const char* gone = "Moved/keep.dat";      // Linux path under D: of the listed entry a call that succeeds removes
  } cases[] = {
      {"removed, its case twin beside it: attributes", [&] { fs::remove(onDriveD("L/A.dat")); },
       [] { return GetFileAttributesA("D:\\L\\A.dat") != INVALID_FILE_ATTRIBUTES; }, ERROR_FILE_NOT_FOUND,
       {{"L/a.dat", "a"}}},
      {"removed, its case twin beside it: deleted", [&] { fs::remove(onDriveD("L/A.dat")); },
       [] { return shellDelete("D:\\L\\A.dat", false) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/a.dat", "a"}}},
      {"removed, its case twin beside it: trashed", [&] { fs::remove(onDriveD("L/A.dat")); },
       [] { return shellDelete("D:\\L\\A.dat", true) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/a.dat", "a"}}},
      {"replaced by another file: opened", [&] { replaceEntry("A.dat"); },
       [] { return readThrough("D:\\L\\A.dat") != "(not opened)"; }, ERROR_FILE_NOT_FOUND,
       {{"L/A.dat", "made since"}}},
      {"replaced by another file: deleted", [&] { replaceEntry("A.dat"); },
       [] { return shellDelete("D:\\L\\a.dat", false) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/A.dat", "made since"}}},
      {"written since (the same inode): deleted",
       [&] {
         std::ofstream(onDriveD("L/A.dat"), std::ios::app) << " and more";
       },
       [] { return shellDelete("D:\\L\\A.dat", false) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/A.dat", "A and more"}}},
      {"written since with the same size (the same inode): deleted",
       [&] { std::ofstream(onDriveD("L/A.dat"), std::ios::binary) << "B"; },
       [] { return shellDelete("D:\\L\\A.dat", false) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/A.dat", "B"}}},
      {"written since and its write time set back: deleted",
       [&] {
         struct stat listed = {};
         stat(onDriveD("L/A.dat").c_str(), &listed);
         std::ofstream(onDriveD("L/A.dat"), std::ios::app) << "+";
         const struct timespec times[2] = {listed.st_atim, listed.st_mtim};
         utimensat(AT_FDCWD, onDriveD("L/A.dat").c_str(), times, 0);
       },
       [] { return shellDelete("D:\\L\\A.dat", false) == 0; }, ERROR_FILE_NOT_FOUND, {{"L/A.dat", "A+"}}},
      // A file's other names are the same file: one made, one removed, one renamed (as into the Trash).
      {"another name of it made and removed since: deleted",
       [&] {
         fs::create_hard_link(onDriveD("L/A.dat"), onDriveD("other.dat"));
         fs::remove(onDriveD("other.dat"));
       },
       [] { return shellDelete("D:\\L\\A.dat", false) == 0; }, 0, {{"L/a.dat", "a"}}, "L/A.dat"},
      {"another name of it renamed since: trashed",
       [&] {
         fs::create_hard_link(onDriveD("L/A.dat"), onDriveD("other.dat"));
         fs::rename(onDriveD("other.dat"), onDriveD("renamed.dat"));
       },
       [] { return shellDelete("D:\\L\\A.dat", true) == 0; }, 0, {{"L/a.dat", "a"}, {"renamed.dat", "A"}},
       "L/A.dat"},
      {"a folder replaced by another: removed", [&] { replaceEntry("Sub"); },
       [] { return RemoveDirectoryA("D:\\L\\Sub") != FALSE; }, ERROR_PATH_NOT_FOUND, {{"L/Sub", ""}}},
      {"a folder replaced by another: searched",
       [&] { replaceEntry("Sub"); },
       [] {
         WIN32_FIND_DATAA data;
         HANDLE search = FindFirstFileA("D:\\L\\Sub\\*.*", &data);
         return search != INVALID_HANDLE_VALUE && FindClose(search);
       },
       ERROR_PATH_NOT_FOUND, {{"L/Sub", ""}}},
      {"the folder moved away and another made in its place: a listed name",
       [&] {
         fs::rename(onDriveD("L"), onDriveD("Moved"));
         writeFile(onDriveD("L/keep.dat"), "in the new folder");
       },
       [] { return shellDelete("D:\\L\\keep.dat", false) == 0; }, 0, {{"L/keep.dat", "in the new folder"}}},
      {"the folder moved away and another made in its place: a name made there",
       [&] {
         fs::rename(onDriveD("L"), onDriveD("Moved"));
         writeFile(onDriveD("L/new.dat"), "new");
       },
       [] { return GetFileAttributesA("D:\\L\\new.dat") != INVALID_FILE_ATTRIBUTES; }, ERROR_FILE_NOT_FOUND,
       {{"L/new.dat", "new"}, {"Moved/keep.dat", "keep"}}},
  };
  for (const Case& c : cases) {
    for (const char* name : {"A.dat", "a.dat", "keep.dat"})
      writeFile(onDriveD("L/") + name, name[0] == 'k' ? "keep" : std::string(1, name[0]));
    makeFolder(onDriveD("L/Sub"));
    ASSERT_EQ(listed("D:\\L").size(), 4u) << c.what;
    // A file made now may get the inode number of one just removed; the clock that stamps files moves in ticks of a
    // few milliseconds: past one, the file made since has another write time than the one listed.
    usleep(20 * 1000);
    c.change();
    SetLastError(0);
    const bool succeeded = c.call();
    EXPECT_EQ(succeeded, c.error == 0) << c.what;
    if (c.error != 0) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    } else {
      EXPECT_FALSE(exists(onDriveD(c.gone))) << c.what << ": the listed entry went";
    }
    for (const auto& [path, bytes] : c.left) {
      const std::string onDisk = onDriveD(path);
      if (bytes.empty()) {
        EXPECT_TRUE(fs::is_directory(onDisk)) << c.what << ": " << path;
      } else {
        std::ifstream in(onDisk, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << c.what << ": " << path;
      }
    }
    EXPECT_FALSE(exists(root() + "/data/Trash/files/a.dat")) << c.what;
    fs::remove_all(onDriveD("L"));
    fs::remove(onDriveD("renamed.dat"));
    fs::remove_all(onDriveD("Moved"));
    fs::remove_all(root() + "/data/Trash");
  }
}

// A folder searched again lists what it holds now, whoever changed it since: entries removed, made (a folder
// among them, and one by a child process), removed and made again, a case twin made of one, and the twin every
// spelling reached removed, so that the other one is reached now. What that second search lists is what later
// calls reach.
TEST_F(NamesTest, AFolderSearchedAgainListsItsChanges) {
  for (const char* name : {"keep.dat", "gone.dat", "again.dat", "twin.dat", "Pair.dat", "pair.dat"})
    writeFile(onDriveD("S/") + name, name);
  std::vector<std::string> names = listed("D:\\S");
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            (std::multiset<std::string>{"keep.dat", "gone.dat", "again.dat", "twin.dat", "Pair.dat", "?air.dat"}));
  ASSERT_EQ(unlink(onDriveD("S/gone.dat").c_str()), 0);
  ASSERT_EQ(unlink(onDriveD("S/again.dat").c_str()), 0);
  writeFile(onDriveD("S/again.dat"), "again");
  ASSERT_EQ(unlink(onDriveD("S/Pair.dat").c_str()), 0);
  writeFile(onDriveD("S/new.dat"), "new");
  writeFile(onDriveD("S/TWIN.DAT"), "TWIN");
  makeFolder(onDriveD("S/Dir"));
  const pid_t child = fork();
  if (child == 0) {
    writeFile(onDriveD("S/child.dat"), "child");
    _exit(GetFileAttributesA("D:\\S\\Dir\\missing") == INVALID_FILE_ATTRIBUTES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  names = listed("D:\\S");
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            (std::multiset<std::string>{"keep.dat", "again.dat", "new.dat", "TWIN.DAT", "?win.dat", "pair.dat", "Dir",
                                         "child.dat"}));
  EXPECT_EQ(GetFileAttributesA("D:\\S\\Dir"), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(readThrough("D:\\S\\twin.dat"), "TWIN");
  EXPECT_EQ(readThrough("D:\\S\\PAIR.DAT"), "pair.dat");
  EXPECT_EQ(readThrough("D:\\S\\gone.dat"), "(not opened)");
}

// Calls after a search of a folder take the entry from that folder when the path plainly names one of its entries;
// every other spelling still means what Win32 makes of it. In a folder the user may pass through
// but not read, a name is taken as spelled after normalization, so a trailing dot or space must go first.
TEST_F(NamesTest, SpellingsInTheFolderLastWorkedIn) {
  for (const std::string& folder : {root(), prefix(), prefix() + "/dosdevices", root() + "/d"})
    chmod(folder.c_str(), 0755);
  writeFile(onDriveD("Blind") + "/f.dat", "plain");
  writeFile(onDriveD("Blind") + "/f.dat.", "dot");
  writeFile(onDriveD("Blind") + "/f.dat ", "space");
  chmod((onDriveD("Blind") + "/f.dat").c_str(), 0644);
  chmod((onDriveD("Blind") + "/f.dat.").c_str(), 0644);
  chmod((onDriveD("Blind") + "/f.dat ").c_str(), 0644);
  writeFile(onDriveD("Blind") + "/Sub/f.dat", "sub");
  writeFile(onDriveD("Blind") + "/Sub./f.dat", "sub.");
  for (const char* folder : {"/Sub", "/Sub."}) {
    chmod((onDriveD("Blind") + folder).c_str(), 0755);
    chmod((onDriveD("Blind") + folder + "/f.dat").c_str(), 0644);
  }
  chmod(onDriveD("Blind").c_str(), 0711);
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // Each spelling after a first call in the folder; a bit set for each that read another file than f.dat.
  const int wrong = RunAsOtherUser([] {
    const char* spellings[] = {"D:\\Blind\\f.dat.", "D:\\Blind\\f.dat ", "D:\\BLIND\\f.dat", "D:\\Blind\\f.dat. ."};
    int wrong = 0;
    for (int i = 0; i < 4; i++) {
      if (readThrough("D:\\Blind\\f.dat") != "plain") wrong |= 16;
      if (readThrough(spellings[i]) != "plain") wrong |= 1 << i;
    }
    // "Sub.." is the folder "Sub." (one dot goes), which the unread folder gives as spelled; "Sub." is "Sub".
    if (readThrough("D:\\Blind\\Sub..\\f.dat") != "sub." || readThrough("D:\\Blind\\Sub.\\f.dat") != "sub") wrong |= 32;
    return wrong;
  });
  EXPECT_EQ(wrong, 0) << "bits: 1 trailing dot, 2 trailing space, 4 folder in other case, 8 dots and spaces, 16 plain, "
                         "32 a folder whose name ends with a dot";

  // Another prefix maps D: elsewhere: the same path then names the other drive's entry.
  writeFile(onDriveD("Data") + "/f.dat", "first");
  writeFile(root() + "/other/Data/f.dat", "second");
  makeFolder(root() + "/prefix2/dosdevices");
  ASSERT_EQ(symlink((root() + "/other").c_str(), (root() + "/prefix2/dosdevices/d:").c_str()), 0);
  EXPECT_EQ(readThrough("D:\\Data\\f.dat"), "first");
  setenv("VQ_PREFIX", (root() + "/prefix2").c_str(), 1);
  EXPECT_EQ(readThrough("D:\\Data\\f.dat"), "second");
  setenv("VQ_PREFIX", prefix().c_str(), 1);
  EXPECT_EQ(readThrough("D:\\Data\\f.dat"), "first");
}

}  // namespace
