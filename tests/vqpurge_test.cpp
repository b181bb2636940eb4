// vqpurge as people and schedules run it: arguments it refuses and keys it refuses, with nothing changed; a stop by
// signal in the middle of a large purge; a failed action; progress on a terminal only; and the same result as the
// window's Purge on generated scenarios.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "automation.h"
#include "config/request.h"
#include "config/window_handles.h"
#include "engine/walk.h"
#include "resources/resource.h"
#include "support/data_file.h"
#include "support/hive_fixture.h"
#include "support/panel_fixture.h"
#include "ui/main_window.h"

namespace fs = std::filesystem;

namespace {

const std::string Vqpurge = VQ_BINARY_DIR "/tools/vqpurge/vqpurge";
const std::string Vqreg = VQ_BINARY_DIR "/tools/vqreg/vqreg";
const std::string Corruption = "vqpurge: Registry Entries For Velmora Q Corrupted. Please reinstall Velmora Q\n";

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a file or folder holds, read without moving its access time.
std::string ReadKeepingAccessTime(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_NOFOLLOW);
  std::string content;
  char chunk[8192];
  for (ssize_t n; fd >= 0 && (n = read(fd, chunk, sizeof chunk)) > 0;) content.append(chunk, (size_t)n);
  if (fd >= 0) close(fd);
  return content;
}

// Every entry below the folder, read without moving an access time, with its content (or "folder") and, when
// asked, its access and write times; each a line.
void Describe(const std::string& folder, const std::string& relative, bool times, std::ostringstream& out) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOATIME);
  DIR* listing = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!listing) return;
  std::set<std::string> names;
  while (dirent* entry = readdir(listing))
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.insert(entry->d_name);
  closedir(listing);
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    struct stat info;
    lstat(path.c_str(), &info);
    std::string digest = std::to_string(std::hash<std::string>()(ReadKeepingAccessTime(path)));
    out << relative << name << " " << (S_ISDIR(info.st_mode) ? "folder" : digest);
    if (times)
      out << " " << info.st_atim.tv_sec << "." << info.st_atim.tv_nsec << " " << info.st_mtim.tv_sec << "."
          << info.st_mtim.tv_nsec;
    out << "\n";
    if (S_ISDIR(info.st_mode)) Describe(path, relative + name + "/", times, out);
  }
}

struct Outcome {
  int status;
  std::string out, err;
};

class VqpurgeTest : public PanelTest {
 protected:
  Outcome vqpurge(const std::vector<std::string>& arguments) const {
    std::string command = Vqpurge;
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    const std::string out = root() + "/vqpurge.out", err = root() + "/vqpurge.err";
    int status = RunCommand("(" + command + " >" + Quoted(out) + " 2>" + Quoted(err) + ")").status;
    return {status, readFile(out), readFile(err)};
  }
  // The drive's files and folders with their times, the Trash's records and files, and the product key.
  std::string machine() const {
    std::ostringstream state;
    Describe(onDriveD(""), "D/", true, state);
    Describe(root() + "/data", "data/", false, state);
    state << RunCommand(Vqreg + " export 'HKLM\\Software\\Quorvane\\Velmora\\Q'").output;
    return state.str();
  }
  // The results a purge leaves: files and folders on D: and in the Trash, each trashed file's record and the path
  // value data of the product key.
  std::string results() const {
    std::ostringstream state;
    Describe(onDriveD(""), "D/", false, state);
    // The records themselves: trash-list would look into every mounted volume, other tests' among them.
    std::set<std::string> trashed;
    std::error_code none;
    for (const auto& info : fs::directory_iterator(root() + "/data/Trash/info", none)) {
      std::string record = ReadKeepingAccessTime(info.path());
      size_t path = record.find("\nPath=");
      trashed.insert(path == std::string::npos ? "?" : record.substr(path + 6, record.find('\n', path + 6) - path - 6));
    }
    for (const std::string& path : trashed) state << "trashed " << path << "\n";
    for (const std::string& path : registeredPaths()) state << "registered " << path << "\n";
    return state.str();
  }
  void exampleKeyAndTree() {
    writeProductKey({"D:\\Data", "D:\\archive", "D:\\Gone"});
    dataFile("Data\\Work\\old.dat", TestOldVersion);
    dataFile("Data\\Work\\current.dat", TestInstalledVersion);
    dataFile("archive\\Temp\\old.dat", TestOldVersion);
  }
};

