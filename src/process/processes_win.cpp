#include "process/processes_win.h"

#include <psapi.h>

#include <cwchar>

#include "process/process_win.h"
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
    // The image name, not the main module's: a 32-bit process cannot read the
    // module list of a 64-bit one (a 64-bit host's explorer.exe), while the
    // image name reads across bitness.
    std::wstring path;
    if (!ProcessImagePath(process.get(), path)) continue;
    const wchar_t* base = path.c_str();
    for (const wchar_t* p = base; *p; ++p)
      if (*p == L'\\' || *p == L'/') base = p + 1;
    if (std::wcscmp(base, L"explorer.exe") != 0) continue;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, &token))
      return nullptr;
    return token;
  }
  return nullptr;
}

}  // namespace zh
