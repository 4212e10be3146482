// Image names are read across bitness: on a 64-bit host the 32-bit plug-in
// meets a 64-bit explorer.exe, and the 64-bit plug-in meets 32-bit programs.
// The expectations come from the toolhelp snapshot, which names processes of
// either bitness without opening them.
#include <windows.h>
// after windows.h
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include "nsis_driver_win.h"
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

// A running copy of the p_shell helper under the name explorer.exe.
class ShellStandIn {
 public:
  ShellStandIn(const std::wstring& folder, const wchar_t* mode) : folder_(folder) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    const std::wstring exe = folder_ + L"\\explorer.exe";
    if (!CopyFileW(zh::test::BuildPath(L"helpers\\p_shell.exe").c_str(), exe.c_str(), FALSE))
      return;
    std::wstring command =
        L"\"" + exe + L"\" " + mode + L" \"" + ReadyPath() + L"\" \"" + StopPath() + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info_))
      return;
    CloseHandle(info_.hThread);
    // Bounded: the stand-in itself gives up after a minute of waiting.
    for (int i = 0; i < 1400 && GetFileAttributesW(ReadyPath().c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i)
      Sleep(50);
    Sleep(50);  // the ready file is written in one call; let it be closed
    HANDLE file = CreateFileW(ReadyPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    char text[32] = {};
    DWORD got = 0;
    ReadFile(file, text, sizeof text - 1, &got, nullptr);
    CloseHandle(file);
    readyText_.assign(text, got);
  }
  ~ShellStandIn() {
    CloseHandle(
        CreateFileW(StopPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (info_.hProcess) {
      if (WaitForSingleObject(info_.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(info_.hProcess, 9);
      WaitForSingleObject(info_.hProcess, 10000);
      CloseHandle(info_.hProcess);
    }
    for (const wchar_t* f : {L"\\explorer.exe", L"\\ready", L"\\stop"})
      DeleteFileW((folder_ + f).c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  ShellStandIn(const ShellStandIn&) = delete;
  ShellStandIn& operator=(const ShellStandIn&) = delete;

  // Started and ready, owning the shell window when asked to.
  bool Ready() const { return info_.hProcess && readyText_ == std::to_string(info_.dwProcessId); }
  const std::string& ReadyText() const { return readyText_; }
  HANDLE Process() const { return info_.hProcess; }

 private:
  std::wstring ReadyPath() const { return folder_ + L"\\ready"; }
  std::wstring StopPath() const { return folder_ + L"\\stop"; }
  std::wstring folder_;
  PROCESS_INFORMATION info_{};
  std::string readyText_;
};

std::optional<LUID> TokenIdOf(HANDLE token) {
  TOKEN_STATISTICS stats{};
  DWORD bytes = 0;
  if (!token || !GetTokenInformation(token, TokenStatistics, &stats, sizeof stats, &bytes))
    return std::nullopt;
  return stats.TokenId;
}

std::optional<LUID> ProcessTokenId(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  auto id = TokenIdOf(token);
  CloseHandle(token);
  return id;
}

bool Same(const std::optional<LUID>& a, const std::optional<LUID>& b) {
  return a && b && a->LowPart == b->LowPart && a->HighPart == b->HighPart;
}

// Every process under Wine is in one session, so the choice there is among
// explorer.exe processes of that session: the prefix's own desktop process
// (started first, so first in the list) and a decoy own no shell window; a
// stand-in started last does, and is the one taken.
TEST(ShellToken, TakesTheShellWindowsOwnerOverEarlierExplorers) {
  const auto desktop = DesktopShellPids();
  ASSERT_FALSE(desktop.empty()) << "no explorer.exe runs in the prefix";
  wchar_t temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring base =
      std::wstring(temp) + L"zh_shell_" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(base.c_str(), nullptr);
  {
    ShellStandIn decoy(base + L"\\decoy", L"plain");
    ShellStandIn shell(base + L"\\shell", L"shell");
    ASSERT_TRUE(decoy.Ready()) << "decoy: " << decoy.ReadyText();
    ASSERT_TRUE(shell.Ready()) << "shell window owner: " << shell.ReadyText();
    zh::win::Handle token(zh::ShellToken());
    ASSERT_TRUE(token) << "no shell token";
    const auto taken = TokenIdOf(token.get());
    EXPECT_TRUE(Same(taken, ProcessTokenId(shell.Process()))) << "not the shell window's owner";
    EXPECT_FALSE(Same(taken, ProcessTokenId(decoy.Process()))) << "the decoy was taken";
    for (DWORD pid : desktop) {
      zh::win::Handle p(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pid));
      if (p) {
        EXPECT_FALSE(Same(taken, ProcessTokenId(p.get()))) << "the desktop process " << pid;
      }
    }
  }
  RemoveDirectoryW(base.c_str());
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
