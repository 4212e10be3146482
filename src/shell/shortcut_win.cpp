#include "shell/shortcut_win.h"

#include <windows.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "installer/installer_log.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

// The shell-link object and its file interface, created together.
struct ShellLink {
  win::ComPtr<IShellLinkW> link;
  win::ComPtr<IPersistFile> file;
};

HRESULT CreateShellLink(ShellLink& out, const char* function) {
  ZH_LOG_AS(log::kInfo, function) << "create ShellLink";
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                out.link.put_void());
  if (FAILED(hr)) return hr;
  ZH_LOG_AS(log::kInfo, function) << "query PersistFile";
  return out.link.As(IID_IPersistFile, out.file);
}

}  // namespace

std::wstring GetShortcutTarget(const std::wstring& shortcut) {
  win::ComScope com;
  ShellLink sl;
  HRESULT hr = CreateShellLink(sl, __func__);
  if (SUCCEEDED(hr)) {
    ZH_LOG(log::kInfo) << "PersistFile->Load";
    hr = sl.file->Load(shortcut.c_str(), STGM_READ);
  }
  if (FAILED(hr)) {
    ZH_LOG(log::kError) << "error: " << int32_t(hr);
    return {};
  }
  ZH_LOG(log::kInfo) << "ShellLink->GetPath";
  wchar_t target[MAX_PATH] = {};
  if (FAILED(sl.link->GetPath(target, MAX_PATH, nullptr, SLGP_UNCPRIORITY))) return {};
  return target;
}

void SetShortcutTarget(const std::wstring& shortcut, const std::wstring& target) {
  win::ComScope com;
  ShellLink sl;
  HRESULT hr = CreateShellLink(sl, __func__);
  if (SUCCEEDED(hr)) {
    // The existing link is loaded and only its target changed: its
    // arguments, icon and application id (which groups the pinned button
    // with the running client) are kept. A link that is not there yet starts
    // empty.
    ZH_LOG(log::kInfo) << "PersistFile->Load";
    hr = sl.file->Load(shortcut.c_str(), STGM_READWRITE);
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
  }
  if (SUCCEEDED(hr)) {
    ZH_LOG(log::kInfo) << "ShellLink->SetPath";
    sl.link->SetPath(target.c_str());  // S_FALSE for a target that does not exist yet
    ZH_LOG(log::kInfo) << "PersistFile->Save";
    hr = sl.file->Save(shortcut.c_str(), TRUE);
  }
  if (FAILED(hr)) {
    ZH_LOG(log::kError) << "error: " << int32_t(hr);
  }
}

}  // namespace zh
