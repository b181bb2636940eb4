// vqreg's command line: the command word chooses what runs.
#include <strings.h>

#include "vqreg.h"

namespace vqreg {

// Hands the arguments after the command word to that command's function and returns its exit code.
// Command words match in any letter case, but --help and --version must match exactly and stand
// alone, so "--help x" is reported as an unknown command.
int Run(const std::vector<std::string>& commandLine) {
  std::string command = commandLine.empty() ? "" : commandLine[0];
  // With an empty command line there is no word to skip.
  std::vector<std::string> arguments(commandLine.begin() + (commandLine.empty() ? 0 : 1), commandLine.end());
  if (strcasecmp(command.c_str(), "import") == 0) return RunImport(arguments);
  if (strcasecmp(command.c_str(), "export") == 0) return RunExport(arguments);
  if (strcasecmp(command.c_str(), "query") == 0) return RunQuery(arguments);
  if (strcasecmp(command.c_str(), "add") == 0) return RunAdd(arguments);
  if (strcasecmp(command.c_str(), "delete") == 0) return RunDelete(arguments);
  if (command == "--help" && arguments.empty()) return fputs(Usage, stdout), ExitOk;
  if (command == "--version" && arguments.empty()) return printf("vqreg %s\n", VQ_VERSION), ExitOk;
  return ReportUsage(command.empty() ? "" : "unknown command \"" + command + "\"");
}

}  // namespace vqreg
