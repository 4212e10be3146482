#pragma once
// Whether an event can be stored: every later build of its packet must fit a
// frame, or the row would wait for a send that can never be made.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "report/records/records.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/param_text.h"

namespace dovaze {

// Frame bytes kept free for what differs between two builds of one event
// beyond its attempt count and time: the compression finds other matches
// around the changed bytes, and one byte more can take the sealed text into
// another cipher block. Measured: a later build is at most one block (16
// bytes) longer than the longest build below.
inline constexpr size_t kFrameHeadroom = 256;
// The longest frame an event may have, built as its last send could be.
inline constexpr size_t kLargestEventFrame = kMaxFrameLength - kFrameHeadroom;

// A later send rebuilds the packet with its attempt count in "report_count"
// and a new time: the longest either can be.
inline constexpr int32_t kLargestAttemptCount = std::numeric_limits<int32_t>::max();
inline constexpr int64_t kLargestPacketTime = std::numeric_limits<int64_t>::max();

// Only when the longest build is known and within the bound.
inline bool FitsEveryBuild(size_t longest_frame) {
  return longest_frame != 0 && longest_frame <= kLargestEventFrame;
}

struct ParamSize {
  std::string key;
  size_t key_bytes = 0;
  size_t value_bytes = 0;
};

struct EventSizing {
  bool fits = false;
  // The frame of the longest build (also past the 16-bit length); 0 when
  // the packet could not be built at all.
  size_t longest_frame = 0;
  // The parameters that take most of it, largest first.
  std::vector<ParamSize> largest;
};

// How many parameters a refusal names.
inline constexpr size_t kLargestNamed = 3;

// Sizes the event as a later send builds it: its parameters as the store
// gives them back, the largest attempt count and time.
EventSizing SizeEvent(const std::string& event_code, const EventParams& params);

// At least the frame of any build of the event (any attempt count and time,
// its parameters as the store gives them back), from sizes alone;
// fields_bytes: the configuration's texts the packet carries. Far enough
// below the frame limit, no build is needed to know that the event fits.
size_t FrameSizeBound(const std::string& event_code, const EventParams& params,
                      size_t fields_bytes);

// Parameters the packet leaves out: a key over kMaxParamKeyLength or a value
// over kMaxParamValueLength bytes. In key order.
std::vector<ParamSize> ParamsLeftOut(const EventParams& params);

// "key (N bytes)" joined with ", ", for log lines.
std::string DescribeLargest(const std::vector<ParamSize>& params);

}  // namespace dovaze
