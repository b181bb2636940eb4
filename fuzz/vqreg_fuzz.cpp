// libFuzzer target for vqreg's whole command line: the input's first line is the arguments, separated by
// tabs, and the rest is the file in.reg beside them; each run starts from the same hive in a folder of its
// own. Every input ends in one of vqreg's exit codes (no crash, no exception), a command that fails leaves
// the hive byte for byte as it was, and a file vqreg exported imports again.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "registry_store.h"
#include "vqreg.h"

namespace {

const char* const SeedKey =
    "Windows Registry Editor Version 5.00\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q]\n"
    "\"File Identification\"=\"VELMORA-Q DATA\"\n"
    "\"Path List Size\"=dword:00000001\n"
    "\"Path #1\"=\"D:\\\\Data\"\n"
    "\"Caf\xC3\xA9\"=hex(2):25,00,41,00,25,00,e9,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\n"
    "\"Q\"=hex(b):01,02,03,04,05,06,07,08\n"
    "@=hex:00,ff\n\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Quorvane\\Velmora\\Q\\UKOVAPro]\n"
    "\"Version\"=\"7.2.0\"\n";

std::string seedHive;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// vqreg's run as a process of its own: its connection to the hive ends with it, copying the log into the hive
// file.
int RunVqreg(const std::vector<std::string>& arguments) {
  int status = vqreg::Run(arguments);
  vq::CloseHive();
  return status;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> arguments;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    arguments.push_back(line.substr(start, tab - start));
  arguments.push_back(line.substr(start));
  return arguments;
}

}  // namespace

// The folder of the runs (under $TMPDIR) is the working folder and holds the prefix; the seed hive is made
// once by importing SeedKey.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string folder = (std::filesystem::temp_directory_path() / "vqreg-fuzz-XXXXXX").string();
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) abort();
  setenv("VQ_PREFIX", (folder + "/prefix").c_str(), 1);
  WriteBytes("seed.reg", SeedKey);
  if (RunVqreg({"import", "seed.reg"}) != vqreg::ExitOk) abort();
  seedHive = ReadBytes("prefix/hklm.hive");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t end = input.find('\n');
  std::vector<std::string> arguments = Split(input.substr(0, end));
  // import and export name files: only names in the working folder, so that no run reads a device or
  // writes outside it.
  bool file = strcasecmp(arguments[0].c_str(), "import") == 0 || strcasecmp(arguments[0].c_str(), "export") == 0;
  for (const std::string& argument : arguments)
    if (file && argument.find('/') != std::string::npos) return -1;
  WriteBytes("in.reg", end == std::string::npos ? "" : input.substr(end + 1));
  std::filesystem::remove("out.reg");
  WriteBytes("prefix/hklm.hive", seedHive);

  int status = RunVqreg(arguments);
  if (status < vqreg::ExitOk || status > vqreg::ExitHiveFailed) __builtin_trap();
  if (status != vqreg::ExitOk && ReadBytes("prefix/hklm.hive") != seedHive) __builtin_trap();
  if (status == vqreg::ExitOk && strcasecmp(arguments[0].c_str(), "export") == 0 && arguments.size() == 3 &&
      RunVqreg({"import", arguments[2]}) != vqreg::ExitOk)
    __builtin_trap();
  return 0;
}
