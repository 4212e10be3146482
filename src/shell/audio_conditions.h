#pragma once
// When and where the install-start audio tweak switches off the system
// effects of the default recording device.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zh::audio {

// PKEY_AudioEndpoint_Disable_SysFx as the endpoint property store names it.
inline constexpr wchar_t kDisableSysFxValue[] = L"{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5";

// Before Windows 10 only (the number of major version 10 is 10100000).
bool OsQualifies(uint32_t osVersionNumber);

// The four laptop model lines, classes 0 to 3.
bool ModelQualifies(int modelClass);

// The endpoint GUID of an id "{device-type}.{guid}": the text from the "{"
// after the first "}.{" to the end; none when the id lacks "}.{".
std::optional<std::wstring> EndpointGuidPart(std::wstring_view endpointId);

// The endpoint's FxProperties key under HKEY_LOCAL_MACHINE; none when the id
// has no GUID part.
std::optional<std::wstring> FxPropertiesKey(std::wstring_view endpointId);

}  // namespace zh::audio
