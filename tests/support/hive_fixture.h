// Writing and reading keys of the registry for tests, through the registry calls alone: the sandbox's hive on Linux,
// the machine's registry in the Windows build.
#pragma once

#include <string>
#include <vector>

#include "win32.h"

// The product key's path under HKEY_LOCAL_MACHINE, spelled out independently of the system code.
extern const char* const TestProductKey;

// Creates the key and its missing parents under HKEY_LOCAL_MACHINE.
void CreateHiveKey(const std::string& key);
void SetHiveText(const std::string& key, const std::string& name, const std::string& text);
void SetHiveNumber(const std::string& key, const std::string& name, DWORD number);
// Creates an edition subkey of the product key; a null version leaves "Version" out.
void AddEdition(const std::string& edition, DWORD executed, const char* version);
// The example product's key (its identification, the folder names, 7.2.0 and 7.1.4 installed by editions that ran,
// 6.0.0 by one that never did) with one path value per folder, "Path #1" first, and their count.
void WriteExampleProductKey(const std::vector<std::string>& folders, const std::string& folderNames = "Work;Temp");
// Deletes the product key with everything under it; true when it is gone.
bool DeleteProductKey();

bool GetHiveNumber(const std::string& key, const std::string& name, DWORD* number);
bool GetHiveText(const std::string& key, const std::string& name, std::string* text);
// The key's value names in enumeration order; empty when the key cannot be opened.
std::vector<std::string> HiveValueNames(const std::string& key);
// The folders of the product key's "Path #" values, in enumeration order.
std::vector<std::string> RegisteredPaths();
