// Bad input through the real DLL with entries longer than any script can
// hold: every export that touches nothing machine-wide takes strings of
// thousands of characters and integer texts of hundreds of digits, and leaves
// exactly its specified results above the caller's own entries. (The
// acceptance case bad_input covers all 39 exports at script lengths.)
#include <windows.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "installer/installer_context.h"
#include "nsis_driver_win.h"

using zh::test::PluginHost;

namespace {

struct Row {
  const char* exportName;
  std::vector<std::wstring> args;    // top first, as the export pops them
  std::vector<std::wstring> pushes;  // top first; "*" matches any non-zero handle
};

// Calls the export over a sentinel and returns what it left above it, top
// first; "<sentinel gone>" when it popped too far.
std::vector<std::wstring> CallOver(PluginHost& host, const Row& row) {
  while (host.Pop()) {
  }
  host.Push(L"<sentinel>");
  for (auto it = row.args.rbegin(); it != row.args.rend(); ++it) host.Push(*it);
  EXPECT_TRUE(host.Call(row.exportName)) << row.exportName;
  std::vector<std::wstring> left;
  for (;;) {
    auto v = host.Pop();
    if (!v) {
      left.push_back(L"<sentinel gone>");
      break;
    }
    if (*v == L"<sentinel>") break;
    left.push_back(*v);
  }
  return left;
}

bool Matches(const std::vector<std::wstring>& got, const std::vector<std::wstring>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i) {
    if (want[i] == L"*") {
      if (got[i].empty() || got[i] == L"0") return false;
    } else if (got[i] != want[i]) {
      return false;
    }
  }
  return true;
}

std::wstring Show(const std::vector<std::wstring>& v) {
  std::wstring out;
  for (const auto& s : v)
    out += L"[" + (s.size() > 40 ? std::to_wstring(s.size()) + L" chars" : s) + L"]";
  return out;
}

void RunTable(PluginHost& host, const std::vector<Row>& rows) {
  for (const auto& row : rows) {
    auto got = CallOver(host, row);
    EXPECT_TRUE(Matches(got, row.pushes))
        << row.exportName << " left " << testing::PrintToString(Show(got)) << ", want "
        << testing::PrintToString(Show(row.pushes));
  }
}

const std::wstring kHuge = L"C:\\" + std::wstring(70000, L'a');
const std::wstring kLong = L"C:\\" + std::wstring(4997, L'b');
// Kept: the first 1024 characters; pushed back: what a host of 1024
// characters holds, 1023 and the terminator.
const std::wstring kLongBack = kLong.substr(0, 1023);
// 300 digits: only the first 127 characters are read, and they wrap.
const std::wstring kDigits(300, L'9');

TEST(BadInput, EntriesLongerThanAnyScriptHolds) {
  PluginHost host;
  ASSERT_TRUE(host.Loaded());
  std::vector<Row> rows = {
      {"SetCurrentInstallDir", {kHuge, kDigits}, {}},
      {"SetCurrentInstallVersionDir", {kHuge}, {}},
      {"SetCurrentVersion", {kHuge}, {}},
      {"SetPreviousInstallDir", {kHuge}, {}},
      {"SetPreviousVersion", {kHuge}, {}},
      {"SetDevFlag", {kHuge}, {}},
      {"SetOverseasFlag", {kHuge}, {kHuge}},
      {"LogDebug", {kHuge}, {}},
      {"LogInfo", {kHuge}, {}},
      {"LogError", {kHuge}, {}},
      {"UpdatePinnedTaskbar", {kHuge}, {kHuge}},
      {"CheckDiskFreeSpace", {kHuge, kDigits}, {L"0"}},
      {"CheckDiskFreeSpace", {L"C:\\", kDigits}, {L"0"}},
      {"MD5Check", {kLong, kHuge}, {L"2", kLongBack, kHuge.substr(0, 1023), L""}},
      {"FindProcessByName", {kHuge}, {L"0"}},
      {"KillProcessByName", {kHuge, kDigits}, {}},
      {"WaitForMultipleHandles", {kHuge, kHuge, kDigits}, {L"4"}},
      {"ZaraziCreateEvent", {kHuge}, {L"0"}},
      {"ZaraziCreateMutex", {kHuge, kDigits}, {L"0"}},
      {"ShellExec", {kHuge, kHuge, kDigits}, {L"2"}},
      {"ShellExecWait", {kHuge, kHuge}, {L"2"}},
      {"SetRidereEventName", {kHuge}, {}},
      {"UpdateReportData", {kHuge, kHuge}, {}},
      {"InitCmsReport", {kHuge, kHuge, kHuge, kHuge, L"keep"}, {L"keep"}},
      {"AssocFileWithZarazi", {kHuge}, {}},
      {"ChangeWindowsSize", {kDigits, kDigits, kDigits}, {}},
      {"ChangeEditToSuitableSize", {kDigits, kDigits}, {}},
  };
  RunTable(host, rows);
}

