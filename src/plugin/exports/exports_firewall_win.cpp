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

}  // namespace

ZH_EXPORT(FWInit) {
  ZH_ENTER(true);
  // Deliberately never uninitialised: the profiles live on this thread's apartment.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HRESULT status =
      fw::OpenOnce(Profiles(), [](fw::ProfileSet& set) { return fw::OpenFirewall(set); });
  if (FAILED(status)) {
    ZH_LOG(log::kError) << "firewall init failed: " << static_cast<long>(status);
  }
}

ZH_EXPORT(FWAddApplication) {
  ZH_ENTER(true);
  std::wstring path = nsis::PopArg();
  std::wstring name = nsis::PopArg();
  ZH_LOG(log::kInfo) << "firewall add application: " << path << " as rule: " << name;
  fw::AddApplication(Profiles(), path, name, FileExists);
}

ZH_EXPORT(FWRemoveApplication) {
  ZH_ENTER(true);
  std::wstring path = nsis::PopArg();
  ZH_LOG(log::kInfo) << "firewall remove application: " << path;
  fw::RemoveApplication(Profiles(), path);
}
