// Fixtures of the Windows test programs: a fresh folder per test and a product key that starts absent.
#include "scratch.h"

#include <filesystem>

#include "support/hive_fixture.h"

namespace fs = std::filesystem;

// Gives each test a clean start on the real machine and undoes it afterwards. SetUp deletes the
// product key and creates a folder with a unique name. That folder's path in root_ is what at()
// builds test paths from and what TearDown removes. The free functions at the end serve tests that
// run the program itself, by waiting for its threads and telling Wine from Windows.
void ScratchTest::SetUp() {
  ASSERT_TRUE(DeleteProductKey());
  char temp[MAX_PATH];
  ASSERT_NE(GetTempPathA(sizeof temp, temp), 0u);
  char folder[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(temp, "vqt", 0, folder), 0u);
  // GetTempFileNameA reserves the name by creating a file; the test's folder takes its place.
  ASSERT_TRUE(DeleteFileA(folder));
  ASSERT_TRUE(CreateDirectoryA(folder, nullptr)) << folder;
  root_ = folder;
}

void ScratchTest::TearDown() {
  EXPECT_TRUE(DeleteProductKey());
  // root_ is set last in SetUp, so it is still empty when set-up failed earlier, and there is no
  // folder to remove.
  if (root_.empty()) return;
  std::error_code ignored;
  // With an error code instead of an exception, a file that cannot be removed does not fail the
  // test.
  fs::remove_all(root_, ignored);
}

std::string ScratchTest::at(const std::string& relative) const {
  return relative.empty() ? root_ : root_ + "\\" + relative;
}

void ScratchTest::writeFile(const std::string& path, const std::string& bytes) const {
  fs::create_directories(fs::path(path).parent_path());
  // Through the verbatim form, so that a test can make a file whose path is longer than MAX_PATH.
  const std::wstring verbatim = L"\\\\?\\" + fs::path(path).wstring();
  // CREATE_ALWAYS empties a file that already exists, so the bytes given become its whole content.
  HANDLE file = CreateFileW(verbatim.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr)) << path;
  EXPECT_EQ(written, bytes.size()) << path;
  CloseHandle(file);
}

void ScratchTest::makeFolder(const std::string& path) const { fs::create_directories(path); }

bool ScratchTest::exists(const std::string& path) const {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitDispatching(HANDLE thread, DWORD milliseconds) {
  DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 0x20,
    // or 32 ms.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return false;
    // Only the rest of the time is waited for, so a steady flow of messages cannot stretch the
    // limit.
    DWORD woken = MsgWaitForMultipleObjects(1, &thread, FALSE, milliseconds - elapsed, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    // The queue is emptied before waiting again, because the wait wakes only for new input and not
    // for messages already seen and left there.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
}

bool RunningUnderWine() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
