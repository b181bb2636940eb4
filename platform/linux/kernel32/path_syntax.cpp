// Windows paths taken apart and normalized as Win32 does, before any look at the disk; GetFullPathNameA.
#include "path_syntax.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "win_files.h"

namespace vq {
namespace {

bool HasDrive(const char* path) { return isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':'; }

// Appends the components of `rest` to `parts`, split at the separators given, empty ones dropped; unless
// verbatim, "." goes and ".." takes the previous component away.
void AppendComponents(std::string_view rest, bool verbatim, std::vector<std::string>* parts) {
  const char* separators = verbatim ? "\\" : "\\/";
  for (size_t start = 0; start < rest.size();) {
    size_t end = rest.find_first_of(separators, start);
    if (end == std::string_view::npos) end = rest.size();
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || (!verbatim && part == ".")) continue;
    if (!verbatim && part == "..") {
      if (!parts->empty()) parts->pop_back();
      continue;
    }
    parts->emplace_back(part);
  }
}

}  // namespace

bool ParseWindowsPath(const char* path, WindowsPath* parsed) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (strnlen(path, MAX_PATH) >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  // Filled in place: a caller that parses many paths into one record reuses what it allocated.
  WindowsPath& result = *parsed;
  result.parts.clear();
  result.verbatim = strncmp(path, "\\\\?\\", 4) == 0;
  const char* start = result.verbatim ? path + 4 : path;
  if (!HasDrive(start) || (result.verbatim && start[2] != '\0' && start[2] != '\\')) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  result.drive = static_cast<char>(tolower(static_cast<unsigned char>(start[0])));
  const size_t length = strlen(start);
  result.endsWithSeparator = length > 2 && (start[length - 1] == '\\' || (!result.verbatim && start[length - 1] == '/'));
  AppendComponents(std::string_view(start + 2, length - 2), result.verbatim, &result.parts);
  if (!result.verbatim) {
    for (size_t i = 0; i + 1 < result.parts.size(); i++)
      if (result.parts[i].back() == '.') result.parts[i].pop_back();
    if (!result.parts.empty()) {
      std::string& last = result.parts.back();
      while (!last.empty() && (last.back() == '.' || last.back() == ' ')) last.pop_back();
      if (last.empty()) {
        result.parts.pop_back();
        result.endsWithSeparator = true;
      }
    }
  }
  return true;
}

}  // namespace vq

// The normalized path ("D:\Data\Work", a drive's root "D:\"), ending with "\" when the path given did;
// a verbatim path comes back as it was. Without a drive letter it fails (ERROR_PATH_NOT_FOUND): there is no
// current folder. The return value is that of Win32: the length without terminator, or the size needed
// with it when the buffer is too small. `filePart` points at the last component, or is NULL.
DWORD GetFullPathNameA(LPCSTR path, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
  vq::WindowsPath parsed;
  if (!vq::ParseWindowsPath(path, &parsed)) return 0;
  std::string full;
  size_t lastStart = std::string::npos;
  if (parsed.verbatim) {
    full = path;
    if (!parsed.parts.empty() && !parsed.endsWithSeparator) lastStart = full.rfind('\\') + 1;
  } else {
    full = std::string(1, path[0]) + ":\\";
    for (size_t i = 0; i < parsed.parts.size(); i++) {
      if (i > 0) full += '\\';
      lastStart = full.size();
      full += parsed.parts[i];
    }
    if (!parsed.parts.empty() && parsed.endsWithSeparator) {
      full += '\\';
      lastStart = std::string::npos;
    }
  }
  if (!buffer || bufferLength < full.size() + 1) return static_cast<DWORD>(full.size() + 1);
  memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart) *filePart = lastStart == std::string::npos ? nullptr : buffer + lastStart;
  return static_cast<DWORD>(full.size());
}
