// vqpurge's command line: the command, the rule in the options panel's ranges, the folders, where the files go.
#include <cstdio>
#include <cstring>

#include "ui/panel_commands.h"
#include "vqpurge.h"

namespace vqpurge {

// Turns the command line into an Options, or prints one line about the first problem met and
// returns false. ParseArguments walks the arguments once, looks each option up in the two pairs of
// tables, and passes ages to ParseAge and times to ParseReference. It counts rules and
// destinations on the way and judges the counts after the loop, so their order on the command line
// does not matter. After a failure the Options may be half filled, and main exits without using
// it.
const char* const Usage =
    "usage: vqpurge list [--json]\n"
    "       vqpurge purge RULE [--folder PATH]... (--trash | --permanent | --dry-run) [--json] [--reference TIME]\n"
    "       vqpurge --help | --version\n"
    "Purges the data files of the Velmora Q product line as vqclean's Purge does, without its window. RULE is\n"
    "--all, --previous, --not-accessed N(months|days) or --not-modified N(months|days), with 1 to 12 months or\n"
    "1 to 30 days. Without --folder every registered folder is cleaned. --trash sends the files to the Trash,\n"
    "--permanent deletes them, --dry-run changes nothing and prints what a purge would do. --reference counts\n"
    "ages back from a local time (2025-03-31T12:00:00) instead of now. list prints what start-up loads.\n"
    "Exit status: 0 done, 1 some action failed, 2 bad arguments, 3 the product key refused, 4 stopped.\n"
    "See vqpurge(1).\n";

// Returns the exit code so that a caller can print and leave in one statement, as LoadProductKey's
// check of the command line does.
int ReportBadArguments(const std::string& problem) {
  fprintf(stderr, "vqpurge: %s; see vqpurge --help\n", problem.c_str());
  return ExitBadArguments;
}

namespace {

// RuleOptions and RuleModes are matched by index: an option's place here picks its mode there, so
// a new rule must go into both at the same place.
const char* const RuleOptions[] = {"--all", "--previous", "--not-accessed", "--not-modified"};
const CleanMode RuleModes[] = {AllFiles, PreviousVersion, NotAccessed, NotModified};
const char* const DestinationOptions[] = {"--trash", "--permanent", "--dry-run"};
const Destination Destinations[] = {ToTrash, Permanently, Preview};

bool Fail(const std::string& problem) {
  ReportBadArguments(problem);
  return false;
}

// Reads the digits at *text into *number (capped far above any range), moving past them; false without any.
bool ReadNumber(const char** text, unsigned* number) {
  const char* start = *text;
  *number = 0;
  // Digits past the cap are still consumed but no longer added: 9999999 stops growing at 999999,
  // so a long number cannot wrap round into the valid range.
  for (; **text >= '0' && **text <= '9'; (*text)++)
    if (*number <= 100000) *number = *number * 10 + (unsigned)(**text - '0');
  return *text != start;
}

// "3months", "1month", "10days", "1day": the age of an age rule, checked with the panel's own messages.
bool ParseAge(const std::string& option, const std::string& value, Options* options) {
  const char* text = value.c_str();
  unsigned number = 0;
  bool read = ReadNumber(&text, &number);
  // The unit must be all that is left after the digits: "3months" leaves "months", while "3
  // months" leaves a leading space and is refused.
  if (read && (strcmp(text, "months") == 0 || strcmp(text, "month") == 0)) {
    options->unit = Months;
  } else if (read && (strcmp(text, "days") == 0 || strcmp(text, "day") == 0)) {
    options->unit = Days;
  } else {
    return Fail(option + " takes N months or N days, as 3months or 10days, not \"" + value + "\"");
  }
  // Needs the mode, which ParseArguments stores before it calls here, and the unit set just above.
  if (const char* problem = AgeInputProblem(options->mode, options->unit, number, number)) return Fail(problem);
  options->age = (LONG)number;
  return true;
}

// "2025-03-31T12:00:00" (or with a space for the "T"): a local time, checked as a date.
bool ParseReference(const std::string& value, Options* options) {
  const char* text = value.c_str();
  // separators[i] is what must follow field i; the final '\0' makes the text end after the
  // seconds, so "12:00:00Z" is refused.
  const char separators[] = {'-', '-', 'T', ':', ':', '\0'};
  unsigned fields[6] = {};
  bool read = true;
  for (int i = 0; i < 6 && read; i++) {
    const char* start = text;
    // ReadNumber has to run first, since it moves text past the digits whose count is then
    // compared: "2025" gives 4, while a month written "3" gives 1 and fails.
    read = ReadNumber(&text, &fields[i]) && text - start == (i == 0 ? 4 : 2) &&
           (*text == separators[i] || (i == 2 && *text == ' '));
    if (read && *text != '\0') text++;
  }
  SYSTEMTIME time = {};
  time.wYear = (WORD)fields[0];
  time.wMonth = (WORD)fields[1];
  time.wDay = (WORD)fields[2];
  time.wHour = (WORD)fields[3];
  time.wMinute = (WORD)fields[4];
  time.wSecond = (WORD)fields[5];
  FILETIME moment;
  // The round trip fills in the day of the week, as GetLocalTime gives it.
  if (!read || !SystemTimeToFileTime(&time, &moment) || !FileTimeToSystemTime(&moment, &time))
    return Fail("--reference takes a local time as 2025-03-31T12:00:00, not \"" + value + "\"");
  options->referenceGiven = true;
  options->reference = time;
  return true;
}

// The index of `word` in `words`, or -1.
template <size_t Count>
int IndexOf(const char* const (&words)[Count], const std::string& word) {
  for (size_t i = 0; i < Count; i++)
    if (word == words[i]) return (int)i;
  return -1;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& arguments, Options* options) {
  if (arguments.empty()) return Fail("a command is needed: list or purge");
  if (arguments[0] != "list" && arguments[0] != "purge") return Fail("unknown command \"" + arguments[0] + "\"");
  options->list = arguments[0] == "list";
  int rules = 0, destinations = 0;
  for (size_t i = 1; i < arguments.size(); i++) {
    // "--option=value" or "--option value" for the options that take a value.
    std::string option = arguments[i], value;
    bool joined = option.rfind("--", 0) == 0 && option.find('=') != std::string::npos;
    if (joined) {
      // The value is cut out before option is shortened, and at the first '=', so
      // "--folder=C:\a=b" gives the folder "C:\a=b".
      value = option.substr(option.find('=') + 1);
      option = option.substr(0, option.find('='));
    }
    int rule = IndexOf(RuleOptions, option);
    int destination = IndexOf(DestinationOptions, option);
    bool takesValue = option == "--folder" || option == "--reference" || (rule >= 0 && IsAgeMode(RuleModes[rule]));
    if (!takesValue && rule < 0 && destination < 0 && option != "--json")
      return Fail("unexpected argument \"" + arguments[i] + "\"");
    if (options->list && option != "--json") return Fail("list takes no option but --json, not " + option);
    // Two mismatches end here: "--json=x" brings a value the option does not take, and "--folder"
    // as the last argument has none to follow it.
    if (joined != takesValue && (joined || i + 1 >= arguments.size()))
      return Fail(joined ? option + " takes no value" : option + " needs a value");
    if (takesValue && !joined) value = arguments[++i];
    if (option == "--json") {
      options->json = true;
    } else if (option == "--folder") {
      options->folders.push_back(value);
    } else if (option == "--reference") {
      if (!ParseReference(value, options)) return false;
    } else if (rule >= 0) {
      rules++;
      options->ruleGiven = true;
      options->mode = RuleModes[rule];
      if (IsAgeMode(options->mode) && !ParseAge(option, value, options)) return false;
    } else {
      destinations++;
      options->destination = Destinations[destination];
    }
  }
  if (options->list) return true;
  if (rules == 0) return Fail("purge needs a rule: --all, --previous, --not-accessed N or --not-modified N");
  if (rules > 1) return Fail("purge takes one rule");
  // A repeated option counts twice, so "--trash --trash" is refused just as "--trash --dry-run"
  // is.
  if (destinations != 1) return Fail("purge takes one of --trash, --permanent and --dry-run");
  return true;
}

}  // namespace vqpurge