// Bad arguments: one line naming the problem, exit status 2, and nothing changed: no file, folder, time or key
// value, not even the path value of the missing D:\Gone that a start would drop.
TEST_F(VqpurgeTest, BadArgumentsAreOneLineAndChangeNothing) {
  exampleKeyAndTree();
  const std::string before = machine();
  const struct {
    std::vector<std::string> arguments;
    const char* line;
  } cases[] = {
      {{}, "a command is needed: list or purge"},
      {{"clean", "--all"}, "unknown command \"clean\""},
      {{"purge", "--trash"}, "purge needs a rule: --all, --previous, --not-accessed N or --not-modified N"},
      {{"purge", "--all", "--previous", "--trash"}, "purge takes one rule"},
      {{"purge", "--all"}, "purge takes one of --trash, --permanent and --dry-run"},
      {{"purge", "--all", "--trash", "--permanent"}, "purge takes one of --trash, --permanent and --dry-run"},
      {{"purge", "--all", "--trash", "--dry-run"}, "purge takes one of --trash, --permanent and --dry-run"},
      {{"purge", "--not-accessed", "13months", "--trash"}, "The value of months must be between 1 and 12"},
      {{"purge", "--not-modified=0months", "--trash"}, "The value of months must be between 1 and 12"},
      {{"purge", "--not-modified=31days", "--dry-run"}, "The value of days must be between 1 and 30"},
      {{"purge", "--not-accessed=0days", "--dry-run"}, "The value of days must be between 1 and 30"},
      {{"purge", "--not-accessed=3weeks", "--trash"},
       "--not-accessed takes N months or N days, as 3months or 10days, not \"3weeks\""},
      {{"purge", "--not-accessed", "--trash"},
       "--not-accessed takes N months or N days, as 3months or 10days, not \"--trash\""},
      {{"purge", "--all", "--trash", "--folder"}, "--folder needs a value"},
      {{"purge", "--all=1", "--trash"}, "--all takes no value"},
      {{"purge", "--all", "--trash", "--force"}, "unexpected argument \"--force\""},
      {{"purge", "--all", "--trash", "--reference", "2025-02-30T12:00:00"},
       "--reference takes a local time as 2025-03-31T12:00:00, not \"2025-02-30T12:00:00\""},
      {{"list", "--all"}, "list takes no option but --json, not --all"},
      // Known only once the key is loaded, in the dry run that writes nothing.
      {{"purge", "--all", "--trash", "--folder", "D:\\Elsewhere"},
       "--folder D:\\Elsewhere is not a registered folder (vqpurge list shows them)"},
  };
  for (const auto& c : cases) {
    std::string name = c.arguments.empty() ? "(none)" : c.arguments[0];
    for (size_t i = 1; i < c.arguments.size(); i++) name += " " + c.arguments[i];
    Outcome outcome = vqpurge(c.arguments);
    EXPECT_EQ(outcome.status, 2) << name;
    EXPECT_EQ(outcome.err, "vqpurge: " + std::string(c.line) + "; see vqpurge --help\n") << name;
    EXPECT_EQ(outcome.out, "") << name;
  }
  EXPECT_EQ(machine(), before);
}

// A refused key: the corruption message's words, exit status 3, nothing changed. The key below is refused for its
// stray value only after validation met the missing D:\Gone, whose path value a start of the window deletes first.
TEST_F(VqpurgeTest, ARefusedKeyIsOneLineAndChangesNothing) {
  const std::vector<std::vector<std::string>> commands = {{"list"}, {"purge", "--all", "--trash"},
                                                          {"purge", "--all", "--dry-run", "--json"}};
  for (bool keyed : {false, true}) {
    if (keyed) {
      exampleKeyAndTree();
      SetHiveText(TestProductKey, "Comment", "not a value of the product key");
    }
    const std::string before = machine();
    for (const auto& command : commands) {
      Outcome outcome = vqpurge(command);
      EXPECT_EQ(outcome.status, 3) << command[0] << (keyed ? " on a key with a stray value" : " without a key");
      EXPECT_EQ(outcome.err, Corruption) << command[0];
      EXPECT_EQ(outcome.out, "") << command[0];
    }
    EXPECT_EQ(machine(), before) << (keyed ? "a key with a stray value" : "no key");
  }
}

