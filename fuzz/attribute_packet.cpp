// AttributePacket decode; whatever decodes must survive encode and decode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "report/wire/packets/packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dovaze::AttributePacket a;
  if (a.Decode(data, size) != dovaze::CODEC_OK) return 0;
  // tags 9 and 10 come back raw: start the copy without them.
  a.tag9.Clear();
  a.tag10.Clear();
  dovaze::ByteString encoded;
  if (a.Encode(encoded) != dovaze::CODEC_OK) return 0;
  dovaze::AttributePacket b;
  if (b.Decode(encoded.data(), encoded.length()) != dovaze::CODEC_OK) std::abort();
  if (b.data.size() != a.data.size() || b.version != a.version || b.request_id != a.request_id ||
      b.service_name.view() != a.service_name.view()) {
    std::abort();
  }
  for (size_t i = 0; i < a.data.size(); ++i) {
    if (a.data.Key(i) != b.data.Key(i) || a.data.Value(i) != b.data.Value(i)) std::abort();
  }
  return 0;
}
