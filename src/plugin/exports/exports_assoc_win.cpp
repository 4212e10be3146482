// File-type association of the current user.
#include <windows.h>

#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "shell/assoc.h"
#include "win/scoped_win.h"

using namespace zh;

namespace {

// Opens the key if it exists and creates it otherwise, so repeating the association succeeds as
// well.
bool CreateKey(HKEY parent, const std::wstring& path, win::RegKey& key) {
  return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                         nullptr, key.put(), nullptr) == ERROR_SUCCESS;
}

}  // namespace

ZH_EXPORT(AssocFileWithZarazi) {
  ZH_ENTER(false);
  std::wstring extension = nsis::PopArg();
  if (extension.empty()) {
    ZH_LOG(log::kError) << "arg empty";
    return;
  }
  const std::wstring path = assoc::ClassKeyPath(extension);
  win::RegKey classKey;
  if (!CreateKey(HKEY_CURRENT_USER, path, classKey)) {
    ZH_LOG(log::kError) << "Could not create or open a registry key" << path;
    return;
  }
  // The null value name addresses the key's default value, and the size is given in bytes, not
  // characters.
  RegSetValueExW(classKey.get(), nullptr, 0, REG_SZ,
                 reinterpret_cast<const BYTE*>(assoc::kTypeText), assoc::kTypeTextBytes);
  win::RegKey progids;
  if (!CreateKey(classKey.get(), assoc::kProgidsSubkey, progids)) {
    ZH_LOG(log::kError) << "Could not create or open a registry key\n";
    return;
  }
  // The value's name carries the whole entry, so it has type REG_NONE and no data. Values other
  // programs keep under this key are untouched.
  RegSetValueExW(progids.get(), assoc::kProgId, 0, REG_NONE, nullptr, 0);
}
