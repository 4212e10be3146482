#pragma once

#include <string_view>

#include "report/wire/codec/byte_string.h"

namespace dovaze {

// gzip format through zlib (default level, 32 KiB window, memory level 8).
// Appends to `out`; false on any zlib failure.
bool GzipCompress(std::string_view plain, ByteString& out);
// The most a sealed body may open to. One frame carries at most 64 KiB, and
// what this client and its service send opens to a small multiple of that;
// a stream that opens to more is refused before it can exhaust memory.
inline constexpr size_t kMaxInflatedBytes = 1 << 20;

// Stops at the end of the gzip stream; bytes behind it are ignored. False
// when the stream would open to more than max_out bytes.
bool GzipDecompress(std::string_view compressed, ByteString& out,
                    size_t max_out = kMaxInflatedBytes);

}  // namespace dovaze
