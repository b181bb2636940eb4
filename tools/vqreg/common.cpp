// vqreg's shared pieces: KEY arguments, the messages for hive failures, and the usage text.
#include <cctype>
#include <cstdio>

#include "prefix.h"
#include "registry_path.h"
#include "vqreg.h"

namespace vqreg {

// Turns command-line words into a key and value options, and turns failures into a message on
// standard error with an exit code. The add, delete and query commands first call
// ParseKeyAndOptions, which reads the key through ParseKeyArgument, and open the hive only when
// that succeeds. Both parsers print the reason before returning false, so a caller just returns
// ExitBadInput. This text follows each message that ReportUsage prints.
const char* const Usage =
    "usage: vqreg import FILE.reg [/cp CODEPAGE]\n"
    "       vqreg export [KEY [FILE.reg]]\n"
    "       vqreg query KEY [VALUE | /v VALUE | /ve]\n"
    "       vqreg add KEY [/v VALUE | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "       vqreg delete KEY [/v VALUE | /ve] [/f]\n"
    "       vqreg --help | --version\n"
    "KEY is HKLM\\Software\\... or HKEY_LOCAL_MACHINE\\Software\\...; the hive is the one of $VQ_PREFIX.\n"
    "TYPE is REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ (DATA: strings separated by \\0), REG_DWORD, REG_QWORD or\n"
    "REG_BINARY (DATA: hex digits). export writes FILE.reg in UTF-16LE as regedit does, and standard output\n"
    "in UTF-8. import reads a REGEDIT4 file that is not UTF-8 in Windows code page 1252, or in CODEPAGE.\n"
    "Exit codes: 0 done, 1 not found, 2 bad input or a file that cannot be read (nothing written), 3 the hive\n"
    "could not be used.\n";

bool ParseKeyArgument(const std::string& text, KeyArgument* key) {
  HKEY root;
  std::string below;
  // Kept as typed, because the commands name the key this way in their error messages.
  key->text = text;
  if (!vq::SplitRootedKeyPath(text, &root, &below)) {
    fprintf(stderr, "vqreg: %s: a key starts with HKLM\\ or HKEY_LOCAL_MACHINE\\\n", text.c_str());
    return false;
  }
  if (root != HKEY_LOCAL_MACHINE) {
    fprintf(stderr, "vqreg: %s: only HKEY_LOCAL_MACHINE is kept in the hive, not %s\n", text.c_str(),
            std::string(vq::RootKeyName(root)).c_str());
    return false;
  }
  if (vq::SplitKeyPath(below, &key->names) != ERROR_SUCCESS) {
    fprintf(stderr, "vqreg: %s: the key path has an empty name\n", text.c_str());
    return false;
  }
  return true;
}

// Each letter in allowed admits the option of that letter, and "v" admits /ve as well: with "vf",
// /t is refused. Options that are absent leave their fields untouched, so the caller passes a
// fresh ValueOptions.
bool ParseKeyAndOptions(const std::vector<std::string>& arguments, const std::string& allowed, KeyArgument* key,
                        ValueOptions* options) {
  if (arguments.empty()) {
    ReportUsage("a KEY is needed");
    return false;
  }
  if (!ParseKeyArgument(arguments[0], key)) return false;
  for (size_t i = 1; i < arguments.size(); i++) {
    std::string option = arguments[i];
    // Only this copy is lowered, so /V works as /v while messages quote what was typed.
    for (char& c : option) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool known = option.size() >= 2 && option[0] == '/' && allowed.find(option[1]) != std::string::npos &&
                 (option.size() == 2 || option == "/ve");
    if (!known) {
      ReportUsage("unexpected argument \"" + arguments[i] + "\"");
      return false;
    }
    // /f takes no argument and changes nothing here; it is accepted where the command allows it.
    if (option == "/ve" || option == "/f") {
      options->value = options->value || option == "/ve";
      continue;
    }
    if (i + 1 >= arguments.size()) {
      ReportUsage(arguments[i] + " needs an argument");
      return false;
    }
    // The next word is taken whatever it looks like, so "/d /f" stores the text /f. The increment
    // keeps the loop from reading it as an option.
    const std::string& argument = arguments[++i];
    if (option == "/v") {
      options->value = true;
      options->name = argument;
    } else if (option == "/t") {
      options->typed = true;
      options->type = argument;
    } else {
      // Tells an empty /d from none at all: for a REG_DWORD, no /d means 0, but /d "" is an error.
      options->hasData = true;
      options->data = argument;
    }
  }
  return true;
}

std::string FullKeyName(const std::string& path) {
  // The root alone is shown without a trailing backslash.
  return path.empty() ? std::string("HKEY_LOCAL_MACHINE") : "HKEY_LOCAL_MACHINE\\" + path;
}

int ReportHiveError(LONG error, const std::string& what) {
  std::string hive = vq::HiveFile();
  switch (error) {
    // Only this error gets the exit code for "not found"; every other one reports that the hive
    // failed.
    case ERROR_FILE_NOT_FOUND:
      fprintf(stderr, "vqreg: %s: not found\n", what.c_str());
      return ExitNotFound;
    case ERROR_ACCESS_DENIED:
      fprintf(stderr, "vqreg: %s: access denied (the hive %s or its folder is not writable)\n", what.c_str(),
              hive.c_str());
      return ExitHiveFailed;
    case ERROR_BADDB:
      fprintf(stderr, "vqreg: %s is not a registry hive; it is left as it is\n", hive.c_str());
      return ExitHiveFailed;
    case ERROR_REGISTRY_CORRUPT:
      fprintf(stderr, "vqreg: the hive %s is damaged; it is left as it is\n", hive.c_str());
      return ExitHiveFailed;
    default:
      fprintf(stderr, "vqreg: %s: the hive %s could not be used (error %d)\n", what.c_str(), hive.c_str(),
              static_cast<int>(error));
      return ExitHiveFailed;
  }
}

// Returns the exit code so that a command can report and return in one statement. An empty problem
// prints the usage text alone.
int ReportUsage(const std::string& problem) {
  if (!problem.empty()) fprintf(stderr, "vqreg: %s\n", problem.c_str());
  fputs(Usage, stderr);
  return ExitBadInput;
}

}  // namespace vqreg
