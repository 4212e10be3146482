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

}  // namespace
