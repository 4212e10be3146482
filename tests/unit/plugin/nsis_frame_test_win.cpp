// The call frame and the context/log exports, driven over a self-built stack.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/run_hidden_win.h"
#include "nsis_driver_win.h"
#include "plugin/nsis_frame_win.h"

using zh::test::BuildPath;
using zh::test::PluginHost;

namespace {

// The stack routines themselves, linked into this program.
class FrameRoutines : public ::testing::Test {
 protected:
  void SetUp() override { zh::nsis::Enter(1024, nullptr, &top_, nullptr, false); }
  void TearDown() override {
    while (zh::nsis::PopStringLimit(nullptr, 1) == 0) {
    }
  }
  zh::nsis::StackEntry* top_ = nullptr;
};

TEST_F(FrameRoutines, LongEntryIsCutTo1024) {
  zh::nsis::StackEntry* e = static_cast<zh::nsis::StackEntry*>(
      GlobalAlloc(GPTR, sizeof(zh::nsis::StackEntry) + 2001 * sizeof(wchar_t)));
  for (int i = 0; i < 2000; ++i) e->text[i] = wchar_t(L'a' + i % 26);
  top_ = e;
  std::wstring arg = zh::nsis::PopArg();
  EXPECT_EQ(arg.size(), 1024u);
  EXPECT_EQ(arg[1023], wchar_t(L'a' + 1023 % 26));
  EXPECT_EQ(top_, nullptr);
}

TEST_F(FrameRoutines, EmptyStackAndIntegers) {
  EXPECT_EQ(zh::nsis::PopInt(), 0);
  EXPECT_EQ(zh::nsis::PopArg(), L"");
  EXPECT_TRUE(zh::nsis::StackEmpty());
  zh::nsis::PushInt(-1);
  ASSERT_NE(top_, nullptr);
  EXPECT_STREQ(top_->text, L"-1");
  zh::nsis::PushString(L"0x1F");
  EXPECT_EQ(zh::nsis::PopInt(), 31);
  EXPECT_EQ(zh::nsis::PopInt(), -1);
  EXPECT_EQ(top_, nullptr);
}

TEST_F(FrameRoutines, PopWithLimitAndPushBoundedByStringSize) {
  zh::nsis::PushString(L"abcdef");
  wchar_t buf[16] = {};
  EXPECT_EQ(zh::nsis::PopStringLimit(buf, 4), 0);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(zh::nsis::PopStringLimit(buf, 4), 1);
  zh::nsis::Enter(5, nullptr, &top_, nullptr, false);
  zh::nsis::PushString(L"abcdefgh");
  EXPECT_STREQ(top_->text, L"abcd");
}

TEST(FrameWithoutHost, PushBeforeAnyFrameDoesNothing) {
  zh::nsis::Enter(1024, nullptr, nullptr, nullptr, false);
  zh::nsis::PushString(L"x");
  zh::nsis::PushInt(3);
  EXPECT_TRUE(zh::nsis::StackEmpty());
  EXPECT_EQ(zh::nsis::PopInt(), 0);
}

// ---- Exports of the real DLL ----

std::wstring LogFolder() {
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  return std::wstring(appData) + L"\\Ruzavor\\ZaraziPrivate\\Global\\Logs\\";
}

std::string ReadCurrentLog(const std::wstring& name) {
  SYSTEMTIME st;
  GetLocalTime(&st);
  wchar_t stamp[32];
  swprintf(stamp, 32, L"_%04d%02d%02d%02d.log", st.wYear, st.wMonth, st.wDay, st.wHour);
  std::ifstream f(std::filesystem::path(LogFolder() + name + stamp), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(ContextExports, RegisterCallbackAndCutLongArguments) {
  PluginHost host;
  ASSERT_TRUE(host.Loaded());
  const std::wstring name = L"t_frame_driver";
  DeleteFileW((LogFolder() + name + L"_x").c_str());
  host.Push(name);
  ASSERT_TRUE(host.Call("LogInit"));
  EXPECT_TRUE(host.LastCallRegistered());
  EXPECT_EQ(PluginHost::RegisteredModule(), host.Module());
  EXPECT_EQ(host.Depth(), 0u);

  std::wstring longVersion(2000, L'v');
  longVersion.replace(1020, 4, L"WXYZ");
  host.Push(longVersion);
  ASSERT_TRUE(host.Call("SetCurrentVersion"));
  EXPECT_TRUE(host.LastCallRegistered());
  EXPECT_EQ(host.Depth(), 0u);

  // Every setter and log export registers the callback.
  for (const char* name : {"SetCurrentInstallVersionDir", "SetPreviousInstallDir",
                           "SetPreviousVersion", "SetDevFlag", "LogDebug", "LogInfo", "LogError"}) {
    host.Push(L"");
    ASSERT_TRUE(host.Call(name)) << name;
    EXPECT_TRUE(host.LastCallRegistered()) << name;
  }
  // SetCurrentInstallDir takes two arguments; flag 0 hardens nothing.
  host.Push(L"0");
  host.Push(L"C:\\Zarazi\\");
  ASSERT_TRUE(host.Call("SetCurrentInstallDir"));
  EXPECT_EQ(host.Depth(), 0u);
  // SetOverseasFlag takes nothing.
  host.Push(L"stays");
  ASSERT_TRUE(host.Call("SetOverseasFlag"));
  EXPECT_TRUE(host.LastCallRegistered());
  EXPECT_EQ(host.Pop().value_or(L""), L"stays");

  std::string log = ReadCurrentLog(name);
  std::string kept = "set current version: " + std::string(1020, 'v') + "WXYZ\n";
  EXPECT_NE(log.find(kept), std::string::npos) << "the version is cut to 1024 characters";
  EXPECT_NE(log.find("set current install dir: C:\\Zarazi\\"), std::string::npos);
  EXPECT_EQ(log.find("set previous version"), std::string::npos) << "empty values log nothing";
}

TEST(ContextExports, EmptyStackIsHarmless) {
  PluginHost host;
  ASSERT_TRUE(host.Loaded());
  for (const char* name : {"SetCurrentInstallDir", "SetCurrentInstallVersionDir",
                           "SetCurrentVersion", "SetPreviousInstallDir", "SetPreviousVersion",
                           "SetDevFlag", "SetOverseasFlag", "LogDebug", "LogInfo", "LogError"}) {
    ASSERT_TRUE(host.Call(name)) << name;
    EXPECT_EQ(host.Depth(), 0u) << name;
  }
}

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
