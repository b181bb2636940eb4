// Windows paths ("D:\Data\Work") mapped to Linux paths through the prefix's drive links.
#include "path_map.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "prefix.h"
#include "win_files.h"

namespace vq {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "<prefix>/dosdevices/x:" for the drive letter of a path, in the link's lower-case spelling.
std::string DriveLink(char letter) {
  std::string link = DriveFolder();
  link += '/';
  link += static_cast<char>(tolower(static_cast<unsigned char>(letter)));
  link += ':';
  return link;
}

// The entry of `folder` whose name equals `name` ignoring ASCII case; the smallest such name (byte order)
// when several differ only in case, so that the choice does not depend on the order of the folder.
std::optional<std::string> FindNameIgnoringCase(const std::string& folder, std::string_view name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = readdir(dir.get())) {
    if (strlen(entry->d_name) != name.size() || strncasecmp(entry->d_name, name.data(), name.size()) != 0) continue;
    if (!best || strcmp(entry->d_name, best->c_str()) < 0) best = entry->d_name;
  }
  return best;
}

}  // namespace

bool MapPath(const char* windowsPath, std::string* linuxPath) {
  if (!windowsPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  size_t length = strnlen(windowsPath, MAX_PATH);
  if (length >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  // "D:" must be followed by a separator or nothing: a drive-relative "D:name" has no meaning here.
  if (length < 2 || !isalpha(static_cast<unsigned char>(windowsPath[0])) || windowsPath[1] != ':' ||
      (length > 2 && !IsSeparator(windowsPath[2]))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::string out = DriveLink(windowsPath[0]);
  const size_t rootLength = out.size();
  const char* p = windowsPath + 2;
  while (*p) {
    while (IsSeparator(*p)) ++p;
    const char* start = p;
    while (*p && !IsSeparator(*p)) ++p;
    std::string_view part(start, p - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (out.size() > rootLength) out.resize(out.rfind('/'));
      continue;
    }
    out += '/';
    out += part;
  }
  if (out.size() == rootLength) out += '/';
  *linuxPath = std::move(out);
  return true;
}

bool ResolvePathIgnoringCase(const char* windowsPath, std::string* linuxPath) {
  std::string mapped;
  if (!MapPath(windowsPath, &mapped)) return false;
  const std::string drive = DriveLink(windowsPath[0]);
  struct stat st;
  // `current` is the folder reached so far; empty stands for "/" (z: without a link).
  std::string current;
  if (lstat(drive.c_str(), &st) == 0) {
    current = drive;
  } else if (tolower(static_cast<unsigned char>(windowsPath[0])) != 'z') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  size_t pos = drive.size();
  while (pos + 1 < mapped.size()) {
    size_t next = mapped.find('/', pos + 1);
    if (next == std::string::npos) next = mapped.size();
    std::string_view name(mapped.data() + pos + 1, next - pos - 1);
    const bool last = next == mapped.size();
    std::string candidate = current + '/';
    candidate += name;
    if (lstat(candidate.c_str(), &st) == 0) {
      current = std::move(candidate);
    } else if (errno != ENOENT) {
      SetLastErrorFromErrno(errno);
      return false;
    } else if (auto match = FindNameIgnoringCase(current.empty() ? "/" : current, name)) {
      current += '/';
      current += *match;
    } else {
      if (last) *linuxPath = std::move(candidate);
      SetLastError(last ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
      return false;
    }
    pos = next;
  }
  if (current.empty() || current == drive) current += '/';
  *linuxPath = std::move(current);
  return true;
}

}  // namespace vq
