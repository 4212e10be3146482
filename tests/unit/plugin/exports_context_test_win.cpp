// The context and log exports of the real DLL, driven over a self-built stack.
#include <windows.h>
#include <gtest/gtest.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "nsis_driver_win.h"

using zh::test::PluginHost;

namespace {

// ---- Exports of the real DLL ----

std::wstring LogFolder() {
  // Has to name the folder the DLL logs to; otherwise ReadCurrentLog opens nothing and returns an
  // empty string.
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  return std::wstring(appData) + L"\\Ruzavor\\ZaraziPrivate\\Global\\Logs\\";
}

// The file name carries the local hour, so 14:30 on 5 March 2024 gives "_2024030514.log". An hour
// change between the export calls and this read therefore looks in a different file.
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
  // Characters 1020 to 1023 become WXYZ, so the marker ends exactly at the 1024 limit. A shorter
  // cut loses the Z, and a longer one puts a v before the newline expected below.
  longVersion.replace(1020, 4, L"WXYZ");
  host.Push(longVersion);
  ASSERT_TRUE(host.Call("SetCurrentVersion"));
  EXPECT_TRUE(host.LastCallRegistered());
  EXPECT_EQ(host.Depth(), 0u);

  // Every setter and log export registers the callback.
  for (const char* name : {"SetCurrentInstallVersionDir", "SetPreviousInstallDir",
                           "SetPreviousVersion", "SetDevFlag", "LogDebug", "LogInfo", "LogError"}) {
    // The empty value lets the last check of this test show that SetPreviousVersion wrote no line.
    host.Push(L"");
    ASSERT_TRUE(host.Call(name)) << name;
    EXPECT_TRUE(host.LastCallRegistered()) << name;
  }
  // SetCurrentInstallDir takes two arguments; flag 0 hardens nothing.
  host.Push(L"0");
  // Pushed last so that the path is on top of the stack and is popped before the flag.
  host.Push(L"C:\\Zarazi\\");
  ASSERT_TRUE(host.Call("SetCurrentInstallDir"));
  EXPECT_EQ(host.Depth(), 0u);
  // SetOverseasFlag takes nothing.
  host.Push(L"stays");
  ASSERT_TRUE(host.Call("SetOverseasFlag"));
  EXPECT_TRUE(host.LastCallRegistered());
  // The sentinel coming back unchanged shows that the export popped nothing and left nothing above
  // it.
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
  // Nothing is pushed between calls, so each export starts on the empty stack that the previous
  // one was checked to leave.
  for (const char* name : {"SetCurrentInstallDir", "SetCurrentInstallVersionDir",
                           "SetCurrentVersion", "SetPreviousInstallDir", "SetPreviousVersion",
                           "SetDevFlag", "SetOverseasFlag", "LogDebug", "LogInfo", "LogError"}) {
    ASSERT_TRUE(host.Call(name)) << name;
    EXPECT_EQ(host.Depth(), 0u) << name;
  }
}

}  // namespace
