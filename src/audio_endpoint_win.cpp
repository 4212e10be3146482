/*
 * Asks the Windows device enumerator for the default capture endpoint in the console role and
 * returns its identifier text, or nullopt as soon as a step fails. COM, the interfaces and the
 * text are held by scope objects, so each early return releases what was acquired so far.
 */
#include "audio_endpoint_win.h"

#include <mmdeviceapi.h>

#include "com_ptr_win.h"

namespace zh::audio {

namespace {

// A text the device API allocated for us.
class CoTaskText {
 public:
  CoTaskText() = default;
  ~CoTaskText() { CoTaskMemFree(p_); }
  CoTaskText(const CoTaskText&) = delete;
  CoTaskText& operator=(const CoTaskText&) = delete;
  // Does not free an earlier text, so use it once per object.
  LPWSTR* put() { return &p_; }
  const wchar_t* get() const { return p_; }

 private:
  LPWSTR p_ = nullptr;
};

// Counts a terminator, so at most 511 units of the identifier are kept.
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
  CoTaskText id;
  if (FAILED(device->GetId(id.put())) || !id.get()) return std::nullopt;
  std::wstring text(id.get());
  if (text.size() > kIdUnits - 1) text.resize(kIdUnits - 1);
  return text;
}

}  // namespace zh::audio
