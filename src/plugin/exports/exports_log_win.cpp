// The script's side of the installer log.
#include <windows.h>
#include <shlobj.h>

#include "common/text.h"
#include "installer/installer_context.h"
#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "process/processes_win.h"
#include "win/scoped_win.h"

using namespace zh;

namespace {

// Returns an empty string when the application data folder cannot be found, which LogInit takes as
// having no folder to log to.
std::wstring LogFolder() {
  win::Handle token(ShellToken());  // the signed-in user's folder, not the installer's
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, token.get(), SHGFP_TYPE_CURRENT, appData)))
    return {};
  return log::JoinFolder({appData, L"Ruzavor\\ZaraziPrivate", L"Global", L"Logs"});
}

// With nothing on the stack no line is written, while an empty message that was really pushed is
// still logged.
void LogWithLevel(int level) {
  if (nsis::StackEmpty()) return;
  std::wstring message = nsis::PopArg();
  ZH_LOG_AS(level, "LogWithLevel") << message;
}

}  // namespace

ZH_EXPORT(LogInit) {
  Context().installStartMs = NowMs();
  ZH_ENTER(true);
  std::wstring name = nsis::PopArg();
  if (name.empty()) name = L"app_installer";
  auto& sink = log::Sink::Instance();
  // Threshold, echo and name come before the folder lookup, so they hold even if it fails and
  // LogInit returns early. The directory is set last, after its folders have been created.
  sink.SetThreshold(log::kInfo);
  sink.SetEcho(false);
  sink.SetName(WideToUtf8(name));
  std::wstring folder = LogFolder();
  if (folder.empty()) return;
  log::CreateDirectories(folder);
  sink.SetDirectory(WideToUtf8(folder));
}

ZH_EXPORT(LogDebug) {
  ZH_ENTER(true);
  LogWithLevel(log::kDebug);
}

ZH_EXPORT(LogInfo) {
  ZH_ENTER(true);
  LogWithLevel(log::kInfo);
}

ZH_EXPORT(LogError) {
  ZH_ENTER(true);
  LogWithLevel(log::kError);
}
