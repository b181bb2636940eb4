// vqreg: import, export, query, add and delete on the registry hive of $VQ_PREFIX.
#include <cstring>
#include <string>
#include <vector>

#include "vqreg.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 1 ? 2 : argc), argv + argc);
  std::string command = argc > 1 ? argv[1] : "";
  if (strcasecmp(command.c_str(), "import") == 0) return vqreg::RunImport(arguments);
  if (strcasecmp(command.c_str(), "export") == 0) return vqreg::RunExport(arguments);
  if (strcasecmp(command.c_str(), "query") == 0) return vqreg::RunQuery(arguments);
  if (strcasecmp(command.c_str(), "add") == 0) return vqreg::RunAdd(arguments);
  if (strcasecmp(command.c_str(), "delete") == 0) return vqreg::RunDelete(arguments);
  return vqreg::ReportUsage(command.empty() ? "" : "unknown command \"" + command + "\"");
}
