/*
 * Puts content between a two-byte length and CR LF, and takes it out again, with the length
 * counting all four added bytes.
 */
#include "report/wire/packets/frame.h"

#include <cstdint>
#include <new>

namespace dovaze {

bool FrameContent(std::string_view content, std::string& frame) {
  // A wrapped 16-bit length would send a frame the server cannot cut out.
  if (content.size() > kMaxFrameLength - 4) return false;
  // Three bytes "abc" give total 7 and the frame 00 07 61 62 63 0D 0A.
  const size_t total = content.size() + 4;
  try {
    frame.clear();
    frame.reserve(total);
    frame.push_back(static_cast<char>(total >> 8));
    frame.push_back(static_cast<char>(total & 0xFF));
    frame.append(content);
    frame.append("\r\n", 2);
  } catch (const std::bad_alloc&) {
    // frame may already be cleared here, so a caller who needs its old value must pass a separate
    // string.
    return false;
  }
  return true;
}

bool UnframeContent(std::string_view frame, std::string_view& content) {
  if (frame.size() < 4) return false;
  // char may be signed; without the uint8_t casts a byte such as 0x80 would widen to a negative
  // value and spoil the total.
  const size_t total =
      static_cast<size_t>(static_cast<uint8_t>(frame[0])) << 8 | static_cast<uint8_t>(frame[1]);
  if (total != frame.size() || frame.substr(frame.size() - 2) != "\r\n") return false;
  // A view into frame's bytes, valid only as long as they are.
  content = frame.substr(2, frame.size() - 4);
  return true;
}

}  // namespace dovaze
