// Repairs the pinned taskbar buttons after the client moved to a new folder.
#include <windows.h>
#include <shlwapi.h>

#include "installer/installer_context.h"
#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "shell/taskbar.h"
#include "shell/taskbar_win.h"

using namespace zh;

namespace {

// Directory and program joined by the shell's rule; empty when too long.
std::wstring MainProgramIn(const std::wstring& dir) {
  wchar_t path[MAX_PATH] = {};
  lstrcpynW(path, dir.c_str(), MAX_PATH);
  if (dir.size() >= MAX_PATH || !PathAppendW(path, kMainProgram)) return {};
  return path;
}

}  // namespace

ZH_EXPORT(UpdatePinnedTaskbar) {
  ZH_ENTER(true);
  const InstallerContext& context = Context();
  if (context.previousInstallDir.empty() || context.currentInstallDir.empty()) return;
  const std::wstring oldTarget = MainProgramIn(context.previousInstallDir);
  const std::wstring newTarget = MainProgramIn(context.currentInstallDir);
  if (oldTarget.empty() || newTarget.empty()) return;
  const std::wstring folder = PinnedTaskbarFolder();
  if (folder.empty()) return;
  ZH_LOG(log::kInfo) << "check taskbar shortcut: " << folder;
  RetargetShortcutsIn(folder, oldTarget, newTarget);
}
