// The whole job in the built program on a virtual display, driven as a person would with the mouse and
// keyboard and read through the window dump: a purge with ticks, rule and age, checked on disk, in the Trash
// and in the product key; a purge answered No; a run stopped part-way; the program closed during a run.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/data_file.h"
#include "support/display_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string Vqreg = VQ_BINARY_DIR "/tools/vqreg/vqreg";

// Script steps. Every wait is bounded; a failed step ends the script with its own code, and the program is
// killed on the way out.
const char* const Open = "vq_start \"$BINARY\"\nvq_main_window 30 || exit 3\n";
// Purge, then the answer typed into "Delete Confirmation": Return for its default button (Yes), n for No.
std::string PurgeAndAnswer(const std::string& key) {
  return "vq_click id=1195 || exit 4\n"
         "vq_wait_box 'Delete Confirmation' 10 || exit 5\n"
         "vq_answer " + key + "\n";
}
// The run has begun once Stop is enabled, and has completed when the status bar says so and Purge is back.
const char* const WaitForRunStart = "vq_wait id=4 enabled 1 10 || exit 6\n";
const char* const WaitForCompletion =
    "vq_wait class=msctls_statusbar32 text 'Cleaning Completed' 60 && vq_wait id=1195 enabled 1 10 && "
    "echo completed=1\n"
    "echo stopEnabled=$(vq_get id=4 enabled)\n";
const char* const Close = "vq_click id=1000\nvq_wait_exit 60\necho \"exit=$vq_exit\"\n";

class EndToEndTest : public DisplayTest {
 protected:
  void dataFileAged(const std::string& relative, time_t accessed, time_t modified) {
    dataFile(relative, TestInstalledVersion);
    SetFileTimes(onDriveD(relative), accessed, modified);
  }

  std::string productKeyQuery() {
    return RunCommand(Vqreg + " query 'HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q'").output;
  }

  // What trash-list shows of this test's files.
  std::set<std::string> trashed() const { return TrashedPathsUnder(root()); }

  // Many small data files in D:\Data\Work, a hundred to a folder: a run over them takes long enough to be
  // stopped or closed part-way.
  void makeManyDataFiles(int count) {
    const std::string bytes = DataFileBytes(TestIdentification, TestInstalledVersion);
    for (int i = 0; i < count; i++)
      writeFile(onDriveD("Data/Work/f" + std::to_string(i / 100) + "/" + std::to_string(i % 100) + ".dat"), bytes);
  }

  // Where the many files are now: each is whole in its place or whole in the Trash (with its .trashinfo),
  // never cut short or lost.
  struct Tally {
    int inPlace = 0;
    int inTrash = 0;
    int damaged = 0;
    int trashInfos = 0;
  };
  Tally tally() {
    Tally result;
    const std::string bytes = DataFileBytes(TestIdentification, TestInstalledVersion);
    auto whole = [&](const fs::path& file) {
      std::ifstream in(file, std::ios::binary);
      std::stringstream read;
      read << in.rdbuf();
      return read.str() == bytes;
    };
    if (fs::exists(onDriveD("Data/Work")))
      for (const auto& entry : fs::recursive_directory_iterator(onDriveD("Data/Work")))
        if (entry.is_regular_file()) (whole(entry.path()) ? result.inPlace : result.damaged)++;
    const std::string trash = root() + "/data/Trash";
    if (fs::exists(trash + "/files"))
      for (const auto& entry : fs::directory_iterator(trash + "/files")) (whole(entry.path()) ? result.inTrash : result.damaged)++;
    if (fs::exists(trash + "/info"))
      for (const auto& entry : fs::directory_iterator(trash + "/info"))
        if (entry.path().extension() == ".trashinfo") result.trashInfos++;
    return result;
  }
};

