#include "report/client/event_size.h"

#include <algorithm>

#include "report/storage/event_json.h"
#include "report/wire/client_packet.h"

namespace dovaze {

namespace {

bool Kept(const std::string& key, const std::string& value) {
  return key.size() <= kMaxParamKeyLength && value.size() <= kMaxParamValueLength;
}

}  // namespace

EventSizing SizeEvent(const std::string& event_code, const EventParams& params) {
  EventSizing sizing;
  // A later send takes the parameters from the store, where a key that is
  // not UTF-8 comes back with replacement characters.
  std::optional<EventParams> stored = JsonToParams(ParamsToJson(params));
  EventParams later = stored ? std::move(*stored) : params;
  later["report_count"] = std::to_string(kLargestAttemptCount);
  sizing.longest_frame = PacketLengthAt(event_code, later, kLargestPacketTime);
  sizing.fits = FitsEveryBuild(sizing.longest_frame);
  for (const auto& [key, value] : params) {
    if (Kept(key, value)) sizing.largest.push_back({key, key.size(), value.size()});
  }
  auto bigger = [](const ParamSize& a, const ParamSize& b) {
    return a.key_bytes + a.value_bytes > b.key_bytes + b.value_bytes;
  };
  const size_t named = std::min(kLargestNamed, sizing.largest.size());
  // Ties in key order: the same event always names the same parameters.
  std::stable_sort(sizing.largest.begin(), sizing.largest.end(), bigger);
  sizing.largest.resize(named);
  return sizing;
}

size_t FrameSizeBound(const std::string& event_code, const EventParams& params,
                      size_t fields_bytes) {
  // The packet's fixed texts, numbers and headers, and the digits a later
  // attempt count and time add.
  size_t raw = event_code.size() + fields_bytes + 1024;
  for (const auto& [key, value] : params) {
    // A key that is not UTF-8 comes back from the store with a three-byte
    // replacement for each byte (values are made UTF-8 before they are
    // stored); each text has a tag and a length before it.
    if (Kept(key, value)) raw += 3 * key.size() + value.size() + 16;
  }
  // The compression adds a few bytes for each block it cannot shrink, the
  // sealing a cipher block and the frame its headers.
  return raw + raw / 64 + 256;
}

std::vector<ParamSize> ParamsLeftOut(const EventParams& params) {
  std::vector<ParamSize> out;
  for (const auto& [key, value] : params)
    if (!Kept(key, value)) out.push_back({key, key.size(), value.size()});
  return out;
}

std::string DescribeLargest(const std::vector<ParamSize>& params) {
  std::string text;
  for (const auto& p : params) {
    if (!text.empty()) text += ", ";
    text += p.key + " (" + std::to_string(p.key_bytes + p.value_bytes) + " bytes)";
  }
  return text;
}

}  // namespace dovaze
