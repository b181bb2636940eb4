// vqpurge, the cleaning run without the window: what its files share.
#pragma once

#include <string>
#include <vector>

#include "config/request.h"

namespace vqpurge {

enum ExitCode {
  ExitDone = 0,
  ExitFailures = 1,      // some action failed
  ExitBadArguments = 2,  // one line names the problem; nothing changed
  ExitKeyRefused = 3,    // the product key is absent or not sound; nothing changed
  ExitStopped = 4,       // stopped by Ctrl+C, SIGINT or SIGTERM (Ctrl+C or Ctrl+Break on Windows)
};

// Where the files a purge selects go.
enum Destination { NoDestination, ToTrash, Permanently, Preview };

// The command line.
struct Options {
  bool list = false;  // "list"; else "purge"
  bool json = false;
  bool ruleGiven = false;
  CleanMode mode = AllFiles;
  AgeUnit unit = Months;  // the panel's first "For last" row, as it starts
  LONG age = 1;           // months or days, by the unit
  Destination destination = NoDestination;
  std::vector<std::string> folders;  // --folder: the registered folders to clean; none: all of them
  bool referenceGiven = false;
  SYSTEMTIME reference = {};  // --reference: the local time ages count back from
};

extern const char* const Usage;

// Reads the command line after the program's name; false once the line naming its problem is printed.
bool ParseArguments(const std::vector<std::string>& arguments, Options* options);
// Prints the one line naming a problem of the command line and returns ExitBadArguments.
int ReportBadArguments(const std::string& problem);

// Loads the product key into CurrentRequest as the window's start does, with the entries in the window's order. The
// key is first loaded in a dry run, which writes nothing, to learn whether it is sound and the command line fits
// it; only then is it loaded for the command, as a dry run when `dryRun`. ExitDone, or what stops the command with
// its line printed and nothing changed.
int LoadProductKey(const Options& options, bool dryRun);

int RunList(const Options& options);
int RunPurge(const Options& options);

// The record of a command, from RunEventHook: one line per action, as it is done (JSON lines with --json), the
// folder being scanned on standard error when it is a terminal, and the summary.
void StartRecord(const Options& options);
void PrintSummary(bool stopped);
// How many actions failed so far.
unsigned long long RecordedFailures();
// Writes a line of the record on standard output as it happens; a record that can no longer be written stops
// the run, as Stop does.
void WriteRecordLine(const std::string& line);
// The text as a JSON string, quotes included; bytes that are not UTF-8 stand for the characters U+0080 to U+00FF.
std::string JsonString(const std::string& text);

// Asks the run to stop as the Stop button does (safe in a signal handler), and whether anything asked.
void AskToStop();
bool WasAskedToStop();

}  // namespace vqpurge
