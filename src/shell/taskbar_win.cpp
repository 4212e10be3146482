#include "shell/taskbar_win.h"

#include <windows.h>
#include <shlobj.h>

#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "shell/shortcut_win.h"
#include "shell/taskbar.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

constexpr char kFunction[] = "UpdatePinnedTaskbar";

}  // namespace

std::wstring PinnedTaskbarFolder() {
  win::Handle token(ShellToken());
  if (!token) {
    ZH_LOG_AS(log::kInfo, kFunction) << "null current user token";
  }
  wchar_t appData[MAX_PATH] = {};
  HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_APPDATA, token.get(), SHGFP_TYPE_CURRENT, appData);
  if (FAILED(hr)) {
    ZH_LOG_AS(log::kError, kFunction) << "SHGetFolderPath failed, error: " << int32_t(hr);
    return {};
  }
  return std::wstring(appData) + kPinnedTaskbarSubpath;
}

void RetargetShortcutsIn(const std::wstring& folder, const std::wstring& oldTarget,
                         const std::wstring& newTarget) {
  WIN32_FIND_DATAW entry;
  win::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) {
    ZH_LOG_AS(log::kInfo, kFunction) << "no taskbar shortcuts";
    return;
  }
  do {
    if (!IsShortcutCandidate(entry.cFileName, entry.dwFileAttributes)) continue;
    const std::wstring shortcut = folder + L"\\" + entry.cFileName;
    const std::wstring target = GetShortcutTarget(shortcut);
    ZH_LOG_AS(log::kInfo, kFunction) << shortcut << "--->" << target;
    if (lstrcmpiW(target.c_str(), oldTarget.c_str()) != 0) continue;
    ZH_LOG_AS(log::kInfo, kFunction) << "update target path: " << oldTarget << " to: " << newTarget;
    SetShortcutTarget(shortcut, newTarget);
  } while (FindNextFileW(find.get(), &entry));
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) {
    ZH_LOG_AS(log::kError, kFunction) << "find error: " << uint32_t(error);
  }
}

}  // namespace zh
