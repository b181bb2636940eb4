// vqpurge: vqclean's cleaning run without the window, for previews, records and schedules.
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "vqpurge.h"

// Parses the command line, then hands the Options to RunList or RunPurge, whose result is the exit
// status. --help and --version count only when alone; otherwise ParseArguments judges them. Stop
// requests are caught before either command starts.
int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.size() == 1 && arguments[0] == "--help") return fputs(vqpurge::Usage, stdout), vqpurge::ExitDone;
  if (arguments.size() == 1 && arguments[0] == "--version")
    return printf("vqpurge %s\n", VQ_VERSION), vqpurge::ExitDone;
  vqpurge::Options options;
  if (!vqpurge::ParseArguments(arguments, &options)) return vqpurge::ExitBadArguments;
  vqpurge::CatchStopRequests();
  return options.list ? vqpurge::RunList(options) : vqpurge::RunPurge(options);
}
