#include "process/launch_win.h"

#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include "process/signer_win.h"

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

win::Handle HoldForLaunch(const std::wstring& file) {
  return win::Handle(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

Launch CheckedLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                     bool wantProcess, bool& checked) {
  // Checked by path and started by path: without the hold, a file swapped in
  // between would run, elevated if asked.
  win::Handle hold = HoldForLaunch(file);
  checked = hold && SignedByPublisher(file, hold.get());
  if (!checked) return {};
  return ShellLaunch(file, parameters, elevate, wantProcess);
}

}  // namespace zh
