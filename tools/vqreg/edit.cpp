// vqreg add and delete: one key or value, each in one transaction.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "reg_file.h"
#include "registry_store.h"
#include "vqreg.h"

namespace vqreg {

namespace {

// A REG_DWORD or REG_QWORD number from /d: decimal or 0x hex, at most `largest`; 0 without /d.
bool Number(const ValueOptions& options, const char* type, uint64_t largest, uint64_t* number) {
  const std::string& data = options.data;
  *number = 0;
  if (!options.hasData) return true;
  char* end = nullptr;
  // strtoull reports overflow through errno and does not clear it on success, so an older error
  // would otherwise count against this number.
  errno = 0;
  unsigned long long value = strtoull(data.c_str(), &end, 0);
  // strtoull itself skips leading spaces and accepts a sign, turning "-1" into the largest 64-bit
  // number. Requiring a digit first refuses both.
  bool plain = !data.empty() && isdigit(static_cast<unsigned char>(data[0]));
  // Refuses trailing text as in "12x", and numbers above the type's limit, such as 4294967296 for
  // a REG_DWORD.
  if (!plain || *end != '\0' || errno != 0 || value > largest) {
    char range[96];
    snprintf(range, sizeof range, "a number from 0 to %llu (or 0x0 to 0x%llx)",
             static_cast<unsigned long long>(largest), static_cast<unsigned long long>(largest));
    ReportUsage(std::string(type) + " data must be " + range + ", not \"" + data + "\"");
    return false;
  }
  *number = value;
  return true;
}

// Turns /t and /d into the bytes to store, as reg.exe does: strings with their terminator, a REG_MULTI_SZ
// from strings separated by \0 with a second terminator at the end, REG_DWORD and REG_QWORD from decimal
// or 0x hex, REG_BINARY from hex digits.
bool ValueBytes(const ValueOptions& options, DWORD* type, std::string* bytes) {
  std::string name = options.typed ? options.type : "REG_SZ";
  const std::string& data = options.data;
  uint64_t number;
  if (strcasecmp(name.c_str(), "REG_SZ") == 0 || strcasecmp(name.c_str(), "REG_EXPAND_SZ") == 0) {
    *type = strcasecmp(name.c_str(), "REG_SZ") == 0 ? REG_SZ : REG_EXPAND_SZ;
    *bytes = data + '\0';
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_MULTI_SZ") == 0) {
    *type = REG_MULTI_SZ;
    bytes->clear();
    // For the typed text a\0b, the first round finds the separator at 1, stores "a" with its
    // terminator and goes on at 3. The second finds no separator, so it takes "b" up to the end.
    // With the last terminator the bytes are a, 0, b, 0, 0.
    for (size_t start = 0; start < data.size();) {
      size_t end = std::min(data.find("\\0", start), data.size());
      // An empty string would be stored as a lone terminator, which readers take for the end of
      // the list.
      if (end == start) {
        ReportUsage("REG_MULTI_SZ data cannot hold an empty string, as in \"" + data + "\"");
        return false;
      }
      *bytes += data.substr(start, end - start) + '\0';
      // Steps over the backslash and the zero; after the last string this passes the end and stops
      // the loop.
      start = end + 2;
    }
    *bytes += '\0';
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_DWORD") == 0) {
    *type = REG_DWORD;
    if (!Number(options, "REG_DWORD", 0xFFFFFFFFull, &number)) return false;
    *bytes = vq::DwordBytes(static_cast<uint32_t>(number));
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_QWORD") == 0) {
    *type = REG_QWORD;
    // The low half is stored first: 0x100000002 is written as the bytes of 2 followed by those of
    // 1.
    if (!Number(options, "REG_QWORD", UINT64_MAX, &number)) return false;
    *bytes = vq::DwordBytes(static_cast<uint32_t>(number)) + vq::DwordBytes(static_cast<uint32_t>(number >> 32));
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_BINARY") == 0) {
    *type = REG_BINARY;
    bytes->clear();
    for (size_t i = 0; i < data.size(); i += 2) {
      // With an odd number of digits the last one has no partner, so low is -1 and the data is
      // refused. Empty data passes and gives a value of no bytes.
      int high = vq::HexDigitValue(data[i]), low = i + 1 < data.size() ? vq::HexDigitValue(data[i + 1]) : -1;
      if (high < 0 || low < 0) {
        ReportUsage("REG_BINARY data must be pairs of hex digits, not \"" + data + "\"");
        return false;
      }
      *bytes += static_cast<char>(high << 4 | low);
    }
    return true;
  }
  ReportUsage("unknown type \"" + name +
              "\" (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD or REG_BINARY)");
  return false;
}

}  // namespace

// Checks all the input before opening the hive, so a bad option or bad data changes nothing.
// Without /v or /ve only the key itself is created.
int RunAdd(const std::vector<std::string>& arguments) {
  KeyArgument key;
  ValueOptions options;
  if (!ParseKeyAndOptions(arguments, "vtdf", &key, &options)) return ExitBadInput;
  if (!options.value && (options.typed || options.hasData))
    return ReportUsage("/t and /d need the value named with /v NAME or /ve");
  DWORD type = REG_NONE;
  std::string bytes;
  if (options.value && !ValueBytes(options, &type, &bytes)) return ExitBadInput;

  vq::HiveSession session;
  int64_t id;
  bool created;
  LONG error = session.open(vq::HiveAccess::Create);
  // From here on each step runs only if those before it succeeded. The first error is the one
  // reported, and commit is not reached after it.
  if (error == ERROR_SUCCESS) error = session.createPath(vq::HiveRootKey, key.names, &id, &created);
  if (error == ERROR_SUCCESS && options.value) error = session.setValue(id, options.name, type, bytes);
  if (error == ERROR_SUCCESS) error = session.commit();
  return error ? ReportHiveError(error, key.text) : ExitOk;
}

int RunDelete(const std::vector<std::string>& arguments) {
  KeyArgument key;
  ValueOptions options;
  if (!ParseKeyAndOptions(arguments, "vf", &key, &options)) return ExitBadInput;
  // Only deleting the whole root is refused; a value directly under it can still be named with /v
  // or /ve.
  if (!options.value && key.names.empty()) return ReportUsage("HKEY_LOCAL_MACHINE itself cannot be deleted");

  vq::HiveSession session;
  int64_t id;
  std::string what = key.text;
  LONG error = session.open(vq::HiveAccess::Write);
  if (error == ERROR_SUCCESS) error = session.findPath(vq::HiveRootKey, key.names, &id);
  if (error == ERROR_SUCCESS && options.value) {
    // The value joins the message only once the key is found, so the text shows whether the key or
    // the value was missing.
    what += options.name.empty() ? " (Default)" : " " + options.name;
    error = session.deleteValue(id, options.name);
  } else if (error == ERROR_SUCCESS) {
    // Without a value named, the key goes together with everything below it.
    error = session.deleteTree(id);
  }
  if (error == ERROR_SUCCESS) error = session.commit();
  return error ? ReportHiveError(error, what) : ExitOk;
}

}  // namespace vqreg
