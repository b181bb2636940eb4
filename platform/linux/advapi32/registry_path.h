// Registry key paths: names separated by backslashes, the names of the root keys, and the case folding
// by which key and value names are compared and sorted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win_registry.h"

namespace vq {

// The form in which names are compared and sorted: ASCII letters in upper case, every other byte unchanged.
std::string FoldName(std::string_view name);

// Splits "A\B\C" into its names. An empty path gives no names; one trailing backslash is ignored.
// An empty name anywhere else (a leading or doubled backslash) gives ERROR_BAD_PATHNAME.
LONG SplitKeyPath(std::string_view path, std::vector<std::string>* names);

// Joins names with backslashes.
std::string JoinKeyPath(const std::vector<std::string>& names);

// Splits a full key path as reg.exe takes it ("HKLM\Software", "HKEY_LOCAL_MACHINE\Software", any case)
// into its predefined root key and the path below it. False when the root is not one of the known ones.
bool SplitRootedKeyPath(std::string_view full, HKEY* root, std::string* below);

// The full name of a predefined root key ("HKEY_LOCAL_MACHINE"); empty for any other handle.
std::string_view RootKeyName(HKEY root);

}  // namespace vq