TEST(BadInput, IntegerTextsLongerThanTheIntegerBuffer) {
  PluginHost host;
  ASSERT_TRUE(host.Loaded());
  // 127 hex digits "f" wrap to all ones; a longer run is cut before parsing.
  std::wstring hex = L"0x" + std::wstring(500, L'f');
  std::wstring signedHuge = L"-" + std::wstring(500, L'1');
  std::vector<Row> rows = {
      {"SetSendDataReportFlag", {hex}, {}},
      {"SetSendDataReportFlag", {L"0"}, {}},
      {"CheckDiskFreeSpace", {L"C:\\", hex}, {L"0"}},         // -1: never met
      {"CheckDiskFreeSpace", {L"C:\\", signedHuge}, {L"0"}},  // negative after wrapping
      {"ZaraziCreateMutex", {L"", hex}, {L"*"}},
      {"WaitForMultipleHandles", {L"", L"", hex}, {L"4"}},
  };
  RunTable(host, rows);
}

TEST(BadInput, HostsWithOtherStringSizes) {
  // A host built for long strings hands over 8191-character entries; a tiny
  // one truncates what it is given back.
  for (int size : {8192, 16}) {
    PluginHost host(size);
    ASSERT_TRUE(host.Loaded());
    std::wstring path = L"C:\\missing\\" + std::wstring(size, L'c');
    std::wstring kept = path.substr(0, 1024);
    std::wstring back = kept.substr(0, size_t(size) - 1);
    RunTable(host, {{"MD5Check", {path, L"x"}, {L"2", back, L"x", L""}},
                    {"FindProcessByName", {path}, {L"0"}}});
  }
}

// The directory reaches icacls as exactly one argument, whatever it ends with
// or holds: a trailing backslash must not escape the closing quotation mark.
TEST(BadInput, HardeningDirectoryIsOneArgument) {
  const wchar_t* dirs[] = {
      L"C:\\Program Files\\App\\",
      L"C:\\Program Files\\App\\\\",
      L"C:\\Program Files\\App",
      L"C:\\a\\b\" /grant *S-1-1-0:F \"x",
      L"C:\\Папка\\目录\\😀\\",
      L"\\\\server\\share\\",
      L"",
  };
  for (const wchar_t* dir : dirs) {
    for (bool remove : {false, true}) {
      std::wstring cmd = zh::HardeningCommand(L"icacls", dir, remove);
      int argc = 0;
      LPWSTR* argv = CommandLineToArgvW(cmd.c_str(), &argc);
      ASSERT_NE(argv, nullptr);
      ASSERT_EQ(argc, remove ? 4 : 3) << cmd;
      EXPECT_STREQ(argv[1], dir) << cmd;
      EXPECT_STREQ(argv[2], remove ? L"/remove:g" : L"/inheritance:d") << cmd;
      if (remove) {
        EXPECT_STREQ(argv[3], L"NT AUTHORITY\\Authenticated Users");
      }
      LocalFree(argv);
    }
  }
}

}  // namespace
