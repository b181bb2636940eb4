// The registry calls (advapi32) over the prefix's hive: key handles, access rights and the Win32 buffer rules.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "registry_path.h"
#include "registry_seam.h"
#include "registry_store.h"
#include "win_registry.h"

namespace {

using vq::HiveAccess;
using vq::HiveSession;

// What a key handle stands for: a key of the hive and the access it was opened with.
struct OpenKey {
  int64_t id;
  REGSAM access;
};

// Handles are numbers handed out once each; a closed handle is never valid again.
std::mutex OpenKeysLock;
std::unordered_map<uintptr_t, OpenKey> OpenKeys;
uintptr_t NextHandle = 0x10000;

constexpr REGSAM WriteAccess = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

std::atomic<vq::RegistryWriteHook> WriteHook{nullptr};
std::atomic<vq::RegistryReadHook> ReadHook{nullptr};

// Calls the test seam before a write opens the hive.
void BeforeWrite() {
  if (vq::RegistryWriteHook hook = WriteHook.load()) hook();
}

HKEY AddHandle(OpenKey key) {
  std::lock_guard<std::mutex> hold(OpenKeysLock);
  uintptr_t handle = NextHandle;
  NextHandle += 4;
  OpenKeys.emplace(handle, key);
  return reinterpret_cast<HKEY>(handle);
}

// HKEY_LOCAL_MACHINE is the hive's root with every right; other predefined roots are not kept.
LONG FindHandle(HKEY handle, OpenKey* key) {
  if (handle == HKEY_LOCAL_MACHINE) {
    *key = OpenKey{vq::HiveRootKey, KEY_ALL_ACCESS};
    return ERROR_SUCCESS;
  }
  std::lock_guard<std::mutex> hold(OpenKeysLock);
  auto found = OpenKeys.find(reinterpret_cast<uintptr_t>(handle));
  if (found == OpenKeys.end()) return ERROR_INVALID_HANDLE;
  *key = found->second;
  return ERROR_SUCCESS;
}

// Resolves the handle, checks that it was opened with the rights an operation needs, opens the hive and
// checks that the key was not deleted meanwhile.
LONG BeginOnKey(HKEY handle, REGSAM needed, HiveAccess access, HiveSession& session, int64_t* id) {
  OpenKey key;
  if (LONG error = FindHandle(handle, &key)) return error;
  if ((key.access & needed) != needed) return ERROR_ACCESS_DENIED;
  if (LONG error = session.open(access)) return error;
  *id = key.id;
  return session.keyExists(key.id);
}

LONG SplitSubKey(LPCSTR subKey, std::vector<std::string>* names) {
  return vq::SplitKeyPath(subKey ? subKey : "", names);
}

// As BeginOnKey, then finds the subkey named by a path below the key.
LONG BeginOnSubKey(HKEY handle, LPCSTR subKey, HiveAccess access, HiveSession& session, int64_t* id) {
  std::vector<std::string> names;
  if (LONG error = SplitSubKey(subKey, &names)) return error;
  if (LONG error = BeginOnKey(handle, 0, access, session, id)) return error;
  return session.findPath(*id, names, id);
}

// Copies a name into a buffer whose length counts characters with the terminator; on success the length
// is set to the name's length without it.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD length) {
  if (name.size() + 1 > *length) return ERROR_MORE_DATA;
  memcpy(buffer, name.c_str(), name.size() + 1);
  *length = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Copies value data as RegQueryValueExA and RegEnumValueA do: the size is always the stored size; without
// a buffer only the size is answered; a buffer too small fails with ERROR_MORE_DATA. A string stored
// without its terminator is handed back as stored, and terminated when the buffer has room to spare.
LONG CopyData(const vq::HiveValue& value, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (type) *type = value.type;
  DWORD stored = static_cast<DWORD>(value.data.size());
  if (!data) {
    if (size) *size = stored;
    return ERROR_SUCCESS;
  }
  DWORD room = *size;
  *size = stored;
  if (stored > room) return ERROR_MORE_DATA;
  memcpy(data, value.data.data(), stored);
  bool text = value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ;
  if (text && stored < room && (stored == 0 || data[stored - 1] != 0)) data[stored] = 0;
  return ERROR_SUCCESS;
}

}  // namespace

