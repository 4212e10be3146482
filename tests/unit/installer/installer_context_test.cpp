#include "installer/installer_context.h"

#include <gtest/gtest.h>

namespace {

using namespace zh;

TEST(InstallerContextRules, ParentDirectory) {
  struct Case {
    const wchar_t* dir;
    const wchar_t* parent;
  } cases[] = {
      {L"C:\\Program Files\\App\\", L"C:\\Program Files"},
      {L"C:\\Program Files\\App", L"C:\\Program Files"},
      {L"C:/a/b//", L"C:/a"},
      {L"C:\\", L""},
      {L"nosep", L""},
      {L"", L""},
      {L"\\\\server\\share\\x", L"\\\\server\\share"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParentDirectory(c.dir), c.parent) << c.dir;
}

TEST(InstallerContextRules, HardeningCommands) {
  EXPECT_EQ(HardeningCommand(L"\"C:\\windows\\system32\\icacls.exe\"", L"C:\\Program Files", false),
            L"\"C:\\windows\\system32\\icacls.exe\" \"C:\\Program Files\" /inheritance:d");
  EXPECT_EQ(HardeningCommand(L"icacls", L"C:\\Program Files\\App\\", true),
            L"icacls \"C:\\Program Files\\App\\\\\" /remove:g \"NT AUTHORITY\\Authenticated "
            L"Users\"");
}

TEST(HardeningRules, ArgumentQuoting) {
  const struct {
    const wchar_t* text;
    const wchar_t* quoted;
  } cases[] = {
      {L"C:\\Program Files\\App", L"\"C:\\Program Files\\App\""},
      // The trailing backslash would escape the closing mark.
      {L"C:\\Program Files\\App\\", L"\"C:\\Program Files\\App\\\\\""},
      {L"C:\\App\\\\", L"\"C:\\App\\\\\\\\\""},
      {L"\\\\server\\share\\App", L"\"\\\\server\\share\\App\""},
      {L"a\"b", L"\"a\\\"b\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},
      {L"", L"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.text), c.quoted) << c.text;
}

TEST(HardeningRules, NeverADriveRoot) {
  using Targets = std::vector<std::wstring>;
  const struct {
    const wchar_t* dir;
    Targets targets;
  } cases[] = {
      {L"C:\\Program Files\\App\\", {L"C:\\Program Files", L"C:\\Program Files\\App\\"}},
      {L"C:\\Program Files\\App", {L"C:\\Program Files", L"C:\\Program Files\\App"}},
      {L"D:\\Zarazi", {L"D:\\Zarazi"}},  // the parent "D:" is that drive
      {L"D:\\Zarazi\\", {L"D:\\Zarazi\\"}},
      {L"D:/Zarazi", {L"D:/Zarazi"}},
      {L"D:\\", {}},
      {L"D:", {}},
      {L"\\\\server\\share\\App", {L"\\\\server\\share\\App"}},
      {L"\\\\server\\share\\", {}},
      {L"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(HardeningTargets(c.dir), c.targets) << c.dir;
}

}  // namespace
