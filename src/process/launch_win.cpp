#include "process/launch_win.h"

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

namespace zh {

Launch ShellLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                   bool wantProcess) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = wantProcess ? SEE_MASK_NOCLOSEPROCESS : 0;
  info.hwnd = nullptr;
  info.lpVerb = elevate ? L"runas" : nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = parameters.c_str();
  info.lpDirectory = nullptr;
  info.nShow = 6;  // minimised
  Launch out;
  out.started = ShellExecuteExW(&info) != FALSE;
  if (out.started && wantProcess) out.process.reset(info.hProcess);
  return out;
}

}  // namespace zh
