#pragma once

#include <string_view>

#include "report/wire/codec/byte_string.h"

namespace dovaze {

// gzip format through zlib (default level, 32 KiB window, memory level 8).
// Appends to `out`; false on any zlib failure.
bool GzipCompress(std::string_view plain, ByteString& out);
// Stops at the end of the gzip stream; bytes behind it are ignored.
bool GzipDecompress(std::string_view compressed, ByteString& out);

}  // namespace dovaze
