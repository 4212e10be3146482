#include "process/processes_win.h"

#include <psapi.h>

#include <cwchar>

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

HANDLE ShellToken() {
  for (uint32_t pid : EnumerateProcesses()) {
    win::Handle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
    if (!process) continue;
    wchar_t path[MAX_PATH] = {};
    if (!GetModuleFileNameExW(process.get(), nullptr, path, MAX_PATH)) continue;
    const wchar_t* base = path;
    for (const wchar_t* p = path; *p; ++p)
      if (*p == L'\\' || *p == L'/') base = p + 1;
    if (std::wcscmp(base, L"explorer.exe") != 0) continue;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_IMPERSONATE, &token)) return nullptr;
    return token;
  }
  return nullptr;
}

}  // namespace zh
