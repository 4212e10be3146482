// The install-start adjustment: system effects of the default recording
// device off on some older laptops. Silent by design: it logs nothing.
#include <windows.h>

#include "plugin/nsis_frame_win.h"
#include "reporting/host_facts.h"
#include "shell/audio_conditions.h"
#include "shell/audio_endpoint_win.h"
#include "win/scoped_win.h"

using namespace zh;

ZH_EXPORT(StartInstall) {
  ZH_ENTER(false);
  if (!audio::OsQualifies(ReadOsVersionNumber())) return;
  auto id = audio::DefaultCaptureEndpointId();
  if (!id) return;
  if (!audio::ModelQualifies(ReadModelClass())) return;
  auto path = audio::FxPropertiesKey(*id);
  if (!path) return;
  // Opened, never created: an endpoint without the key is left alone.
  win::RegKey key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path->c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY,
                    key.put()) != ERROR_SUCCESS)
    return;
  const DWORD disabled = 1;
  RegSetValueExW(key.get(), audio::kDisableSysFxValue, 0, REG_DWORD,
                 reinterpret_cast<const BYTE*>(&disabled), sizeof disabled);
}