TEST_F(VqpurgeTest, AnswersHelpAndVersion) {
  Outcome help = vqpurge({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, help.out.find('\n') + 1),
            "usage: vqpurge list [--json]\n");
  Outcome version = vqpurge({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "vqpurge " VQ_VERSION "\n");
  EXPECT_EQ(help.err + version.err, "");
}

// list prints what start-up loads, in the window's order, and changes nothing: the missing folder is named as the
// one a start would unregister.
TEST_F(VqpurgeTest, ListPrintsWhatStartUpLoadsAndChangesNothing) {
  exampleKeyAndTree();
  const std::string before = machine();
  Outcome listed = vqpurge({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.out,
            "would unregister missing folder D:\\Gone\n"
            "folder D:\\archive\nfolder D:\\Data\nsub-folder Work\nsub-folder Temp\n"
            "identification VELMORA-Q DATA\nversion 7.2.0\nversion 7.1.4\n");
  Outcome json = vqpurge({"list", "--json"});
  EXPECT_EQ(json.out,
            "{\"action\":\"unregister\",\"ok\":true,\"path\":\"D:\\\\Gone\",\"reason\":\"missing\"}\n"
            "{\"folders\":[\"D:\\\\archive\",\"D:\\\\Data\"],\"sub_folders\":[\"Work\",\"Temp\"],"
            "\"identification\":\"VELMORA-Q DATA\",\"versions\":[\"7.2.0\",\"7.1.4\"]}\n");
  EXPECT_EQ(machine(), before);
}

// A purge prints each action with the file it was, and a summary; the start's unregistering of the missing folder is
// one of its actions. --folder takes a registered folder in another spelling.
TEST_F(VqpurgeTest, APurgePrintsEachActionAndASummary) {
  exampleKeyAndTree();
  Outcome purged = vqpurge({"purge", "--previous", "--folder", "d:/ARCHIVE/", "--permanent"});
  EXPECT_EQ(purged.status, 0) << purged.err;
  const std::string d = onDriveD("");
  std::istringstream lines(purged.out);
  std::vector<std::string> printed;
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  ASSERT_EQ(printed.size(), 5u) << purged.out;
  EXPECT_EQ(printed[0], "unregistered missing folder D:\\Gone");
  EXPECT_EQ(printed[1], "deleted D:\\archive\\Temp\\old.dat (" + d + "archive/Temp/old.dat)");
  EXPECT_EQ(printed[2], "removed folder D:\\archive\\Temp (" + d + "archive/Temp)");
  EXPECT_EQ(printed[3], "unregistered empty folder D:\\archive (" + d + "archive)");
  EXPECT_EQ(printed[4].rfind("1 file (1524 bytes) deleted, 1 folder removed, 2 folders unregistered, 0 failures, ", 0),
            0u)
      << printed[4];
  EXPECT_TRUE(exists(onDriveD("Data\\Work\\old.dat"))) << "D:\\Data was not named";
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\Data"}));
}

// A file that cannot go stays, is printed as such and counted, and the exit status says so. Here the Trash cannot be
// made: its data folder is a file.
TEST_F(VqpurgeTest, AFailedActionIsPrintedAndEndsWithOne) {
  dataFile("Data\\Work\\old.dat", TestOldVersion);
  writeProductKey({"D:\\Data"});
  writeFile(root() + "/blocked", "");
  setenv("XDG_DATA_HOME", (root() + "/blocked").c_str(), 1);
  Outcome purged = vqpurge({"purge", "--all", "--trash", "--json"});
  EXPECT_EQ(purged.status, 1) << purged.err;
  EXPECT_EQ(purged.out.substr(0, purged.out.find('\n') + 1),
            "{\"action\":\"trash\",\"ok\":false,\"path\":\"D:\\\\Data\\\\Work\\\\old.dat\",\"file\":\"" +
                onDriveD("Data/Work/old.dat") + "\",\"bytes\":1524}\n");
  EXPECT_NE(purged.out.find("\"failures\":1,"), std::string::npos) << purged.out;
  EXPECT_TRUE(exists(onDriveD("Data\\Work\\old.dat")));
  EXPECT_EQ(registeredPaths(), (std::vector<std::string>{"D:\\Data"}));
}

// The folder being scanned goes to standard error on a terminal only, overwritten in place.
TEST_F(VqpurgeTest, ProgressGoesToATerminalOnly) {
  exampleKeyAndTree();
  Outcome piped = vqpurge({"purge", "--all", "--dry-run"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "") << "no progress in a pipe";
  CommandResult terminal =
      RunCommand("script -qec " + Quoted(Vqpurge + " purge --all --dry-run 2>&1 >/dev/null") + " /dev/null");
  EXPECT_NE(terminal.output.find("\rscanning D:\\archive\\Temp"), std::string::npos) << terminal.output;
  EXPECT_EQ(terminal.output.find('\n'), terminal.output.rfind('\n')) << "one line, the last, ends it";
}

// SIGINT and SIGTERM in the middle of a large purge to the Trash stop it as Stop does: exit status 4, the summary,
// every Trash record whole and naming a file the Trash holds, and no file lost. The second signal stops a second
// purge that goes on from where the first stopped.
TEST_F(VqpurgeTest, ASignalStopsAPurgeMidRunAndLosesNothing) {
  const int folders = 20, perFolder = 150;
  std::map<std::string, std::string> originals;  // Linux path -> content
  for (int f = 0; f < folders; f++)
    for (int i = 0; i < perFolder; i++) {
      std::string relative = "Data\\Work\\f" + std::to_string(f) + "\\d" + std::to_string(i) + ".dat";
      std::string content = DataFileBytes(TestIdentification, TestInstalledVersion, 1524 + f * perFolder + i);
      writeFile(onDriveD(relative), content);
      originals[onDriveD(relative)] = content;
    }
  writeProductKey({"D:\\Data"});
  std::set<std::string> printed;
  for (int signal : {SIGINT, SIGTERM}) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    if (child == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(Vqpurge.c_str(), "vqpurge", "purge", "--all", "--trash", "--json", (char*)nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* lines = fdopen(out[0], "r");
    std::vector<std::string> got;
    char line[8192];
    while (fgets(line, sizeof line, lines)) {
      got.push_back(line);
      if (got.size() == 1) kill(child, signal);
    }
    fclose(lines);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << strsignal(signal);
    EXPECT_EQ(WEXITSTATUS(status), 4) << strsignal(signal);
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got.back().find("\"stopped\":true"), std::string::npos) << got.back();
    for (const std::string& action : got) {
      size_t file = action.find("\"file\":\"");
      if (action.rfind("{\"action\":\"trash\",\"ok\":true,", 0) == 0 && file != std::string::npos)
        printed.insert(action.substr(file + 8, action.find('"', file + 8) - file - 8));
    }
    EXPECT_LT(printed.size(), originals.size()) << strsignal(signal) << ": stopped before the end";
  }
  // The Trash: each record whole, naming a file it holds with the content of the file that went.
  const std::string trash = root() + "/data/Trash";
  std::set<std::string> recorded;
  for (const auto& info : fs::directory_iterator(trash + "/info")) {
    std::string record = ReadKeepingAccessTime(info.path());
    std::string name = info.path().stem().string();
    size_t path = record.find("\nPath=");
    ASSERT_EQ(record.rfind("[Trash Info]\nPath=", 0), 0u) << record;
    ASSERT_NE(record.find("\nDeletionDate="), std::string::npos) << record;
    std::string original = record.substr(path + 6, record.find('\n', path + 6) - path - 6);
    recorded.insert(original);
    EXPECT_EQ(ReadKeepingAccessTime(trash + "/files/" + name), originals[original]) << original;
  }
  EXPECT_EQ(recorded, printed) << "what was printed as trashed is in the Trash, and nothing else";
  EXPECT_EQ((size_t)std::distance(fs::directory_iterator(trash + "/files"), fs::directory_iterator()), recorded.size());
  for (const auto& [path, content] : originals)
    EXPECT_NE(exists(path), recorded.count(path) == 1) << path << ": in place or in the Trash";
}

// The same generated scenario through vqpurge and through the window's Purge, each on a fresh copy: the same files
// and folders left, the same files in the Trash, the same path values. The window is told the request as a person
// would tell it (the rule, the age, the ticks, the answer to the Recycle Bin question) and, as its reference, the
// scenario's moment that vqpurge is given with --reference.
class SameAsTheWindowTest : public VqpurgeTest, public ::testing::WithParamInterface<int> {
 protected:
  // A fresh copy of the scenario on drive D: and in the product key, and vqpurge's command line for it.
  std::vector<std::string> freshScenario() {
    const std::string scenario = root() + "/scenario";
    fs::remove_all(onDriveD(""));
    fs::remove_all(root() + "/data/Trash");
    makeFolder(onDriveD(""));
    CommandResult written = RunCommand("python3 " VQ_SOURCE_DIR "/tests/scenarios/preview.py --write " +
                                       std::to_string(GetParam()) + " " + Quoted(scenario) + " " +
                                       Quoted(onDriveD("")));
    EXPECT_EQ(written.status, 0) << written.output;
    EXPECT_EQ(RunCommand(Vqreg + " import " + Quoted(scenario + "/key.reg")).status, 0);
    std::vector<std::string> arguments = {"purge"};
    std::istringstream lines(written.output);
    for (std::string line; std::getline(lines, line);) arguments.push_back(line);
    return arguments;
  }
  // The panel set as the command line asks, a person's way; the scenario's moment as the reference.
  void tellThePanel(const std::vector<std::string>& arguments) {
    std::vector<std::string> folders;
    for (size_t i = 1; i < arguments.size(); i++) {
      const std::string& a = arguments[i];
      if (a == "--previous") {
        ASSERT_TRUE(click(IDC_PREVIOUS));
      }
      if (a.rfind("--not-", 0) == 0) {
        bool days = a.find("days") != std::string::npos;
        ASSERT_TRUE(click(IDC_PURGEALL));
        ASSERT_TRUE(vq::ChooseComboItem(control(IDC_AGECOMBO), a.rfind("--not-accessed", 0) == 0 ? 0 : 1));
        ASSERT_TRUE(click(days ? IDC_FORLAST_DAYS : IDC_FORLAST_MONTHS));
        std::string age = std::to_string(atoi(a.c_str() + a.find('=') + 1));
        ASSERT_TRUE(vq::EditText(control(days ? IDC_DAYS : IDC_MONTHS), age));
      }
      if (a == "--folder") folders.push_back(arguments[++i]);
      SYSTEMTIME& reference = CurrentRequest.reference;
      if (a == "--reference") {
        ASSERT_EQ(sscanf(arguments[++i].c_str(), "%hu-%hu-%huT%hu:%hu:%hu", &reference.wYear, &reference.wMonth,
                         &reference.wDay, &reference.wHour, &reference.wMinute, &reference.wSecond),
                  6);
      }
    }
    // The rows of the folders named stay ticked.
    for (LONG row = 0; !folders.empty() && row < CurrentRequest.entryCount; row++) {
      bool named = false;
      for (const std::string& folder : folders) named = named || FindConfiguredPath(folder.c_str(), row) == row;
      if (!named) {
        ASSERT_TRUE(vq::ToggleListCheck(control(IDC_PATHLIST), (int)row));
      }
    }
  }
};

TEST_P(SameAsTheWindowTest, BothLeaveTheSame) {
  std::vector<std::string> arguments = freshScenario();
  Outcome purged = vqpurge(arguments);
  const std::string byVqpurge = results();
  freshScenario();
  if (purged.status == 3) {
    EXPECT_FALSE(OpenProgram(GetModuleHandleA(nullptr))) << "the window refuses the key too";
    return;
  }
  open();
  if (purged.status == 2) {
    EXPECT_EQ(purged.err, "vqpurge: No Paths Specified To Clean; see vqpurge --help\n");
    ASSERT_TRUE(click(IDC_PURGE));
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "No Paths Specified To Clean");
    return;
  }
  ASSERT_EQ(purged.status, 0) << purged.err;
  tellThePanel(arguments);
  purge(arguments.back() == "--trash" ? IDYES : IDNO);
  EXPECT_EQ(results(), byVqpurge);
}

// Every rule, months and days, the Trash and not, some folders ticked (as the generator of today makes these seeds).
INSTANTIATE_TEST_SUITE_P(Scenarios, SameAsTheWindowTest, ::testing::Values(12, 48, 52, 53, 58));

}  // namespace
