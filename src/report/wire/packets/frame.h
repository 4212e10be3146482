#pragma once

#include <string>
#include <string_view>

namespace dovaze {

// The largest frame its 16-bit length can describe.
inline constexpr size_t kMaxFrameLength = 65535;

// 2-byte big-endian total length (counting itself and the closing CR LF),
// the content, CR LF. False when the frame would not fit the length field.
bool FrameContent(std::string_view content, std::string& frame);

// The content between the length and the CR LF. Strict: the length must
// match and the frame end with CR LF (the answering side checks requests).
bool UnframeContent(std::string_view frame, std::string_view& content);

}  // namespace dovaze
