#include "process/launch_win.h"

// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

#include "process/launch_path.h"
#include "process/signer_win.h"

namespace zh {

Launch ShellLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                   bool wantProcess) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // No asynchronous start: the file is held only until this call returns.
  info.fMask = SEE_MASK_NOASYNC | (wantProcess ? SEE_MASK_NOCLOSEPROCESS : 0);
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

std::wstring FinalNameOf(HANDLE handle) {
  std::wstring buf(MAX_PATH, L'\0');
  for (int tries = 0; tries < 3; ++tries) {
    const DWORD n = GetFinalPathNameByHandleW(handle, buf.data(), DWORD(buf.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(n + 1);
  }
  return {};
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{}, y{};
  if (!GetFileInformationByHandle(a, &x) || !GetFileInformationByHandle(b, &y)) return false;
  return x.dwVolumeSerialNumber == y.dwVolumeSerialNumber && x.nFileIndexHigh == y.nFileIndexHigh &&
         x.nFileIndexLow == y.nFileIndexLow;
}

HeldFile HoldFile(const std::wstring& file) {
  HeldFile held;
  held.handle.reset(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held.handle) return {};
  std::wstring path = PlainFinalPath(FinalNameOf(held.handle.get()));
  if (path.empty()) return {};
  // The name is read after the open, so a link flipped in between could make
  // it name another file: it must lead back to the held one. From then on
  // the held file cannot be renamed, and its final name holds no link.
  win::Handle again(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!again || !SameFile(held.handle.get(), again.get())) return {};
  held.path = std::move(path);
  return held;
}

Launch CheckedLaunch(const std::wstring& file, const std::wstring& parameters, bool elevate,
                     bool wantProcess, bool& checked) {
  // The caller's path is resolved once, by the open; the signature is read
  // through the handle and the shell is given the held file's own name.
  const HeldFile held = HoldFile(file);
  checked = held && SignedByPublisher(held.path, held.handle.get());
  if (!checked) return {};
  return ShellLaunch(held.path, parameters, elevate, wantProcess);
}

}  // namespace zh
