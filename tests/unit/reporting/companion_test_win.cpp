// The companion library lookup on the real loader.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>

#include "nsis_driver_win.h"
#include "reporting/companion.h"

namespace {

std::wstring TempFile(const wchar_t* name) {
  wchar_t dir[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  return std::wstring(dir) + name;
}

TEST(CompanionLibrary, PublishesItsText) {
  EXPECT_EQ(zh::ReadCompanionText(zh::test::BuildPath(L"companion\\rezurade.dll")),
            std::optional<std::string>("zh-test-sdk-7f3a"));
}

TEST(CompanionLibrary, NothingWithoutAUsableLibrary) {
  const std::wstring notALibrary = TempFile(L"zh_not_a_library.dll");
  std::ofstream(notALibrary.c_str()) << "plain text, not a program";
  const std::wstring cases[] = {
      TempFile(L"zh_missing_dir\\rezurade.dll"),         // no such file
      notALibrary,                                       // does not load
      zh::test::BuildPath(L"plugin\\ZaraziHelper.dll"),  // loads, has no k1
      zh::test::BuildPath(L"companion"),                 // a directory
  };
  for (const auto& path : cases) EXPECT_EQ(zh::ReadCompanionText(path), std::nullopt);
  DeleteFileW(notALibrary.c_str());
}

}  // namespace
