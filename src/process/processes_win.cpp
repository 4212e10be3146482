#include "process/processes_win.h"

#include <psapi.h>

#include <optional>

#include "installer/installer_log.h"
#include "process/process_win.h"
#include "process/shell_choice.h"
#include "win/scoped_win.h"

namespace zh {

std::vector<uint32_t> EnumerateProcesses() {
  for (DWORD room : {1024u, 2048u}) {
    std::vector<uint32_t> ids(room);
    DWORD bytes = 0;
    if (!EnumProcesses(reinterpret_cast<DWORD*>(ids.data()), room * sizeof(DWORD), &bytes))
      return {};
    ids.resize(bytes / sizeof(DWORD));
    // A full answer may have been cut short; the second answer is kept as is.
    if (ids.size() < room || room == 2048u) return ids;
  }
  return {};
}

HANDLE ShellToken(bool logChoice) {
  DWORD installerSession = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &installerSession)) {
    if (logChoice) {
      ZH_LOG(log::kError) << "no session of the installer, error: " << GetLastError();
    }
    return nullptr;
  }
  DWORD shellWindowOwner = 0;
  if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &shellWindowOwner);

  std::vector<proc::ShellCandidate> candidates;
  std::vector<win::Handle> opened;  // beside each candidate, for its token
  for (uint32_t pid : EnumerateProcesses()) {
    win::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) continue;
    // The image name, not the main module's: a 32-bit process cannot read the
    // module list of a 64-bit one (a 64-bit host's explorer.exe), while the
    // image name reads across bitness.
    std::wstring path;
    if (!ProcessImagePath(process.get(), path) || !proc::IsShellImage(path)) continue;
    std::optional<uint32_t> session;
    if (DWORD id = 0; ProcessIdToSessionId(pid, &id)) session = id;
    candidates.push_back({pid, std::move(path), session, pid == shellWindowOwner});
    opened.push_back(std::move(process));
  }
  const auto chosen = proc::ChooseShell(candidates, installerSession);
  if (!chosen) {
    if (logChoice) {
      ZH_LOG(log::kInfo) << "no shell process in session " << installerSession;
    }
    return nullptr;
  }
  if (logChoice) {
    ZH_LOG(log::kInfo) << "shell process: " << candidates[*chosen].pid;
  }
  HANDLE token = nullptr;
  // Duplicated by the user-folder layer, which opens files as this user.
  if (!OpenProcessToken(opened[*chosen].get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE,
                        &token))
    return nullptr;
  return token;
}

HANDLE ShellImpersonationToken(SECURITY_IMPERSONATION_LEVEL level) {
  win::Handle shell(ShellToken(false));
  HANDLE duplicate = nullptr;
  if (!shell || !DuplicateTokenEx(shell.get(), TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr, level,
                                  TokenImpersonation, &duplicate))
    return nullptr;
  return duplicate;
}

}  // namespace zh
