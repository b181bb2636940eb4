// LoadStringA, LoadIconA, LoadCursorA and GetModuleHandleA over the program's built-in resources.
#include "resource_program.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "resource_files.h"
#include "window_model.h"
#include "win_files.h"

namespace vq {
namespace {

// Module and icon handles are fixed values that can never be a window or a real pointer.
HMODULE const ProgramModule = reinterpret_cast<HMODULE>(0x400000);
// The low 16 bits of each base are zero, leaving room for the resource id: program icon 101 (0x65)
// becomes 0x7F100065.
const uintptr_t ProgramIconBase = 0x7F100000;
const uintptr_t SystemIconBase = 0x7F200000;
const uintptr_t SystemCursorBase = 0x7F300000;

}  // namespace

// Compares names exactly, case included. ProgramResources uses it both to load the main script and
// as the reader for its includes.
bool ReadEmbeddedFile(const std::string& name, std::string& bytes) {
  for (size_t i = 0; i < EmbeddedFileCount; i++)
    if (name == EmbeddedFiles[i].name) {
      bytes.assign(reinterpret_cast<const char*>(EmbeddedFiles[i].bytes), EmbeddedFiles[i].size);
      return true;
    }
  return false;
}

// The first call parses the script, and other threads calling meanwhile wait for it. Afterwards
// the result is only read, so callers need no lock.
const ResourceScript& ProgramResources() {
  static ResourceScript script;
  static std::once_flag once;
  std::call_once(once, [] {
    std::string text;
    // This message stands when the main script itself is not found; the reader then isn't called.
    // A failure while parsing replaces it with the file and line concerned.
    ResourceError error{"vqclean.rc", 0, "the resource script is not built in"};
    if (!ReadEmbeddedFile("vqclean.rc", text) || !ReadResourceScript("vqclean.rc", text, ReadEmbeddedFile, script, error))
      std::fprintf(stderr, "vqclean: %s\n", error.describe().c_str());
  });
  return script;
}

bool IsProgramInstance(HINSTANCE instance) { return instance == nullptr || instance == ProgramModule; }

// Reverses LoadIconA: 0x7F100065 has the program's base above its low 16 bits and gives 101. A
// handle with any other base gives 0.
int IconResourceId(HICON icon) {
  uintptr_t value = reinterpret_cast<uintptr_t>(icon);
  return (value & ~uintptr_t{0xFFFF}) == ProgramIconBase ? static_cast<int>(value & 0xFFFF) : 0;
}

}  // namespace vq

// Only null, meaning the program itself, is known; any module name fails.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
  if (moduleName == nullptr) return vq::ProgramModule;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The buffer is emptied before the lookup, so a caller that ignores a failure still has a
  // terminated string.
  buffer[0] = '\0';
  const auto& strings = vq::ProgramResources().strings;
  auto found = strings.find(static_cast<int>(id));
  if (!vq::IsProgramInstance(instance) || found == strings.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  return vq::CopyText(found->second, buffer, size);
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  // This test must come before IsProgramInstance, which accepts null as well; otherwise system
  // icons would be looked up among the program's. The id isn't checked: 0x7F00 gives 0x7F207F00.
  if (instance == nullptr) return reinterpret_cast<HICON>(vq::SystemIconBase | id);
  if (!vq::IsProgramInstance(instance) || !vq::ProgramResources().icons.count(static_cast<int>(id))) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HICON>(vq::ProgramIconBase | id);
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Cursors come only from the system, so even the program's own instance handle is refused.
  if (instance != nullptr || !IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HCURSOR>(vq::SystemCursorBase | reinterpret_cast<uintptr_t>(name));
}
