// The one list of the cases where an implementation of Win32 is known to differ from what Windows documents,
// each with its reason, and the reporting of those cases: they still run, their result is printed, and a
// listed case that starts agreeing fails, as does a listed case of this program that did not run.
#include <iostream>
#include <set>

#include "conformance/conformance.h"

namespace {

// Keeps conformance checks with a known deviation from failing the run, without letting the list
// go stale. ReportKnownDifference looks a check up by name, implementation and program; a listed
// one is marked as seen and then either printed with its reason or, if it agrees with Windows
// after all, turned into a failure. When the program ends, a test environment goes through the
// same list and fails for each row of this run that was never marked. The rows' addresses tie the
// two halves together.
struct KnownDifference {
  // Compared as text with what Implementation() returns. A row for one implementation has no
  // effect under another, where the same check must pass.
  const char* implementation;
  const char* program;  // the conformance program holding the case
  // Has to equal the full name the test builds, suffix included, such as "year 30828: refused". A
  // single table row in a test can therefore need several rows here, one for each check that
  // differs.
  const char* name;     // the case and what is checked of it, as the test names it
  const char* reason;
};

// Wine 8 (Debian 12) under the Windows build's tests.
const char* const WineLinks =
    "Wine's CreateSymbolicLinkA reports success and makes no link, and Wine shows a Linux link as what it points "
    "to: no link ever carries the reparse point bit";
// A reason shared by several rows has a constant of its own; a reason that belongs to one row is
// written in that row.
const char* const WineFolderReadOnly = "Wine keeps no read-only mark on a folder: SetFileAttributesA drops it";
const char* const WineMaxPath =
    "Wine's ANSI path calls take paths of MAX_PATH characters and more, where Windows refuses them with "
    "ERROR_FILENAME_EXCED_RANGE";
// The path test expects \\?\D:\Data.\Work.. back unchanged. Dropping dots alters both the text and
// its length, hence two rows.
const char* const WineVerbatim =
    "Wine's GetFullPathNameA drops the trailing dots of the components of a \"\\\\?\\\" path; Windows passes "
    "such a path on as given";
const char* const WineSetFileTimeRights = "Wine's SetFileTime does not check that the handle has FILE_WRITE_ATTRIBUTES";

const char* const WineValueOrder =
    "Wine enumerates a key's values by name; Windows in the order they were made, a rewrite keeping the place";
const char* const WineUnterminated =
    "Wine's RegQueryValueExA adds a terminator to a string value stored without one and counts it in the size, "
    "so the stored size no longer fits; Windows gives the bytes as stored";

// 1900 divides by 100 but not by 400, so February ends on the 28th. As Wine accepts the date, no
// error is set either, and the check of the error code differs along with the refusal.
const char* const WineFebruary1900 =
    "Wine's SystemTimeToFileTime takes February 29 of 1900, a century year that was no leap year";
// The test uses January 1, 30828, which a FILETIME can still hold, as its range runs into
// September of that year. The limit on the year is thus a rule of its own and does not follow from
// overflow.
const char* const WineYear30828 =
    "Wine's SystemTimeToFileTime takes the year 30828 (up to the end of the FILETIME range); Windows takes years "
    "1601 to 30827";

// 259 characters and the backslash make 260, and the terminator would be the 261st in a buffer of
// 260.
const char* const WineBackslash =
    "Wine's PathAddBackslashA appends to a path of 259 characters, making one of MAX_PATH characters that no "
    "MAX_PATH buffer holds; Windows returns NULL";
const char* const WinePretty =
    "Wine's PathMakePrettyA keeps the first letter in capitals (\"Readme.txt\"); Windows lowers the whole path";

// Going from 3 to 4 overshoots the limit by 1, so Wine lands on 1 where Windows lands on 0. The
// next step gives 2 against 1: once the positions part they stay apart, so the checks after it are
// listed too.
const char* const WineStep =
    "Wine's PBM_STEPIT wraps a position past the high limit by what it overshot (0..3 goes 3, 1, 2); Windows "
    "starts over from the beginning (3, 0, 1), and the later positions follow from that";
// For "-3" the negative number read as unsigned 32 bits is 4294967293, reported as translated.
// Both the value and the translated flag differ, so each has a row.
const char* const WineUnsignedMinus =
    "Wine's GetDlgItemInt takes a minus sign in an unsigned read and answers the negative number as unsigned; "
    "Windows stops at the sign, a character that is no digit, and translates nothing";
// This is the one int whose magnitude, 2147483648, is larger than INT_MAX.
const char* const WineIntMin =
    "Wine's GetDlgItemInt refuses -2147483648 in a signed read; Windows takes every value from INT_MIN to INT_MAX";

// No two rows may agree in implementation, program and name. Find returns the first match, so the
// second would never be marked and would fail at the end of a whole run. Quotes and backslashes
// are escaped here, while the comparison is with the text as the test builds it.
const KnownDifference List[] = {
    {"Wine", "kernel32_files_test", "kinds: count", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofile: listed", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofile: attributes listed", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofile: GetFileAttributesA", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofolder: listed", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofolder: attributes listed", WineLinks},
    {"Wine", "kernel32_files_test", "kind linktofolder: GetFileAttributesA", WineLinks},
    {"Wine", "kernel32_files_test", "kind readonlyfolder: attributes listed", WineFolderReadOnly},
    {"Wine", "kernel32_files_test", "kind readonlyfolder: GetFileAttributesA", WineFolderReadOnly},
    {"Wine", "kernel32_files_test", "a file: search error",
     "Wine's FindFirstFileA answers ERROR_INVALID_NAME (123) for a file where the folder should be; Windows "
     "answers ERROR_DIRECTORY (267)"},
    {"Wine", "kernel32_files_test", "SetFileTime all ones: access time kept",
     "Wine does not take an access time of 0xFFFFFFFF:0xFFFFFFFF as \"keep the access time for this handle\": "
     "the read through the handle moves it"},
    {"Wine", "kernel32_files_test", "SetFileTime without FILE_WRITE_ATTRIBUTES", WineSetFileTimeRights},
    {"Wine", "kernel32_files_test", "SetFileTime without FILE_WRITE_ATTRIBUTES: error", WineSetFileTimeRights},
    {"Wine", "kernel32_paths_test", "a verbatim path is kept as given: full path", WineVerbatim},
    {"Wine", "kernel32_paths_test", "a verbatim path is kept as given: length", WineVerbatim},
    {"Wine", "kernel32_paths_test", "MAX_PATH characters: attributes", WineMaxPath},
    {"Wine", "kernel32_paths_test", "MAX_PATH characters: error", WineMaxPath},
    {"Wine", "kernel32_paths_test", "MAX_PATH characters: PathFileExistsA", WineMaxPath},
    {"Wine", "kernel32_paths_test", "unmapped drive: error",
     "Wine answers ERROR_FILE_NOT_FOUND (2) for a path on a drive letter it does not map; Windows "
     "ERROR_PATH_NOT_FOUND (3)"},
    {"Wine", "kernel32_time_test", "February 29 of 1900: refused", WineFebruary1900},
    {"Wine", "kernel32_time_test", "February 29 of 1900: error", WineFebruary1900},
    {"Wine", "kernel32_time_test", "year 30828: refused", WineYear30828},
    {"Wine", "kernel32_time_test", "year 30828: error", WineYear30828},
    {"Wine", "shell32_test", "259 characters: no room: NULL", WineBackslash},
    {"Wine", "shell32_test", "259 characters: no room: left alone", WineBackslash},
    {"Wine", "shell32_test", "PathMakePrettyA \"README.TXT\": path", WinePretty},
    {"Wine", "shell32_test", "PathMakePrettyA \"FILE1.DAT\": path", WinePretty},
    {"Wine", "shell32_test", "PathMakePrettyA \"D:\\DATA\\WORK\": path", WinePretty},
    {"Wine", "shell32_test", "PathMakePrettyA \"\": result",
     "Wine's PathMakePrettyA answers TRUE for an empty path, which it did not convert"},
    {"Wine", "comctl32_test", "progress: step 3 position", WineStep},
    {"Wine", "comctl32_test", "progress: step 4 position", WineStep},
    {"Wine", "comctl32_test", "progress: PBM_SETPOS returns the old position", WineStep},
    {"Wine", "comctl32_test", "sorted combo: an invalid index clears the selection",
     "Wine's CB_SETCURSEL with an index past the end answers CB_ERR and keeps the selection; Windows clears it"},
    {"Wine", "comctl32_test", "GetDlgItemInt \"-3\": value", WineUnsignedMinus},
    {"Wine", "comctl32_test", "GetDlgItemInt \"-3\": translated", WineUnsignedMinus},
    {"Wine", "comctl32_test", "GetDlgItemInt \"-2147483648\" signed: value", WineIntMin},
    {"Wine", "comctl32_test", "GetDlgItemInt \"-2147483648\" signed: translated", WineIntMin},
    {"Wine", "comctl32_test", "list: inserting gives each row the unticked image",
     "Wine's list view gives a row inserted into a list with check boxes the unticked image without sending "
     "LVN_ITEMCHANGED; Windows reports that change"},
    {"Wine", "advapi32_test", "subkey order: by name in upper case",
     "Wine's registry orders subkey names compared in lower case, so \"_\" sorts before the letters; Windows "
     "compares them in upper case"},
    {"Wine", "advapi32_test", "value order: creation", WineValueOrder},
    {"Wine", "advapi32_test", "value order: after a rewrite in other case", WineValueOrder},
    {"Wine", "advapi32_test", "value order: after a deletion", WineValueOrder},
    {"Wine", "advapi32_test", "value \"unterminated\": status", WineUnterminated},
    {"Wine", "advapi32_test", "value \"unterminated\": bytes", WineUnterminated},
    {"Wine", "advapi32_test", "unterminated string, larger buffer: size", WineUnterminated},
};

// The rows that have come up in this run, filled by ReportKnownDifference and read by TearDown.
// The addresses can serve as keys because List is a constant array that never moves, and a check
// reported twice counts once.
std::set<const KnownDifference*> Reported;

// Returns a pointer into List, valid for the whole run, or null for a check that is not listed,
// which is no error. The std::string wrappers make the comparisons go by text and not by address.
const KnownDifference* Find(const std::string& name) {
  for (const KnownDifference& known : List)
    if (name == known.name && std::string(known.implementation) == Implementation() &&
        std::string(known.program) == VQ_CONFORMANCE_PROGRAM)
      return &known;
  return nullptr;
}

// At the end of a whole run of the program, every listed case of it has been reported.
class EveryKnownDifferenceRan : public ::testing::Environment {
 public:
  // Runs after the last test, when whatever was going to be reported has been. A failure added
  // here still makes the whole program fail.
  void TearDown() override {
    // A filtered run leaves tests out on purpose, and their rows would look as if they were gone.
    // Any filter other than the default "*" therefore skips the check.
    if (::testing::GTEST_FLAG(filter) != "*") return;
    // Rows for other programs or implementations are passed over. A run of kernel32_time_test
    // under Wine has to account for its four rows and no more.
    for (const KnownDifference& known : List)
      if (std::string(known.implementation) == Implementation() &&
          std::string(known.program) == VQ_CONFORMANCE_PROGRAM && !Reported.count(&known))
        ADD_FAILURE() << "the known difference \"" << known.name << "\" of " << known.implementation
                      << " was not run: the list names a case that is gone";
  }
};

// Initializing this constant registers the environment before main runs the tests; its value is
// not used, hence maybe_unused. Googletest takes ownership of the object and deletes it, so it
// must come from new and must not be deleted here.
[[maybe_unused]] const bool Registered = ::testing::AddGlobalTestEnvironment(new EveryKnownDifferenceRan) != nullptr;

}  // namespace

// False means the check is not listed and the caller has to judge it. True means it has been dealt
// with here, even when that meant adding a failure, so the caller must not report it again.
bool ReportKnownDifference(const std::string& name, bool agrees, const std::string& got, const std::string& expected) {
  const KnownDifference* known = Find(name);
  if (!known) return false;
  // Marked before looking at `agrees`, since a check that now agrees did run. Otherwise TearDown
  // would add a second, misleading failure saying that the case is gone.
  Reported.insert(known);
  // A row that no longer applies would hide a later regression, so agreement counts as a failure
  // until the row is removed.
  if (agrees) {
    ADD_FAILURE() << name << ": listed as a known difference of " << known->implementation
                  << ", but it now agrees with Windows (" << got << "): take it off the list";
  } else {
    // Printing adds no failure, so the test can still pass. Googletest keeps only the last value
    // recorded under a key within a test, so where several known differences occur in one test,
    // this output is the complete account.
    std::cout << "[  KNOWN   ] " << name << ": " << known->implementation << " gives " << got << ", Windows "
              << expected << " (" << known->reason << ")" << std::endl;
    ::testing::Test::RecordProperty("known difference", name);
  }
  return true;
}
