// Image names are read across bitness: on a 64-bit host the 32-bit plug-in
// meets a 64-bit explorer.exe, and the 64-bit plug-in meets 32-bit programs.
// The expectations come from the toolhelp snapshot, which names processes of
// either bitness without opening them.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cwchar>
#include <vector>

#include "process/process_win.h"
#include "process/processes_win.h"
#include "win/scoped_win.h"

namespace {

std::vector<DWORD> SnapshotPids(const wchar_t* exeName) {
  std::vector<DWORD> pids;
  zh::win::Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snap) return pids;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snap.get(), &entry); more;
       more = Process32NextW(snap.get(), &entry)) {
    if (_wcsicmp(entry.szExeFile, exeName) == 0) pids.push_back(entry.th32ProcessID);
  }
  return pids;
}

// The prefix's explorer.exe (64-bit on a 64-bit host) runs the desktop: asking
// for the desktop window starts it when no program of the prefix has yet.
std::vector<DWORD> DesktopShellPids() {
  GetDesktopWindow();
  for (int i = 0; i < 50; ++i) {
    auto pids = SnapshotPids(L"explorer.exe");
    if (!pids.empty()) return pids;
    Sleep(100);
  }
  return {};
}

TEST(ShellToken, FoundForTheDesktopShellWhateverItsBitness) {
  ASSERT_FALSE(DesktopShellPids().empty()) << "no explorer.exe runs in the prefix";
  zh::win::Handle token(zh::ShellToken());
  ASSERT_TRUE(token) << "the shell's token was not found";
  DWORD bytes = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &bytes);
  EXPECT_GT(bytes, 0u) << "the token answers no query";
}

TEST(ProcessBaseName, ReadForExplorerWhateverItsBitness) {
  const auto pids = DesktopShellPids();
  ASSERT_FALSE(pids.empty()) << "no explorer.exe runs in the prefix";
  for (DWORD pid : pids) {
    // An explorer.exe that has just ended cannot be opened; a live one must be named.
    zh::win::Handle probe(OpenProcess(SYNCHRONIZE, FALSE, pid));
    if (!probe || WaitForSingleObject(probe.get(), 0) != WAIT_TIMEOUT) continue;
    EXPECT_EQ(zh::ProcessBaseNameOf(pid), L"explorer.exe") << "pid " << pid;
  }
}

}  // namespace