TEST_F(EndToEndTest, APurgeTrashesTheOldFilesOfTheTickedFoldersAndUnregistersTheOneItEmptied) {
  writeProductKey({"D:\\Data", "D:\\archive", "D:\\Extra"});
  const time_t now = time(nullptr);
  const time_t old = now - 400 * 86400;
  const time_t recent = now - 2 * 86400;
  dataFileAged("Data/Work/old.dat", old, old);
  dataFileAged("Data/Work/new.dat", recent, recent);
  dataFileAged("Data/Work/read-long-ago.dat", old, recent);  // the rule looks at the last write only
  dataFileAged("Data/Work/sub/old.dat", old, old);
  dataFileAged("Data/Temp/old.dat", old, old);
  dataFileAged("archive/Work/old.dat", old, old);
  dataFileAged("Extra/Work/old.dat", old, old);  // its folder is unticked
  const std::string before = productKeyQuery();
  ASSERT_NE(before.find("D:\\archive"), std::string::npos) << before;

  // D:\Data is unticked and ticked again, D:\Extra unticked; "Purge all files", "Not modified", 10 days.
  std::string script = std::string(Open) +
                       "data=$(vq_row 'D:\\Data'); extra=$(vq_row 'D:\\Extra')\n"
                       "[ -n \"$data\" ] && [ -n \"$extra\" ] || exit 7\n"
                       "vq_click row=$data && vq_wait row=$data ticked 0 5 || exit 8\n"
                       "vq_click row=$data && vq_wait row=$data ticked 1 5 || exit 8\n"
                       "vq_click row=$extra && vq_wait row=$extra ticked 0 5 || exit 8\n"
                       "vq_click id=1092 && vq_wait id=1092 checked 1 5 || exit 9\n"
                       "vq_click id=1172 && sleep 0.3 && xdotool key Down Return && vq_wait id=1172 selection 1 5 || exit 10\n"
                       "vq_click id=1090 && vq_wait id=1090 checked 1 5 || exit 11\n"
                       "vq_click id=1177 && xdotool key End BackSpace BackSpace type 10 && vq_wait id=1177 text 10 5 || exit 12\n" +
                       PurgeAndAnswer("Return") + WaitForCompletion +
                       "echo ticks=$(vq_get row=0 ticked)$(vq_get row=1 ticked)$(vq_get row=2 ticked)\n" + Close;
  auto values = runOnDisplay(script);

  ASSERT_EQ(values["completed"], "1") << "script status " << values["status"];
  EXPECT_EQ(values["stopEnabled"], "0");
  EXPECT_EQ(values["exit"], "0");
  // On disk: the old files of the ticked folders are gone with the folders they emptied; the rest stays.
  struct Case {
    const char* path;
    bool stays;
  } cases[] = {
      {"Data/Work/old.dat", false},      {"Data/Work/new.dat", true},  {"Data/Work/read-long-ago.dat", true},
      {"Data/Work/sub", false},          {"Data/Temp", false},         {"archive/Work", false},
      {"archive", true},                 {"Extra/Work/old.dat", true},
  };
  for (const Case& c : cases) EXPECT_EQ(exists(onDriveD(c.path)), c.stays) << c.path;

  // In the Trash: the four purged files, and one of them restored by trash-cli with its bytes.
  std::set<std::string> purged;
  for (const char* path : {"Data/Work/old.dat", "Data/Work/sub/old.dat", "Data/Temp/old.dat", "archive/Work/old.dat"})
    purged.insert(onDriveD(path));
  EXPECT_EQ(trashed(), purged);
  CommandResult restored = RunCommand("echo 0 | trash-restore '" + onDriveD("Data/Work/old.dat") + "'");
  EXPECT_EQ(restored.status, 0) << restored.output;
  std::ifstream in(onDriveD("Data/Work/old.dat"), std::ios::binary);
  std::stringstream back;
  back << in.rdbuf();
  EXPECT_EQ(back.str(), DataFileBytes(TestIdentification, TestInstalledVersion)) << "restored bytes";

  // In the product key: the emptied D:\archive's path value is gone and the count lowered.
  std::string after = productKeyQuery();
  EXPECT_EQ(after.find("D:\\archive"), std::string::npos) << after;
  EXPECT_NE(after.find("D:\\Data"), std::string::npos) << after;
  EXPECT_NE(after.find("D:\\Extra"), std::string::npos) << after;
  EXPECT_NE(after.find("Path List Size    REG_DWORD    0x2"), std::string::npos) << after;
}

TEST_F(EndToEndTest, AnsweringNoDeletesForGood) {
  writeProductKey({"D:\\Data"});
  dataFile("Data/Work/a.dat", TestInstalledVersion);
  writeFile(onDriveD("Data/Work/keep.txt"), "not a data file");

  auto values = runOnDisplay(std::string(Open) + PurgeAndAnswer("n") + WaitForCompletion + Close);

  ASSERT_EQ(values["completed"], "1") << "script status " << values["status"];
  EXPECT_EQ(values["exit"], "0");
  EXPECT_FALSE(exists(onDriveD("Data/Work/a.dat")));
  EXPECT_TRUE(exists(onDriveD("Data/Work/keep.txt")));
  EXPECT_EQ(trashed(), std::set<std::string>{}) << "nothing goes to the Trash";
  EXPECT_EQ(tally().inTrash, 0);
}

TEST_F(EndToEndTest, StopEndsTheRunEarlyAndItStillCompletes) {
  writeProductKey({"D:\\Data"});
  const int total = 6000;
  makeManyDataFiles(total);

  auto values = runOnDisplay(std::string(Open) + PurgeAndAnswer("Return") + WaitForRunStart + "vq_click id=4\n" +
                             WaitForCompletion + Close);

  ASSERT_EQ(values["completed"], "1") << "script status " << values["status"];
  EXPECT_EQ(values["stopEnabled"], "0");
  EXPECT_EQ(values["exit"], "0");
  Tally now = tally();
  EXPECT_EQ(now.damaged, 0);
  EXPECT_EQ(now.inPlace + now.inTrash, total) << "every file is in its place or in the Trash";
  EXPECT_EQ(now.trashInfos, now.inTrash);
  // Stop normally lands long before the end; should the run have finished first, the folder was emptied and
  // unregistered instead. Either way the key matches what is left on disk.
  std::string key = productKeyQuery();
  EXPECT_EQ(key.find("D:\\Data") != std::string::npos, now.inPlace > 0) << now.inPlace << " left\n" << key;
  RecordProperty("left_after_stop", now.inPlace);
}

TEST_F(EndToEndTest, CloseDuringARunEndsTheProgramCleanlyWithNoFileHalfDeleted) {
  writeProductKey({"D:\\Data"});
  const int total = 6000;
  makeManyDataFiles(total);

  auto values = runOnDisplay(std::string(Open) + PurgeAndAnswer("Return") + WaitForRunStart + Close);

  EXPECT_EQ(values["exit"], "0") << "script status " << values["status"];
  Tally now = tally();
  EXPECT_EQ(now.damaged, 0);
  EXPECT_EQ(now.inPlace + now.inTrash, total) << "every file is in its place or in the Trash";
  EXPECT_EQ(now.trashInfos, now.inTrash);
  std::string key = productKeyQuery();
  EXPECT_NE(key.find("File Identification"), std::string::npos) << "the product key is readable\n" << key;
  RecordProperty("left_after_close", now.inPlace);
}

}  // namespace
