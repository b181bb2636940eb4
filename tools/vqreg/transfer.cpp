// vqreg import and export: .reg files in and out of the hive, each in one transaction.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "reg_file.h"
#include "registry_path.h"
#include "registry_store.h"
#include "vqreg.h"

namespace vqreg {

namespace {

using vq::HiveSession;

// Reads the whole file named; false, saying why, when it cannot be opened or read or is a folder.
bool ReadInputFile(const std::string& file, std::string* bytes, std::string* reason) {
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *reason = strerror(errno);
    return false;
  }
  struct stat status;
  bool ok = fstat(fd, &status) == 0;
  if (!ok) *reason = std::string("cannot be read: ") + strerror(errno);
  // Opening a folder read-only succeeds, so a folder has to be told apart here by its mode.
  if (ok && S_ISDIR(status.st_mode)) {
    *reason = "is a folder, not a .reg file";
    ok = false;
  }
  char chunk[65536];
  ssize_t count;
  // A read may return less than a full chunk, so the loop goes on until 0 marks the end of the
  // file. A read interrupted by a signal (EINTR) is simply tried again.
  while (ok && (count = read(fd, chunk, sizeof chunk)) != 0) {
    if (count > 0) {
      bytes->append(chunk, static_cast<size_t>(count));
    } else if (errno != EINTR) {
      *reason = std::string("cannot be read: ") + strerror(errno);
      ok = false;
    }
  }
  close(fd);
  return ok;
}

// Applies the sections in order; the caller commits only when every one succeeded.
LONG Apply(HiveSession& session, const std::vector<vq::RegFileKey>& keys, std::string* failedKey) {
  // The order of the sections counts: a file that removes a key and then lists it again ends with
  // a new key holding only the later values. The path is noted before any work on it, so the
  // caller can name the key that failed.
  for (const vq::RegFileKey& key : keys) {
    *failedKey = key.path;
    std::vector<std::string> names;
    vq::SplitKeyPath(key.path, &names);
    int64_t id;
    if (key.remove) {
      LONG error = session.findPath(vq::HiveRootKey, names, &id);
      if (error == ERROR_SUCCESS) error = session.deleteTree(id);
      // Removing a key that is not there counts as done, so the same file can be imported twice.
      if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND) return error;
      continue;
    }
    bool created;
    if (LONG error = session.createPath(vq::HiveRootKey, names, &id, &created)) return error;
    for (const vq::RegFileValue& value : key.values) {
      LONG error = value.remove ? session.deleteValue(id, value.name)
                                : session.setValue(id, value.name, value.type, value.data);
      // A missing value is forgiven only for a removal; the same error from setValue ends the
      // import.
      if (error != ERROR_SUCCESS && !(value.remove && error == ERROR_FILE_NOT_FOUND)) return error;
    }
  }
  return ERROR_SUCCESS;
}

// The key and every key below it, parents before their subkeys, subkeys in enumeration order.
LONG Collect(HiveSession& session, int64_t id, std::vector<std::string>& names, std::vector<vq::RegFileKey>* keys) {
  vq::RegFileKey key;
  key.root = HKEY_LOCAL_MACHINE;
  key.path = vq::JoinKeyPath(names);
  std::vector<vq::HiveValue> values;
  if (LONG error = session.values(id, &values)) return error;
  for (vq::HiveValue& value : values)
    key.values.push_back(vq::RegFileValue{std::move(value.name), false, value.type, std::move(value.data)});
  // The key goes in before the recursion below, which is what puts parents ahead of their subkeys.
  keys->push_back(std::move(key));
  std::vector<vq::HiveKey> children;
  if (LONG error = session.subKeys(id, &children)) return error;
  for (const vq::HiveKey& child : children) {
    // One vector of names serves the whole recursion as the current path. With {"A"} and a child
    // "B", the call sees {"A", "B"} and the pop restores {"A"}; popping before the error test
    // keeps the vector balanced on failure too.
    names.push_back(child.name);
    LONG error = Collect(session, child.id, names, keys);
    names.pop_back();
    if (error) return error;
  }
  return ERROR_SUCCESS;
}

}  // namespace

