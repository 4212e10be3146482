/*
 * Asks COM for the default recording device and returns its id as a string of its own. Each step
 * needs the object from the one before, and the first failure ends the call with no value.
 */
#include "shell/audio_endpoint_win.h"

#include <mmdeviceapi.h>

#include "win/scoped_win.h"

namespace zh::audio {

namespace {

constexpr size_t kIdUnits = 512;

}  // namespace

std::optional<std::wstring> DefaultCaptureEndpointId() {
  win::ComScope com;  // declared first: released objects go before uninitialising
  if (!com.ok()) return std::nullopt;
  win::ComPtr<IMMDeviceEnumerator> enumerator;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator), enumerator.put_void())) ||
      !enumerator)
    return std::nullopt;
  win::ComPtr<IMMDevice> device;
  if (FAILED(enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, device.put())) || !device)
    return std::nullopt;
  win::CoTaskText id;
  if (FAILED(device->GetId(id.put())) || !id.get()) return std::nullopt;
  std::wstring text(id.get());
  // Longer ids are cut to 511 characters, not refused.
  if (text.size() > kIdUnits - 1) text.resize(kIdUnits - 1);
  return text;
}

}  // namespace zh::audio
