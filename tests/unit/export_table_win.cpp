// The whole export table through the real DLL: every export exists, keeps
// the plug-in loaded exactly when it should, and with an empty stack leaves
// only its documented results behind.
#include <windows.h>
#include <gtest/gtest.h>

#include "nsis_driver_win.h"

namespace {

struct ExportCase {
  const char* name;
  bool registers;          // keeps the plug-in loaded for later calls
  size_t pushedWhenEmpty;  // values left by a call on an empty stack
};

// KillZaraziProcess and WaitZaraziProcessExit act on machine-wide state that
// parallel tests use (client processes, instance mutexes); their own tests
// cover them. LogInit is covered where the log folder is checked.
constexpr ExportCase kExports[] = {
    {"SetCurrentInstallDir", true, 0},
    {"SetCurrentInstallVersionDir", true, 0},
    {"SetCurrentVersion", true, 0},
    {"SetPreviousInstallDir", true, 0},
    {"SetPreviousVersion", true, 0},
    {"SetDevFlag", true, 0},
    {"SetOverseasFlag", true, 0},
    {"LogDebug", true, 0},
    {"LogInfo", true, 0},
    {"LogError", true, 0},
    {"FindProcessByName", false, 1},
    {"FindZaraziProcess", false, 1},
    {"KillProcessByName", false, 0},
    {"WaitForMultipleHandles", false, 1},
    {"ZaraziCreateEvent", false, 1},
    {"ZaraziCreateMutex", false, 1},
    {"ShellExec", false, 1},
    {"ShellExecWait", false, 1},
    {"RemoveDirectoryRecursively", false, 0},
    {"DeletePendingFile", false, 0},
    {"CheckDiskFreeSpace", false, 1},
    {"MD5Check", false, 4},
    {"UpdatePinnedTaskbar", true, 0},
    {"AssocFileWithZarazi", false, 0},
    {"FWInit", true, 0},
    {"FWAddApplication", true, 0},
    {"FWRemoveApplication", true, 0},
    {"ChangeWindowsSize", false, 0},
    {"ChangeEditToSuitableSize", false, 0},
    {"StartInstall", false, 0},
    // The report switch, event name and parameters must survive to the send:
    // every report export keeps the plug-in loaded, not only UpdateReportData.
    {"SetSendDataReportFlag", true, 0},
    {"SetRidereEventName", true, 0},
    {"UpdateReportData", true, 0},
    {"SendDataReport", true, 0},
    {"SendPluginDataReport", true, 0},
    {"InitCmsReport", true, 0},
};

TEST(ExportTable, CallbackAndEmptyStackContract) {
  zh::test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  for (const auto& e : kExports) {
    ASSERT_EQ(host.Depth(), 0u);
    ASSERT_TRUE(host.Call(e.name)) << e.name << " is not exported";
    EXPECT_EQ(host.LastCallRegistered(), e.registers) << e.name;
    EXPECT_EQ(host.Depth(), e.pushedWhenEmpty) << e.name;
    while (host.Pop()) {
    }
  }
}

TEST(ExportTable, EmptyStackResults) {
  zh::test::PluginHost host;
  ASSERT_TRUE(host.Loaded());
  struct Result {
    const char* name;
    const wchar_t* top;
  } results[] = {
      {"FindProcessByName", L"0"}, {"WaitForMultipleHandles", L"4"},
      {"ShellExec", L"2"},         {"ShellExecWait", L"2"},
      {"MD5Check", L"2"},
  };
  for (const auto& r : results) {
    ASSERT_TRUE(host.Call(r.name));
    EXPECT_EQ(host.Pop().value_or(L"<none>"), r.top) << r.name;
    while (host.Pop()) {
    }
  }
}

}  // namespace
