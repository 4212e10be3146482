// Setters of the installer context.
#include "installer/installer_context.h"
#include "installer/installer_log.h"
#include "installer/run_hidden_win.h"
#include "plugin/nsis_frame_win.h"

using namespace zh;

namespace {

void Harden(const std::wstring& dir) {
  // icacls runs elevated from the installer: start it by the system's own
  // full path so a planted icacls.exe beside the installer is never chosen.
  const std::wstring icacls = SystemIcacls();
  const std::wstring quoted = L"\"" + icacls + L"\"";
  // Never a drive root: icacls would change the access list of the volume.
  for (const std::wstring& target : HardeningTargets(dir)) {
    RunHidden(icacls, HardeningCommand(quoted, target, false));
    RunHidden(icacls, HardeningCommand(quoted, target, true));
  }
}

// Stores a non-empty argument and logs it under the export's name.
bool Store(std::wstring& field, const std::wstring& value, const char* function, const char* what) {
  if (value.empty()) return false;
  field = value;
  ZH_LOG_AS(log::kInfo, function) << what << value;
  return true;
}

}  // namespace

ZH_EXPORT(SetCurrentInstallDir) {
  ZH_ENTER(true);
  std::wstring dir = nsis::PopArg();
  int32_t harden = nsis::PopInt();
  Store(Context().currentInstallDir, dir, __func__, "set current install dir: ");
  if (harden == 1) Harden(Context().currentInstallDir);
}

ZH_EXPORT(SetCurrentInstallVersionDir) {
  ZH_ENTER(true);
  Store(Context().currentInstallVersionDir, nsis::PopArg(), __func__,
        "set current install version dir: ");
}

ZH_EXPORT(SetCurrentVersion) {
  ZH_ENTER(true);
  Store(Context().currentVersion, nsis::PopArg(), __func__, "set current version: ");
}

ZH_EXPORT(SetPreviousInstallDir) {
  ZH_ENTER(true);
  Store(Context().previousInstallDir, nsis::PopArg(), __func__, "set previous install dir: ");
}

ZH_EXPORT(SetPreviousVersion) {
  ZH_ENTER(true);
  Store(Context().previousVersion, nsis::PopArg(), __func__, "set previous version: ");
}

ZH_EXPORT(SetDevFlag) {
  ZH_ENTER(true);
  if (nsis::PopArg() == L"1") Context().devFlag = true;
}

ZH_EXPORT(SetOverseasFlag) {
  ZH_ENTER(true);
  Context().overseasFlag = true;
}
