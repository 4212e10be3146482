#include "installer/run_hidden_win.h"

#include <windows.h>

#include "win/scoped_win.h"

namespace zh {

void RunHidden(const std::wstring& application, const std::wstring& commandLine,
               unsigned long waitMs) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring mutableLine = commandLine;  // CreateProcessW may write into it
  if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), mutableLine.data(),
                      nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return;
  win::Handle process(pi.hProcess), thread(pi.hThread);
  WaitForSingleObject(process.get(), waitMs);
}

std::wstring SystemIcacls() {
  // The system folder of this module's own bitness. For the 32-bit plug-in on
  // a 64-bit host the path names system32 and the system redirects it to
  // syswow64, which holds a 32-bit icacls (the same tool); when the installer
  // has turned the redirection off, it is the real system32. "Sysnative"
  // would break in that second case, and on a 32-bit host.
  wchar_t dir[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\icacls.exe";
}

}  // namespace zh
