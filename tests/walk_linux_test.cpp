// The cleaning walk's cases that only the Linux build has, on the sandbox's drive D:: links left alone, the Trash
// checked with trash-cli, hard links, entries that vanish, are swapped for links or may not be deleted, names that no
// path reaches, case twins, and entries another user may not look at.
#include "engine/walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "config/request.h"
#include "engine/listing.h"
#include "engine/run.h"
#include "support/data_file.h"
#include "support/other_user.h"
#include "support/sandbox.h"
#include "support/walk_fixture.h"

namespace fs = std::filesystem;

namespace {

// A dangling link is an entry like any other: its folder is not empty.
TEST_F(SandboxWalkTest, ADanglingLinkKeepsItsFolderFromBeingEmpty) {
  makeFolder(onDriveD("Link"));
  fs::create_symlink(root() + "/nowhere", onDriveD("Link/dangling"));
  EXPECT_FALSE(IsFolderEmpty("D:\\Link"));
}

// Links are neither followed nor deleted: what they point to outside the tree survives, and the link keeps its
// folder from being empty.
TEST_F(SandboxWalkTest, LinksAreLeftAlone) {
  std::string outside = root() + "/outside";
  dataFile("../outside/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("../outside/Sub/b.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data/Work/Links"));
  fs::create_directory_symlink(outside, onDriveD("Data/Work/Links/folder-link"));
  fs::create_symlink(outside + "/a.dat", onDriveD("Data/Work/Links/file-link.dat"));
  dataFile("Data/Work/Links/own.dat", TestInstalledVersion, longAgo, longAgo);
  std::set<std::string> outsideBefore = treeOf(outside);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_EQ(treeOf(outside), outsideBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")),
            (std::set<std::string>{"Links/", "Links/folder-link", "Links/file-link.dat"}));
}

TEST_F(SandboxWalkTest, DeletedDataFileCanBeRestoredFromTheTrash) {
  UseRecycleBin = 1;
  std::string content = DataFileBytes(TestIdentification, TestInstalledVersion, 5000);
  writeFile(onDriveD("Data/Work/keep-me.dat"), content);
  writeFile(onDriveD("Data/Work/other.txt"), "not data");
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  ASSERT_FALSE(exists(onDriveD("Data/Work/keep-me.dat")));
  CommandResult listed = RunCommand("trash-list");
  EXPECT_NE(listed.output.find(onDriveD("Data/Work/keep-me.dat")), std::string::npos) << listed.output;
  CommandResult restored = RunCommand("cd '" + onDriveD("Data/Work") + "' && echo 0 | trash-restore");
  ASSERT_EQ(restored.status, 0) << restored.output;
  EXPECT_EQ(readFile(onDriveD("Data/Work/keep-me.dat")), content);
}

// A data file with several names (hard links) is a listed entry under each of them, as on Windows: every name
// goes, permanently or each to the Trash with its own record, from which each is restored. The walk meets the
// names in order: the first goes before the second is checked, and the second may have been listed before that
// (in the folder above a sub-folder walked first).
TEST_F(SandboxWalkTest, EveryNameOfAFileWithSeveralGoes) {
  const struct {
    const char* name;
    std::vector<std::string> names;  // the file's names below the case's folder, the first one written
  } layouts[] = {
      {"two names in one folder", {"a.dat", "b.dat"}},
      {"three names in one folder", {"a.dat", "b.dat", "c.dat"}},
      {"a sub-folder walked first, then the folder above", {"z.dat", "Sub/b.dat"}},
      {"the folder above first, then a sub-folder", {"a.dat", "Sub/b.dat"}},
  };
  const std::string content = DataFileBytes(TestIdentification, TestInstalledVersion, 2048);
  for (bool trash : {false, true}) {
    for (const auto& layout : layouts) {
      const std::string what = std::string(layout.name) + (trash ? ", to the Trash" : ", permanently");
      const std::string folder = "Data/Work/" + what + "/";
      writeFile(onDriveD(folder + layout.names[0]), content);
      for (size_t i = 1; i < layout.names.size(); i++) {
        makeFolder(fs::path(onDriveD(folder + layout.names[i])).parent_path());
        fs::create_hard_link(onDriveD(folder + layout.names[0]), onDriveD(folder + layout.names[i]));
      }
      UseRecycleBin = trash ? 1 : 0;
      EXPECT_TRUE(CleanFolder(("D:\\Data\\Work\\" + what).c_str())) << what;
      EXPECT_EQ(treeOf(onDriveD(folder)), std::set<std::string>{}) << what << ": every name went, and the folders left empty";
      if (!trash) continue;
      std::set<std::string> wanted;
      for (const std::string& name : layout.names) wanted.insert(onDriveD(folder + name));
      EXPECT_EQ(TrashedPathsUnder(onDriveD(folder.substr(0, folder.size() - 1))), wanted) << what;
      for (const std::string& name : layout.names) {
        CommandResult restored = RunCommand("echo 0 | trash-restore '" + onDriveD(folder + name) + "'");
        EXPECT_EQ(restored.status, 0) << what << ": " << name << ": " << restored.output;
        EXPECT_EQ(readFile(onDriveD(folder + name)), content) << what << ": " << name;
      }
      struct stat first = {}, other = {};
      for (size_t i = 1; i < layout.names.size(); i++) {
        ASSERT_EQ(stat(onDriveD(folder + layout.names[0]).c_str(), &first), 0) << what;
        ASSERT_EQ(stat(onDriveD(folder + layout.names[i]).c_str(), &other), 0) << what;
        EXPECT_EQ(first.st_ino, other.st_ino) << what << ": " << layout.names[i] << " is the same file again";
      }
    }
  }
}

TEST_F(SandboxWalkTest, PermanentDeletionLeavesTheTrashEmpty) {
  dataFile("Data/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_FALSE(exists(onDriveD("Data/Work/a.dat")));
  // trash-list shows every mounted volume's Trash: other tests' too.
  EXPECT_EQ(TrashedPathsUnder(root()), std::set<std::string>{});
}

// Files and folders that vanish during the walk, and files that may not be deleted, are passed over.
TEST_F(WalkWithHookTest, VanishingAndUndeletableEntriesArePassedOver) {
  // Not data files: only their vanishing can take them away.
  writeFile(onDriveD("Data/Work/vanish1.txt"), std::string(2000, 'v'));
  writeFile(onDriveD("Data/Work/vanish2/a.txt"), std::string(2000, 'v'));
  dataFile("Data/Work/gone.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/stuck.dat", TestInstalledVersion, longAgo, longAgo);
  writeFile(onDriveD("Data/Work/keep.txt"), "keep");
  bool immutable = RunCommand("chattr +i '" + onDriveD("Data/Work/stuck.dat") + "'").status == 0;
  int steps = 0;
  // The first step comes after the listing and before its first entry is handled.
  OnStep = [&] {
    if (steps++ > 0) return;
    fs::remove(onDriveD("Data/Work/vanish1.txt"));
    fs::remove_all(onDriveD("Data/Work/vanish2"));
  };
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  if (immutable) RunCommand("chattr -i '" + onDriveD("Data/Work/stuck.dat") + "'");
  EXPECT_GT(steps, 0);
  std::set<std::string> expected = {"keep.txt"};
  if (immutable) expected.insert("stuck.dat");
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), expected) << (immutable ? "" : "(chattr unavailable: no undeletable file)");
}

// Between the listing of a folder and the cleaning of its sub-folder, someone who may write the folder swaps the
// sub-folder for a link to another tree: the walk does not follow it, and the other tree stays as it was.
TEST_F(WalkWithHookTest, ASubFolderSwappedForALinkLeadsNowhere) {
  dataFile("Data/Work/Sub/a.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Data/Work/z.dat", TestInstalledVersion, longAgo, longAgo);
  dataFile("Outside/b.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Outside/Empty"));
  const std::set<std::string> outsideBefore = treeOf(onDriveD("Outside"));
  int steps = 0;
  OnStep = [&] {
    if (steps++ > 0) return;  // the first step comes after the listing of Work
    fs::rename(onDriveD("Data/Work/Sub"), onDriveD("Moved"));
    fs::create_directory_symlink(onDriveD("Outside"), onDriveD("Data/Work/Sub"));
  };
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_GT(steps, 0);
  EXPECT_EQ(treeOf(onDriveD("Outside")), outsideBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")), (std::set<std::string>{"Sub"})) << "the link stays, z.dat goes";
}

// Names that no path reaches: a "\" that would climb out of the tree, a trailing dot beside the name without it, a
// folder holding nothing else. None is acted on, nothing outside the walked folder changes, and every file that
// can be named still goes.
TEST_F(SandboxWalkTest, NamesThatNoPathReachesAreNeverActedOn) {
  // Names holding "\" are written as they are (onDriveD would take the "\" for separators).
  auto nameIn = [&](const std::string& folder, const std::string& name) { return onDriveD(folder) + "/" + name; };
  auto oldDataFile = [&](const std::string& path) {
    writeFile(path, DataFileBytes(TestIdentification, TestInstalledVersion, 2048));
    SetFileTimes(path, longAgo, longAgo);
  };
  oldDataFile(onDriveD("victim.dat"));
  oldDataFile(nameIn("Data/Work", "x\\..\\..\\..\\victim.dat"));
  oldDataFile(onDriveD("Other/old.dat"));
  makeFolder(onDriveD("Other/Empty"));
  oldDataFile(nameIn("Data/Work", "q\\..\\..\\..\\Other") + "/inner.dat");
  oldDataFile(nameIn("Data/Work", "name"));
  oldDataFile(nameIn("Data/Work", "name."));
  oldDataFile(nameIn("Data/Work/Only", "a\\b.dat"));
  dataFile("Data/Work/plain.dat", TestInstalledVersion, longAgo, longAgo);
  const std::set<std::string> otherBefore = treeOf(onDriveD("Other"));
  EXPECT_TRUE(CleanFolder("D:\\Data\\Work"));
  EXPECT_TRUE(exists(onDriveD("victim.dat")));
  EXPECT_EQ(treeOf(onDriveD("Other")), otherBefore);
  EXPECT_EQ(treeOf(onDriveD("Data/Work")),
            (std::set<std::string>{"x\\..\\..\\..\\victim.dat", "q\\..\\..\\..\\Other/", "q\\..\\..\\..\\Other/inner.dat",
                                   "name.", "Only/", "Only/a\\b.dat"}));
  EXPECT_FALSE(IsFolderEmpty("D:\\Data\\Work\\Only")) << "a folder holding only an unreachable name";
}

// Two names that differ only in case are one name to Win32: the listing gives the times of the entry that every
// spelling reaches, and that is the entry deleted, whichever of the two is the old one.
TEST_F(SandboxWalkTest, CaseTwinsOfDifferentAges) {
  GetLocalTime(&job.reference);
  const time_t now = time(nullptr), old = now - 400 * 86400, yesterday = now - 86400;
  struct Case {
    const char* name;
    CleanMode mode;
    time_t capitals, lower;        // the times of README.DAT and readme.dat
    std::set<std::string> remain;  // README.DAT is the one all spellings reach
  } cases[] = {
      {"not modified, the reached one old", NotModified, old, yesterday, {"readme.dat"}},
      {"not modified, the other one old", NotModified, yesterday, old, {"README.DAT", "readme.dat"}},
      {"not accessed, the reached one old", NotAccessed, old, yesterday, {"readme.dat"}},
      {"not accessed, the other one old", NotAccessed, yesterday, old, {"README.DAT", "readme.dat"}},
  };
  for (const Case& c : cases) {
    const std::string folder = std::string("Data/Work/") + c.name + "/";
    dataFile(folder + "README.DAT", TestInstalledVersion, c.capitals, c.capitals);
    dataFile(folder + "readme.dat", TestInstalledVersion, c.lower, c.lower);
    SetRequestMode(job, c.mode);
    EXPECT_TRUE(CleanFolder(("D:\\Data\\Work\\" + std::string(c.name)).c_str())) << c.name;
    EXPECT_EQ(treeOf(onDriveD(folder)), c.remain) << c.name;
  }
}

// The walk's folder names taken from a registered folder are never entered through a link, even a named one.
TEST_F(SandboxWalkTest, ANamedFolderThatIsALinkIsNotWalked) {
  dataFile("Elsewhere/old.dat", TestInstalledVersion, longAgo, longAgo);
  makeFolder(onDriveD("Data"));
  fs::create_directory_symlink(onDriveD("Elsewhere"), onDriveD("Data/Work"));
  const char* names[] = {"Work"};
  job.entries = CurrentRequest.entries;
  job.entryCount = CurrentRequest.entryCount;
  job.folderNames = (char**)names;
  job.folderNameCount = 1;
  EXPECT_TRUE(RunRequest(&job));
  EXPECT_TRUE(exists(onDriveD("Elsewhere/old.dat")));
  EXPECT_EQ(treeOf(onDriveD("Data")), (std::set<std::string>{"Work"}));
}

// An entry that may not be looked at (the user may read the folder but not search it) still keeps its folder from
// counting as empty, and is listed with the type its folder records.
TEST_F(SandboxWalkTest, EntriesThatCannotBeInspectedKeepTheirFolder) {
  for (const std::string& folder : {root(), prefix(), prefix() + "/dosdevices", root() + "/d"})
    chmod(folder.c_str(), 0755);
  dataFile("Data/Work/a.dat", TestInstalledVersion, longAgo, longAgo);
  chmod(onDriveD("Data/Work").c_str(), 0755);
  chmod(onDriveD("Data").c_str(), 0744);  // others may read the names, not look at the entries
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  EXPECT_EQ(RunAsOtherUser([] { return IsFolderEmpty("D:\\Data") ? 1 : 0; }), 0);
  EXPECT_EQ(RunAsOtherUser([] {
              FolderEntry* entries = nullptr;
              int count = 0;
              if (!ListFolder("D:\\Data\\*.*", WalkAttributeMask, &entries, &count) || count != 1) return 1;
              const bool folder = (entries[0].flags & EntryIsFile) == 0 && strcmp(entries[0].name, "Work") == 0;
              free(entries);
              return folder ? 0 : 2;
            }),
            0);
}

}  // namespace
