// The product configuration's case that only Windows has, against the machine's registry: a path value whose name
// the ANSI calls cannot spell. The cases of both builds are in tests/config_test.cpp.
#include <string>

#include "config/configuration.h"
#include "support/config_fixture.h"
#include "support/hive_fixture.h"

namespace {

DWORD WINAPI LoadOnThread(LPVOID) { return LoadConfiguration() ? 1 : 0; }

// A path value whose name has a character outside the ANSI code page: the ANSI enumeration gives it with "?" in
// that place, and no value of that name can be read. The key is not sound, and the start says so and ends.
TEST_F(ConfigTest, APathValueWhoseNameTheAnsiCallsCannotSpellMakesTheKeyUnsound) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page is UTF-8, which spells every name";
  registerFolder("Path #1", "Data", true);
  SetHiveText(TestProductKey, "File Identification", "VELMORA-Q DATA");
  SetHiveText(TestProductKey, "DFPDirName", "Work");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, TestProductKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
  const wchar_t folder[] = L"C:\\Data";
  ASSERT_EQ(RegSetValueExW(key, L"Path #\u4e00", 0, REG_SZ, (const BYTE*)folder, sizeof folder), ERROR_SUCCESS);
  RegCloseKey(key);
  SetHiveNumber(TestProductKey, "Path List Size", 2);

  HANDLE thread = CreateThread(nullptr, 0, LoadOnThread, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  const DWORD waited = WaitForSingleObject(thread, 20000);
  if (waited != WAIT_OBJECT_0) TerminateThread(thread, 2);
  DWORD loaded = 2;
  GetExitCodeThread(thread, &loaded);
  CloseHandle(thread);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the start did not end";
  EXPECT_EQ(loaded, 0u) << "the key is not sound";
  EXPECT_EQ(SortedValueNames(), (Strings{"DFPDirName", "File Identification", "Path #1", "Path #?", "Path List Size"}));
}

}  // namespace
