// vqreg add and delete: one key or value, each in one transaction.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "reg_file.h"
#include "registry_store.h"
#include "vqreg.h"

namespace vqreg {

namespace {

// Turns /t and /d into the bytes to store: strings with their terminator, a REG_DWORD from decimal or 0x
// hex, REG_BINARY from hex digits.
bool ValueBytes(const ValueOptions& options, DWORD* type, std::string* bytes) {
  std::string name = options.typed ? options.type : "REG_SZ";
  const std::string& data = options.data;
  if (strcasecmp(name.c_str(), "REG_SZ") == 0 || strcasecmp(name.c_str(), "REG_EXPAND_SZ") == 0) {
    *type = strcasecmp(name.c_str(), "REG_SZ") == 0 ? REG_SZ : REG_EXPAND_SZ;
    *bytes = data + '\0';
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_DWORD") == 0) {
    *type = REG_DWORD;
    unsigned long long number = 0;
    if (options.hasData) {
      char* end = nullptr;
      errno = 0;
      number = strtoull(data.c_str(), &end, 0);
      bool plain = !data.empty() && isdigit(static_cast<unsigned char>(data[0]));
      if (!plain || *end != '\0' || errno != 0 || number > 0xFFFFFFFFull) {
        ReportUsage("REG_DWORD data must be a number from 0 to 4294967295 (or 0x0 to 0xffffffff), not \"" + data +
                    "\"");
        return false;
      }
    }
    *bytes = vq::DwordBytes(static_cast<uint32_t>(number));
    return true;
  }
  if (strcasecmp(name.c_str(), "REG_BINARY") == 0) {
    *type = REG_BINARY;
    bytes->clear();
    for (size_t i = 0; i < data.size(); i += 2) {
      int high = vq::HexDigitValue(data[i]), low = i + 1 < data.size() ? vq::HexDigitValue(data[i + 1]) : -1;
      if (high < 0 || low < 0) {
        ReportUsage("REG_BINARY data must be pairs of hex digits, not \"" + data + "\"");
        return false;
      }
      *bytes += static_cast<char>(high << 4 | low);
    }
    return true;
  }
  ReportUsage("unknown type \"" + name + "\" (REG_SZ, REG_EXPAND_SZ, REG_DWORD or REG_BINARY)");
  return false;
}

}  // namespace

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
  if (error == ERROR_SUCCESS) error = session.createPath(vq::HiveRootKey, key.names, &id, &created);
  if (error == ERROR_SUCCESS && options.value) error = session.setValue(id, options.name, type, bytes);
  if (error == ERROR_SUCCESS) error = session.commit();
  return error ? ReportHiveError(error, key.text) : ExitOk;
}

int RunDelete(const std::vector<std::string>& arguments) {
  KeyArgument key;
  ValueOptions options;
  if (!ParseKeyAndOptions(arguments, "vf", &key, &options)) return ExitBadInput;
  if (!options.value && key.names.empty()) return ReportUsage("HKEY_LOCAL_MACHINE itself cannot be deleted");

  vq::HiveSession session;
  int64_t id;
  std::string what = key.text;
  LONG error = session.open(vq::HiveAccess::Write);
  if (error == ERROR_SUCCESS) error = session.findPath(vq::HiveRootKey, key.names, &id);
  if (error == ERROR_SUCCESS && options.value) {
    what += options.name.empty() ? " (Default)" : " " + options.name;
    error = session.deleteValue(id, options.name);
  } else if (error == ERROR_SUCCESS) {
    error = session.deleteTree(id);
  }
  if (error == ERROR_SUCCESS) error = session.commit();
  return error ? ReportHiveError(error, what) : ExitOk;
}

}  // namespace vqreg
