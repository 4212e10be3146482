#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "installer/run_hidden_win.h"
#include "nsis_driver_win.h"

using zh::test::BuildPath;

namespace {

TEST(RunHidden, WaitEndsAfterFiveSecondsAndLeavesTheCommandRunning) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring marker = std::wstring(temp) + L"zh_run_hidden.marker";
  DeleteFileW(marker.c_str());
  std::wstring exe = BuildPath(L"helpers\\sleep_for.exe");
  auto start = std::chrono::steady_clock::now();
  zh::RunHidden(exe, L"\"" + exe + L"\" 10000 \"" + marker + L"\"");
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(waited, 4.9);
  EXPECT_LT(waited, 9.0);
  EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "still running";
  // The command was left to finish on its own.
  for (int i = 0; i < 100 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(marker.c_str());
}

TEST(RunHidden, MissingProgramIsIgnored) {
  zh::RunHidden(L"C:\\does\\not\\exist.exe", L"\"C:\\does\\not\\exist.exe\"");
  zh::RunHidden(L"", L"");
  SUCCEED();
}

}  // namespace
