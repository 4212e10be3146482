#pragma once
// The client's two uses of the wire format, in its own types.
#include <cstddef>
#include <cstdint>
#include <string>

#include "report/records/records.h"

namespace dovaze {

// The framed, sealed upload bytes of one event; false leaves content as it was.
bool BuildPacket(const std::string& event_code, const EventParams& params, Bytes& content);
// The same bytes BuildPacket gives at time_ms (PacketTimeNow then); any thread.
bool BuildPacketAt(const std::string& event_code, const EventParams& params, int64_t time_ms,
                   Bytes& content);
// The frame length of that build, also when it is too long to frame; 0 when
// it cannot be built for another reason.
size_t PacketLengthAt(const std::string& event_code, const EventParams& params, int64_t time_ms);
// The time a packet built now carries.
int64_t PacketTimeNow();

// True with the service's result code when the answer decodes; false leaves
// result_code untouched.
bool ReadResultCode(const Bytes& response, int& result_code);

}  // namespace dovaze
