// The Windows variant on a folder of this test's own, named as a user folder:
// hard links planted there (the links Wine can make itself) are refused
// before anything is written, and truncation waits for the checks.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "files/user_file_win.h"

using zh::userfile::Channel;
using zh::userfile::Disposition;
using zh::userfile::Refusal;

namespace {

std::wstring ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"<missing>";
  char buf[256];
  DWORD n = 0;
  ReadFile(h, buf, sizeof buf, &n, nullptr);
  CloseHandle(h);
  return std::wstring(buf, buf + n);
}

void WriteAll(const std::wstring& path, const char* text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, text, DWORD(strlen(text)), &n, nullptr);
  CloseHandle(h);
}

class UserFileWin : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root = std::wstring(temp) + L"zh-userfile-" + std::to_wstring(GetCurrentProcessId());
    user = root + L"\\user";
    outside = root + L"\\outside";
    ASSERT_TRUE(zh::userfile::CreateFolders(user, Channel::kDebugger));
    ASSERT_TRUE(zh::userfile::CreateFolders(outside, Channel::kDebugger));
    WriteAll(outside + L"\\precious.txt", "precious");
    zh::userfile::SetUserFoldersForTest({user});
  }
  void TearDown() override {
    zh::userfile::SetUserFoldersForTest({});
    for (const wchar_t* f : {L"\\user\\hard.log", L"\\user\\plain.log", L"\\user\\Logs\\a.log",
                             L"\\outside\\precious.txt"})
      DeleteFileW((root + f).c_str());
    for (const wchar_t* d : {L"\\user\\Logs", L"\\user", L"\\outside", L""})
      RemoveDirectoryW((root + d).c_str());
  }
  std::wstring root, user, outside;
};

TEST_F(UserFileWin, HardLinkIsRefusedBeforeAnyWrite) {
  ASSERT_TRUE(CreateHardLinkW((user + L"\\hard.log").c_str(), (outside + L"\\precious.txt").c_str(),
                              nullptr));
  for (Disposition d : {Disposition::kOpenAlways, Disposition::kTruncate}) {
    Refusal why = Refusal::kNone;
    HANDLE h = zh::userfile::OpenFile(user + L"\\hard.log", FILE_APPEND_DATA, FILE_SHARE_READ, d,
                                      Channel::kDebugger, &why);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(why, Refusal::kManyNames);
    EXPECT_EQ(
        zh::userfile::OpenStream(user + L"\\hard.log", FILE_SHARE_READ, d, Channel::kDebugger),
        nullptr);
  }
  EXPECT_EQ(ReadAll(outside + L"\\precious.txt"), L"precious");
}

TEST_F(UserFileWin, PlainFilesOpenCreateAndTruncate) {
  WriteAll(user + L"\\plain.log", "old text");
  HANDLE h = zh::userfile::OpenFile(user + L"\\plain.log", GENERIC_WRITE, FILE_SHARE_READ,
                                    Disposition::kTruncate, Channel::kDebugger);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_EQ(ReadAll(user + L"\\plain.log"), L"");
  ASSERT_TRUE(zh::userfile::CreateFolders(user + L"\\Logs", Channel::kDebugger));
  FILE* f = zh::userfile::OpenStream(user + L"\\Logs\\a.log", FILE_SHARE_READ,
                                     Disposition::kOpenAlways, Channel::kDebugger);
  ASSERT_NE(f, nullptr);
  fputs("line\n", f);
  fclose(f);
  EXPECT_EQ(ReadAll(user + L"\\Logs\\a.log"), L"line\n");
  // Outside every user folder no rule applies.
  h = zh::userfile::OpenFile(outside + L"\\precious.txt", FILE_READ_DATA, FILE_SHARE_READ,
                             Disposition::kOpenExisting, Channel::kDebugger);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

}  // namespace
