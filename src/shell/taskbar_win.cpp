#include "shell/taskbar_win.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "files/held_list_win.h"
#include "files/held_win.h"
#include "files/user_file.h"
#include "files/user_file_win.h"
#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "shell/shortcut_win.h"
#include "shell/taskbar.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

constexpr char kFunction[] = "UpdatePinnedTaskbar";

struct HeldFolder {
  win::Handle handle;
  std::wstring final;
};

// The folder walked down from the user folder it lies in. False when it is
// not there to be listed; a link on the way is logged.
bool HoldFolder(const std::wstring& folder, HeldFolder& out) {
  std::vector<std::wstring> below;
  const userfile::UserFolder* user = userfile::Locate(folder, below);
  if (!user) {
    ZH_LOG_AS(log::kError, kFunction)
        << "taskbar folder is not in the user's folders, not touched: " << folder;
    return false;
  }
  std::wstring path = userfile::Base(*user, folder);
  userfile::AsUser as;
  // Links in the user folder's own path are the profile's (a roaming
  // folder moved to another drive) and are followed.
  out.handle = held::OpenRootFolder(path);
  out.final = out.handle ? held::FinalPath(out.handle.get()) : std::wstring();
  if (out.final.empty()) return false;
  for (const std::wstring& name : below) {
    path += L'\\';
    path += name;
    held::Want want;
    want.folder = true;
    want.access = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
    win::Handle next;
    // The walk's own checks (the handle, its path, the folder's entry of
    // that name) tell a link, however it was flipped.
    const held::Opened opened = held::OpenChild(out.handle.get(), out.final, name, want, next);
    if (opened == held::Opened::kLink) {
      ZH_LOG_AS(log::kError, kFunction) << "taskbar folder is a link, not touched: " << path;
      return false;
    }
    if (opened != held::Opened::kOk) return false;
    out.final = held::FinalPath(next.get());
    out.handle = std::move(next);
    if (out.final.empty()) return false;
  }
  return true;
}

// A member of the held folder, opened in it as the user: never through a
// link, and only a file with no other name (another name could be one in
// someone else's folder). False when refused (logged).
bool OpenShortcut(const HeldFolder& folder, const std::wstring& name, const std::wstring& path,
                  win::Handle& out) {
  userfile::AsUser as;
  held::Want want;
  want.access = GENERIC_READ | GENERIC_WRITE;
  want.share = FILE_SHARE_READ;
  held::Opened opened = held::OpenChild(folder.handle.get(), folder.final, name, want, out);
  if (opened == held::Opened::kFailed &&
      (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION)) {
    // Still readable: a match is then logged as a failed save.
    want.access = GENERIC_READ;
    want.share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    opened = held::OpenChild(folder.handle.get(), folder.final, name, want, out);
  }
  switch (opened) {
    case held::Opened::kOk:
      break;
    case held::Opened::kLink:
      ZH_LOG_AS(log::kError, kFunction) << "taskbar shortcut is a link, not touched: " << path;
      return false;
    default:
      ZH_LOG_AS(log::kError, kFunction)
          << "cannot open taskbar shortcut: " << path << ", error: " << uint32_t(GetLastError());
      return false;
  }
  if (held::FactsOf(out.get()).links > 1) {
    ZH_LOG_AS(log::kError, kFunction)
        << "taskbar shortcut has more than one name, not touched: " << path;
    out.reset();
    return false;
  }
  return true;
}

}  // namespace

std::wstring PinnedTaskbarFolder() {
  win::Handle token(ShellToken());
  if (!token) {
    ZH_LOG_AS(log::kInfo, kFunction) << "null current user token";
  }
  wchar_t appData[MAX_PATH] = {};
  HRESULT hr = SHGetFolderPathW(nullptr, CSIDL_APPDATA, token.get(), SHGFP_TYPE_CURRENT, appData);
  if (FAILED(hr)) {
    ZH_LOG_AS(log::kError, kFunction)
        << "SHGetFolderPath failed, error: " << log::Hex{uint32_t(hr)};
    return {};
  }
  return std::wstring(appData) + kPinnedTaskbarSubpath;
}

void RetargetShortcutsIn(const std::wstring& folder, const std::wstring& oldTarget,
                         const std::wstring& newTarget) {
  HeldFolder held;
  if (!HoldFolder(folder, held)) {
    ZH_LOG_AS(log::kInfo, kFunction) << "no taskbar shortcuts";
    return;
  }
  // The members of the folder just checked, whatever its name leads to by now.
  std::vector<held::Member> members;
  DWORD error = ERROR_SUCCESS;
  const bool listed = held::ListFolder(held.handle.get(), members, error);
  struct Candidate {
    std::wstring name, path;
    win::Handle file;
  };
  std::vector<Candidate> candidates;
  for (const held::Member& member : members) {
    if (!IsShortcutCandidate(member.name, member.attributes)) continue;
    Candidate c{member.name, folder + L"\\" + member.name, {}};
    if (OpenShortcut(held, c.name, c.path, c.file)) candidates.push_back(std::move(c));
  }
  for (const Candidate& c : candidates) {
    const std::wstring& shortcut = c.path;
    const HANDLE file = c.file.get();
    const std::wstring target = GetShortcutTarget(file);
    ZH_LOG_AS(log::kInfo, kFunction) << shortcut << "--->" << target;
    if (lstrcmpiW(target.c_str(), oldTarget.c_str()) != 0) continue;
    ZH_LOG_AS(log::kInfo, kFunction) << "update target path: " << oldTarget << " to: " << newTarget;
    SetShortcutTarget(file, newTarget);
  }
  if (!listed) {
    ZH_LOG_AS(log::kError, kFunction) << "find error: " << uint32_t(error);
  }
}

}  // namespace zh
