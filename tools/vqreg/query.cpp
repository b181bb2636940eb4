// vqreg query: a key's values and subkeys, or one value, printed as reg.exe prints them.
#include <cinttypes>
#include <cstdio>

#include "reg_file.h"
#include "registry_path.h"
#include "registry_store.h"
#include "vqreg.h"

namespace vqreg {

namespace {

// Looks up one key and prints either a single value or all its values followed by its subkeys.
// RunQuery does the reading and hands each value to PrintValue, which gets the type's name from
// TypeName and the readable data from DataText. Everything needed is read before the first line is
// printed, so a failed query leaves standard output empty.
std::string TypeName(DWORD type) {
  switch (type) {
    case REG_NONE: return "REG_NONE";
    case REG_SZ: return "REG_SZ";
    case REG_EXPAND_SZ: return "REG_EXPAND_SZ";
    case REG_BINARY: return "REG_BINARY";
    case REG_DWORD: return "REG_DWORD";
    case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
    case REG_LINK: return "REG_LINK";
    case REG_MULTI_SZ: return "REG_MULTI_SZ";
    case REG_QWORD: return "REG_QWORD";
    // A type without a name is shown by its number in hex: 100 becomes 0x64.
    default: return "0x" + [&] {
      char number[16];
      snprintf(number, sizeof number, "%x", type);
      return std::string(number);
    }();
  }
}

// Strings up to their terminator (the strings of a REG_MULTI_SZ joined with \0), numbers in hex, anything
// else as hex bytes.
std::string DataText(const vq::HiveValue& value) {
  const std::string& data = value.data;
  char number[32];
  // Without a terminator, find gives npos and the whole data is shown.
  if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) return data.substr(0, data.find('\0'));
  if (value.type == REG_MULTI_SZ) {
    std::string text;
    // The bytes a, 0, b, 0, 0 give the text a\0b, the form that add takes in /d. An empty string
    // ends the list, so anything after it is not shown.
    for (size_t start = 0; start < data.size() && data[start] != '\0';) {
      size_t end = std::min(data.find('\0', start), data.size());
      text += (text.empty() ? "" : "\\0") + data.substr(start, end - start);
      start = end + 1;
    }
    return text;
  }
  // A number of the wrong length, such as a REG_DWORD of three bytes, falls through to the hex
  // bytes below.
  if ((value.type == REG_DWORD && data.size() == 4) || (value.type == REG_QWORD && data.size() == 8)) {
    snprintf(number, sizeof number, "0x%" PRIx64, vq::LittleEndianNumber(data));
    return number;
  }
  std::string text;
  for (char c : data) {
    // Without the cast, a byte of 0x80 or more could be negative as a char and print as FFFFFF80.
    snprintf(number, sizeof number, "%02X", static_cast<uint8_t>(c));
    text += number;
  }
  return text;
}

void PrintValue(const vq::HiveValue& value) {
  printf("    %s    %s    %s\n", value.name.empty() ? "(Default)" : value.name.c_str(), TypeName(value.type).c_str(),
         DataText(value).c_str());
}

}  // namespace

int RunQuery(const std::vector<std::string>& arguments) {
  KeyArgument key;
  ValueOptions options;
  // "query KEY VALUE" is "query KEY /v VALUE".
  bool positional = arguments.size() == 2 && arguments[1].substr(0, 1) != "/";
  // An empty second argument also counts as a VALUE and asks for the key's unnamed value. A name
  // that starts with a slash has to be given with /v.
  std::vector<std::string> named = positional ? std::vector<std::string>{arguments[0], "/v", arguments[1]} : arguments;
  if (!ParseKeyAndOptions(named, "v", &key, &options)) return ExitBadInput;

  vq::HiveSession session;
  int64_t id;
  std::vector<std::string> names;
  LONG error = session.open(vq::HiveAccess::Read);
  if (error == ERROR_SUCCESS) error = session.findPath(vq::HiveRootKey, key.names, &id, &names);
  if (error) return ReportHiveError(error, key.text);
  // The heading uses the names returned by the lookup under the long root name, even when HKLM was
  // typed.
  std::string shown = FullKeyName(vq::JoinKeyPath(names));
  if (options.value) {
    vq::HiveValue value;
    if ((error = session.findValue(id, options.name, &value)))
      return ReportHiveError(error, shown + (options.name.empty() ? " (Default)" : " " + options.name));
    printf("\n%s\n", shown.c_str());
    PrintValue(value);
    return ExitOk;
  }
  std::vector<vq::HiveValue> values;
  std::vector<vq::HiveKey> children;
  // The second read is skipped when the first fails, so error holds the failure that is reported.
  if ((error = session.values(id, &values)) || (error = session.subKeys(id, &children)))
    return ReportHiveError(error, shown);
  printf("\n%s\n", shown.c_str());
  for (const vq::HiveValue& value : values) PrintValue(value);
  if (!children.empty()) printf("\n");
  for (const vq::HiveKey& child : children) printf("%s\\%s\n", shown.c_str(), child.name.c_str());
  return ExitOk;
}

}  // namespace vqreg
