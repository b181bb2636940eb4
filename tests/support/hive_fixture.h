// Writing and reading keys of the sandbox's hive for tests, through the stand-in's registry calls.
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

bool GetHiveNumber(const std::string& key, const std::string& name, DWORD* number);
bool GetHiveText(const std::string& key, const std::string& name, std::string* text);
// The key's value names in enumeration order; empty when the key cannot be opened.
std::vector<std::string> HiveValueNames(const std::string& key);
