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
  wchar_t dir[MAX_PATH] = {};
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return std::wstring(dir, n) + L"\\icacls.exe";
}

}  // namespace zh
