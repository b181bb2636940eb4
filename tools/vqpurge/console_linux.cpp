// vqpurge's pieces for Linux: stop signals, terminals, and the Linux file behind a Windows path.
#include <signal.h>
#include <unistd.h>

#include "console.h"
#include "linux_path.h"
#include "vqpurge.h"

namespace vqpurge {

namespace {

void OnStopSignal(int) { AskToStop(); }

}  // namespace

void CatchStopRequests() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

std::string FileOnDisk(const char* windowsPath) { return vq::LinuxPathOf(windowsPath); }

}  // namespace vqpurge
