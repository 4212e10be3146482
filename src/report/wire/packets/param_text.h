#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/wire/codec/byte_string.h"
#include "report/wire/codec/item_array.h"

namespace dovaze {

inline constexpr size_t kMaxParamKeyLength = 64;
inline constexpr size_t kMaxParamValueLength = 1024;

// "key=value" pairs joined by "&", with |, &, = and + percent-escaped. Pairs
// with a longer key or value are left out. False only when the array is
// empty or memory ran out (then `out` is unchanged or partial).
bool BuildParamText(const PairArray& pairs, ByteString& out);

// The inverse: splits the text and undoes the four escapes. An empty text is
// no pairs; a piece without "=" makes the text malformed (false).
bool ParseParamText(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);

}  // namespace dovaze
