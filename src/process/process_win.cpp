/*
 * Reads a process's image name and asks its windows to close. The name lookup opens its own
 * short-lived handle, while the close request waits on the caller's.
 */
#include "process/process_win.h"

#include "process/proc_names.h"
#include "win/scoped_win.h"

namespace zh {

bool ProcessImagePath(HANDLE process, std::wstring& path) {
  wchar_t buffer[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process, 0, buffer, &size)) return false;
  // On success the call has set size to the length without the terminator, so exactly that many
  // characters are copied.
  path.assign(buffer, size);
  return true;
}

std::wstring ProcessBaseNameOf(uint32_t pid) {
  win::Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  std::wstring path;
  if (!process || !ProcessImagePath(process.get(), path)) return {};
  return proc::ProcessBaseName(path);
}

namespace {

struct WindowSearch {
  DWORD pid;
  int found;
};

BOOL CALLBACK PostCloseIfOwned(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->pid) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    ++search->found;
  }
  // TRUE keeps the enumeration going, so the process's other windows are reached as well.
  return TRUE;
}

}  // namespace

void AskWindowsToClose(uint32_t pid, HANDLE process) {
  WindowSearch search{pid, 0};
  // EnumWindows returns only after the last callback, so passing the address of a local is sound.
  EnumWindows(&PostCloseIfOwned, reinterpret_cast<LPARAM>(&search));
  if (search.found > 0) WaitForSingleObject(process, 1000);
}

}  // namespace zh