int RunImport(const std::vector<std::string>& arguments) {
  // /cp N: the Windows code page of a REGEDIT4 file that is not UTF-8 (by default 1252).
  int codePage = 1252;
  // The option is recognised only after the file name: "/cp 1252 x.reg" gets the usage message.
  const bool named = arguments.size() == 3 && strcasecmp(arguments[1].c_str(), "/cp") == 0;
  if (named) {
    char* end = nullptr;
    long number = strtol(arguments[2].c_str(), &end, 10);
    // strtol stops at the first character that is no digit, so "1252x" leaves end on the x and is
    // refused. A number too large for long comes back as the largest or smallest long, which the
    // range test refuses.
    if (arguments[2].empty() || *end != '\0' || number <= 0 || number > 65535)
      return ReportUsage("/cp needs a code page number, not \"" + arguments[2] + "\"");
    codePage = static_cast<int>(number);
  }
  if (arguments.size() != 1 && !named) return ReportUsage("import takes one FILE.reg, and /cp N");
  const std::string& file = arguments[0];
  std::string bytes, reason;
  if (!ReadInputFile(file, &bytes, &reason)) {
    fprintf(stderr, "vqreg: %s: %s; nothing was imported\n", file.c_str(), reason.c_str());
    return ExitBadInput;
  }
  std::vector<vq::RegFileKey> keys;
  vq::RegFileError problem;
  if (!vq::ReadRegFile(bytes, &keys, &problem, codePage)) {
    fprintf(stderr, "%s:%d: %s\n", file.c_str(), problem.line, problem.what.c_str());
    return ExitBadInput;
  }
  // Apply uses only the path and puts it below the hive's root, so a key of another root would
  // land under HKEY_LOCAL_MACHINE if it got past here. All keys are checked before the session
  // opens, so one wrong root stops the import before the hive is touched.
  for (const vq::RegFileKey& key : keys) {
    if (key.root != HKEY_LOCAL_MACHINE) {
      fprintf(stderr, "%s:%d: only HKEY_LOCAL_MACHINE is kept in the hive, not %s\n", file.c_str(), key.line,
              std::string(vq::RootKeyName(key.root)).c_str());
      return ExitBadInput;
    }
  }
  HiveSession session;
  std::string failedKey;
  LONG error = session.open(vq::HiveAccess::Create);
  // Each step runs only if the one before succeeded, so a failure in Apply returns without
  // reaching the commit.
  if (error == ERROR_SUCCESS) error = Apply(session, keys, &failedKey);
  if (error == ERROR_SUCCESS) error = session.commit();
  return error ? ReportHiveError(error, FullKeyName(failedKey)) : ExitOk;
}

int RunExport(const std::vector<std::string>& arguments) {
  if (arguments.size() > 2) return ReportUsage("export takes at most KEY and FILE.reg");
  KeyArgument key;
  // Without a KEY the whole of HKEY_LOCAL_MACHINE is exported.
  if (!ParseKeyArgument(arguments.empty() ? "HKEY_LOCAL_MACHINE" : arguments[0], &key)) return ExitBadInput;
  HiveSession session;
  int64_t id;
  std::vector<std::string> names;
  std::vector<vq::RegFileKey> keys;
  LONG error = session.open(vq::HiveAccess::Read);
  if (error == ERROR_SUCCESS) error = session.findPath(vq::HiveRootKey, key.names, &id, &names);
  // The exported paths start from the names findPath filled in, not from those given on the
  // command line.
  if (error == ERROR_SUCCESS) error = Collect(session, id, names, &keys);
  if (error) return ReportHiveError(error, key.text);
  std::string text, problem;
  // The whole text is built before the output file is opened, because opening truncates it: an
  // export that fails up to here leaves an existing file as it was.
  if (!vq::WriteRegFile(keys, &text, &problem)) {
    fprintf(stderr, "vqreg: cannot export: %s\n", problem.c_str());
    return ExitBadInput;
  }
  if (arguments.size() < 2) {
    fwrite(text.data(), 1, text.size(), stdout);
    return fflush(stdout) == 0 ? ExitOk : ExitBadInput;
  }
  // A file is written as regedit writes its files, which every regedit reads.
  text = vq::Utf16RegFile(text);
  std::ofstream out(arguments[1], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing writes out what is still buffered, so the test comes after it. A failed open, write or
  // close each leaves the stream in a failed state, and the one test catches all three.
  out.close();
  if (!out) {
    fprintf(stderr, "vqreg: %s: cannot be written\n", arguments[1].c_str());
    return ExitBadInput;
  }
  return ExitOk;
}

}  // namespace vqreg
