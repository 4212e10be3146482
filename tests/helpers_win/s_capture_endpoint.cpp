// Prints the id of the default capture endpoint (console role), or
// "none 0x<status>" when there is none.
#include <windows.h>
// after windows.h
#include <mmdeviceapi.h>

#include <cstdio>

int main() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IMMDeviceEnumerator* enumerator = nullptr;
  HRESULT hr =
      CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                       __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&enumerator));
  IMMDevice* device = nullptr;
  if (SUCCEEDED(hr)) hr = enumerator->GetDefaultAudioEndpoint(eCapture, eConsole, &device);
  LPWSTR id = nullptr;
  if (SUCCEEDED(hr)) hr = device->GetId(&id);
  if (SUCCEEDED(hr))
    std::printf("%ls", id);
  else
    std::printf("none 0x%08lx", static_cast<unsigned long>(hr));
  CoTaskMemFree(id);
  if (device) device->Release();
  if (enumerator) enumerator->Release();
  CoUninitialize();
  return 0;
}
