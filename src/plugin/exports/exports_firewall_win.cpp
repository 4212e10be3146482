// Authorised applications of the Windows Firewall, for the installer and the
// uninstaller.
#include <io.h>
#include <objbase.h>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "shell/firewall.h"
#include "shell/firewall_com_win.h"

using namespace zh;

namespace {

// Held between calls; released when the module unloads.
fw::ProfileSet& Profiles() {
  static fw::ProfileSet profiles;
  return profiles;
}

bool FileExists(const std::wstring& path) { return _waccess(path.c_str(), 0) == 0; }

// Without an opened profile an add or a remove reaches nothing; the log says
// so instead of reading as if it happened.
bool NoneOpen(const char* function, const char* what, const std::wstring& path) {
  for (const auto& p : Profiles())
    if (p) return false;
  ZH_LOG_AS(log::kWarning, function)
      << "firewall not open (FWInit failed or was not called), " << what << ": " << path;
  return true;
}

}  // namespace

ZH_EXPORT(FWInit) {
  ZH_ENTER(true);
  // Deliberately never uninitialised: the profiles live on this thread's apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT status =
      fw::OpenOnce(Profiles(), [](fw::ProfileSet& set) { return fw::OpenFirewall(set); });
  if (FAILED(status)) {
    ZH_LOG(log::kError) << "firewall init failed: " << log::Hex{uint32_t(status)};
  }
}

ZH_EXPORT(FWAddApplication) {
  ZH_ENTER(true);
  std::wstring path = nsis::PopArg();
  std::wstring name = nsis::PopArg();
  if (NoneOpen(__func__, "nothing added", path)) return;
  ZH_LOG(log::kInfo) << "firewall add application: " << path << " as rule: " << name;
  fw::AddApplication(Profiles(), path, name, FileExists);
}

ZH_EXPORT(FWRemoveApplication) {
  ZH_ENTER(true);
  std::wstring path = nsis::PopArg();
  if (NoneOpen(__func__, "nothing removed", path)) return;
  ZH_LOG(log::kInfo) << "firewall remove application: " << path;
  fw::RemoveApplication(Profiles(), path);
}
