/*
 * Decides from plain values whether the audio tweak applies and which registry key it concerns;
 * the registry itself is not touched.
 */
#include "shell/audio_conditions.h"

namespace zh::audio {

bool OsQualifies(uint32_t osVersionNumber) { return osVersionNumber < 10100000u; }

bool ModelQualifies(int modelClass) { return modelClass >= 0 && modelClass <= 3; }

std::optional<std::wstring> EndpointGuidPart(std::wstring_view endpointId) {
  const size_t at = endpointId.find(L"}.{");
  if (at == std::wstring_view::npos) return std::nullopt;
  // Skipping two characters drops "}." and keeps the brace: "{0.0.1}.{ab}" gives "{ab}".
  return std::wstring(endpointId.substr(at + 2));
}

std::optional<std::wstring> FxPropertiesKey(std::wstring_view endpointId) {
  auto guid = EndpointGuidPart(endpointId);
  if (!guid) return std::nullopt;
  return L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture\\" + *guid +
         L"\\FxProperties\\";
}

}  // namespace zh::audio
