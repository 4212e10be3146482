#pragma once
#include <optional>
#include <string>

namespace zh::audio {

// Id of the default capture endpoint of the console role, at most 511
// characters; none when any step fails. COM is initialised around the call.
std::optional<std::wstring> DefaultCaptureEndpointId();

}  // namespace zh::audio
