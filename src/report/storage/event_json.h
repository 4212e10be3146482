#pragma once
// The parameter map as the store keeps it: one compact JSON object of strings.
#include <optional>
#include <string>
#include <string_view>

#include "report/records/records.h"

namespace dovaze {

// Non-ASCII stays UTF-8; bytes that are not UTF-8 (possible only in keys) are
// written as U+FFFD rather than failing.
std::string ParamsToJson(const EventParams& params);

// Nothing unless the text is a JSON object whose values are all strings.
std::optional<EventParams> JsonToParams(std::string_view text);

}  // namespace dovaze