void vq::SetRegistryWriteHook(RegistryWriteHook hook) { WriteHook = hook; }
void vq::SetRegistryReadHook(RegistryReadHook hook) { ReadHook = hook; }

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HiveSession session;
  int64_t id;
  if (LONG error = BeginOnSubKey(key, subKey, HiveAccess::Read, session, &id)) return error;
  if (access & WriteAccess)
    if (LONG error = vq::CheckHiveWritable()) return error;
  *result = AddHandle(OpenKey{id, access});
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, const LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
  if (!result || !subKey) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  // An existing key opens as RegOpenKeyExA does, which needs no write access to the hive.
  LONG error = RegOpenKeyExA(key, subKey, 0, access, result);
  if (error == ERROR_SUCCESS) {
    if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
  }
  if (error != ERROR_FILE_NOT_FOUND) return error;
  std::vector<std::string> names;
  SplitSubKey(subKey, &names);
  BeforeWrite();
  HiveSession session;
  int64_t id;
  bool created;
  if ((error = BeginOnKey(key, KEY_CREATE_SUB_KEY, HiveAccess::Create, session, &id))) return error;
  if ((error = session.createPath(id, names, &id, &created))) return error;
  if ((error = session.commit())) return error;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = AddHandle(OpenKey{id, access});
  return ERROR_SUCCESS;
}

LONG RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptor, PFILETIME lastWriteTime) {
  if (reserved) return ERROR_INVALID_PARAMETER;
  HiveSession session;
  int64_t id;
  vq::HiveKeyInfo info;
  if (LONG error = BeginOnKey(key, KEY_QUERY_VALUE, HiveAccess::Read, session, &id)) return error;
  if (LONG error = session.keyInfo(id, maxValueLength != nullptr, &info)) return error;
  // Keys carry no class and the hive keeps no security descriptors.
  if (keyClass && classLength && *classLength > 0) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (maxClassLength) *maxClassLength = 0;
  if (securityDescriptor) *securityDescriptor = 0;
  if (subKeys) *subKeys = info.subKeys;
  if (maxSubKeyLength) *maxSubKeyLength = info.maxSubKeyLength;
  if (values) *values = info.values;
  if (maxValueNameLength) *maxValueNameLength = info.maxValueNameLength;
  if (maxValueLength) *maxValueLength = info.maxValueLength;
  if (lastWriteTime) *lastWriteTime = info.written;
  return ERROR_SUCCESS;
}

LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWriteTime) {
  if (!name || !nameLength || reserved) return ERROR_INVALID_PARAMETER;
  HiveSession session;
  int64_t id;
  vq::HiveKey child;
  if (LONG error = BeginOnKey(key, KEY_ENUMERATE_SUB_KEYS, HiveAccess::Read, session, &id)) return error;
  if (LONG error = session.subKeyAt(id, index, &child)) return error;
  if (LONG error = CopyName(child.name, name, nameLength)) return error;
  if (keyClass && classLength && *classLength > 0) keyClass[0] = '\0';
  if (classLength) *classLength = 0;
  if (lastWriteTime) *lastWriteTime = child.written;
  return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  if (!valueName || !valueNameLength || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  HiveSession session;
  int64_t id;
  vq::HiveValue value;
  if (LONG error = BeginOnKey(key, KEY_QUERY_VALUE, HiveAccess::Read, session, &id)) return error;
  if (LONG error = session.valueAt(id, index, &value)) return error;
  if (LONG error = CopyName(value.name, valueName, valueNameLength)) return error;
  return CopyData(value, type, data, dataSize);
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (vq::RegistryReadHook hook = ReadHook.load())
    if (LONG error = hook(valueName ? valueName : "")) return error;
  HiveSession session;
  int64_t id;
  vq::HiveValue value;
  if (LONG error = BeginOnKey(key, KEY_QUERY_VALUE, HiveAccess::Read, session, &id)) return error;
  if (LONG error = session.findValue(id, valueName ? valueName : "", &value)) return error;
  return CopyData(value, type, data, dataSize);
}

LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  if (!data && dataSize > 0) return ERROR_INVALID_PARAMETER;
  BeforeWrite();
  HiveSession session;
  int64_t id;
  std::string_view bytes(reinterpret_cast<const char*>(data), data ? dataSize : 0);
  if (LONG error = BeginOnKey(key, KEY_SET_VALUE, HiveAccess::Write, session, &id)) return error;
  if (LONG error = session.setValue(id, valueName ? valueName : "", type, bytes)) return error;
  return session.commit();
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName) {
  BeforeWrite();
  HiveSession session;
  int64_t id;
  if (LONG error = BeginOnKey(key, KEY_SET_VALUE, HiveAccess::Write, session, &id)) return error;
  if (LONG error = session.deleteValue(id, valueName ? valueName : "")) return error;
  return session.commit();
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  if (!subKey) return ERROR_INVALID_PARAMETER;
  BeforeWrite();
  HiveSession session;
  int64_t id;
  if (LONG error = BeginOnSubKey(key, subKey, HiveAccess::Write, session, &id)) return error;
  if (LONG error = session.deleteKey(id)) return error;
  return session.commit();
}

LONG RegCloseKey(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  std::lock_guard<std::mutex> hold(OpenKeysLock);
  return OpenKeys.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
