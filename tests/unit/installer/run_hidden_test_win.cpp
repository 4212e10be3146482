/*
 * Runs real programs through RunHidden and judges it by what they leave on disk. One helper writes
 * a marker file late, which shows that the wait is bounded and the command survives it; another
 * records its arguments, which shows how the hardening command lines are split by the program that
 * receives them. Leftovers in the temp folder would falsify both, so they are deleted before the
 * runs.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "installer/installer_context.h"
#include "installer/run_hidden_win.h"
#include "nsis_driver_win.h"

using zh::test::BuildPath;

namespace {

TEST(RunHidden, WaitEndsAfterFiveSecondsAndLeavesTheCommandRunning) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring marker = std::wstring(temp) + L"zh_run_hidden.marker";
  // A marker left by an earlier run would look like a command that had already finished.
  DeleteFileW(marker.c_str());
  std::wstring exe = BuildPath(L"helpers\\sleep_for.exe");
  auto start = std::chrono::steady_clock::now();
  zh::RunHidden(exe, L"\"" + exe + L"\" 10000 \"" + marker + L"\"");
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound leaves a little slack under five seconds; the upper one stays below the
  // helper's 10000 ms, so waiting for its end would fail.
  EXPECT_GE(waited, 4.9);
  EXPECT_LT(waited, 9.0);
  EXPECT_EQ(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "still running";
  // The command was left to finish on its own.
  for (int i = 0; i < 100 && GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(100);
  // The polling above adds up to 100 times 100 ms, ten seconds on top of the wait already spent,
  // so the helper has time to finish.
  EXPECT_NE(GetFileAttributesW(marker.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(marker.c_str());
}

// RunHidden reports nothing back, so the test only requires that both calls return.
TEST(RunHidden, MissingProgramIsIgnored) {
  zh::RunHidden(L"C:\\does\\not\\exist.exe", L"\"C:\\does\\not\\exist.exe\"");
  zh::RunHidden(L"", L"");
  SUCCEED();
}

std::string Utf8(const std::wstring& w) {
  // The first call only measures. The length is passed explicitly, so no terminator is counted,
  // and an empty string gives 0 and an empty result.
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// The hardening command lines as the started program reads them back: a
// recorder stands in for icacls and writes down the arguments it received.
TEST(RunHiddenWin, IcaclsReceivesTheFolderExactly) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring recorder =
      std::wstring(temp) + L"zh_args_" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  ASSERT_TRUE(CopyFileW(BuildPath(L"helpers\\a_args.exe").c_str(), recorder.c_str(), FALSE));
  const std::wstring log = recorder + L".args";
  // The recorder's lines gather in one log over ten runs, five folders with two commands each, so
  // it has to start out absent.
  DeleteFileW(log.c_str());
  const std::wstring dirs[] = {L"C:\\Program Files\\App\\", L"C:\\Program Files\\App",
                               L"C:\\App\\\\", L"\\\\server\\share\\App\\",
                               L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u044b\\App"};
  std::string expected;
  for (const std::wstring& dir : dirs) {
    for (bool removeGroup : {false, true}) {
      // The runs must finish one after another, since the log is compared as a whole and in order.
      zh::RunHidden(recorder, zh::HardeningCommand(zh::QuoteArgument(recorder), dir, removeGroup));
      expected +=
          "<" + Utf8(dir) + ">" +
          (removeGroup ? "</remove:g><NT AUTHORITY\\Authenticated Users>" : "</inheritance:d>") +
          "\n";
    }
  }
  std::ifstream in(std::filesystem::path(log), std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  // Closed first, because Windows would refuse to delete the file while this stream holds it open.
  in.close();
  EXPECT_EQ(got.str(), expected);
  DeleteFileW(log.c_str());
  DeleteFileW(recorder.c_str());
}

}  // namespace
