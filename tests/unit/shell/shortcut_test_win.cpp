// Shortcut files read and re-pointed through the shell's link object.
#include <windows.h>
#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

#include "shell/shortcut_win.h"

namespace {

class ShortcutTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    dir_ = std::wstring(temp) + L"zh_shortcut_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(dir_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const wchar_t* name : {L"\\a.lnk", L"\\plain.txt", L"\\target.exe", L"\\other.exe"})
      DeleteFileW((dir_ + name).c_str());
    RemoveDirectoryW(dir_.c_str());
  }
  std::wstring Touch(const wchar_t* name) {
    std::wstring path = dir_ + name;
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    return path;
  }
  std::wstring dir_;
};

TEST_F(ShortcutTest, SetCreatesAndRetargetsGetReads) {
  const std::wstring link = dir_ + L"\\a.lnk";
  const std::wstring first = Touch(L"\\target.exe");
  const std::wstring second = Touch(L"\\other.exe");
  zh::SetShortcutTarget(link, first);
  EXPECT_EQ(zh::GetShortcutTarget(link), first);
  zh::SetShortcutTarget(link, second);
  EXPECT_EQ(zh::GetShortcutTarget(link), second);
}

TEST_F(ShortcutTest, UnreadableLinksGiveEmptyTarget) {
  EXPECT_EQ(zh::GetShortcutTarget(dir_ + L"\\missing.lnk"), L"");
  const std::wstring plain = Touch(L"\\plain.txt");
  EXPECT_EQ(zh::GetShortcutTarget(plain), L"");
  EXPECT_EQ(zh::GetShortcutTarget(L""), L"");
}

// Each call balances its own COM initialisation: a caller's apartment
// survives it.
TEST_F(ShortcutTest, CallerApartmentSurvives) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  zh::SetShortcutTarget(dir_ + L"\\a.lnk", Touch(L"\\target.exe"));
  EXPECT_EQ(zh::GetShortcutTarget(dir_ + L"\\a.lnk"), dir_ + L"\\target.exe");
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);  // still initialised
  CoUninitialize();
  CoUninitialize();
}

}  // namespace
