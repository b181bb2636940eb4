// vqreg's commands and what they share: exit codes, KEY arguments, and the messages for hive failures.
#pragma once

#include <string>
#include <vector>

#include "win_registry.h"

namespace vqreg {

enum ExitCode {
  ExitOk = 0,
  ExitNotFound = 1,    // the key or value named is not there
  ExitBadInput = 2,    // bad arguments, or a .reg file that cannot be read or is malformed; nothing was written
  ExitHiveFailed = 3,  // the hive could not be used: not writable, damaged or not a hive; left as it is
};

// A KEY argument under HKEY_LOCAL_MACHINE: the names below the root.
struct KeyArgument {
  std::string text;                // as given, for messages
  std::vector<std::string> names;  // below HKEY_LOCAL_MACHINE
};

// Reads KEY as reg.exe takes it ("HKLM\Software\..." or "HKEY_LOCAL_MACHINE\Software\..."). Prints why
// and returns false when it is malformed or under another root, which the hive does not keep.
bool ParseKeyArgument(const std::string& text, KeyArgument* key);

// The full name of a key from its names below HKEY_LOCAL_MACHINE, joined by backslashes.
std::string FullKeyName(const std::string& path);

// The options after KEY: /v NAME or /ve (the default value), /t TYPE, /d DATA, /f (accepted; vqreg never
// asks before it writes).
struct ValueOptions {
  bool value = false;  // /v or /ve was given
  std::string name;    // "" for /ve
  std::string type;
  bool typed = false;
  std::string data;
  bool hasData = false;
};

// Reads KEY and the options after it; `allowed` lists the letters of the options the command takes
// ("v", "vtdf"). Prints why and returns false when they are not right.
bool ParseKeyAndOptions(const std::vector<std::string>& arguments, const std::string& allowed, KeyArgument* key,
                        ValueOptions* options);

// Prints a message for a failed hive operation on `what` (a key, a value) and returns the exit code.
int ReportHiveError(LONG error, const std::string& what);

// Prints a message about the arguments and returns ExitBadInput.
int ReportUsage(const std::string& problem);
// The usage text, as --help prints it.
extern const char* const Usage;

// Runs the command line without the program name ("import", "FILE.reg") and returns the exit code.
int Run(const std::vector<std::string>& commandLine);

int RunImport(const std::vector<std::string>& arguments);
int RunExport(const std::vector<std::string>& arguments);
int RunQuery(const std::vector<std::string>& arguments);
int RunAdd(const std::vector<std::string>& arguments);
int RunDelete(const std::vector<std::string>& arguments);

}  // namespace vqreg
