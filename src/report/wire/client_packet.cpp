/*
 * Ties the stored configuration to the wire layer: both builders and the length query take their
 * fixed request fields from one helper, and an answer is parsed into a scratch variable before the
 * caller's is touched.
 */
#include "report/wire/client_packet.h"

#include "report/records/stored_config.h"
#include "report/wire/dovaze_wire.h"

namespace dovaze {

namespace {

RequestFields Fields() {
  const DovazeConfig& config = StoredConfig();
  return RequestFields{config.app_key, config.extra_text_1, config.extra_text_3};
}

}  // namespace

bool BuildPacket(const std::string& event_code, const EventParams& params, Bytes& content) {
  return MakeDovazeRequest(event_code, params, content, Fields());
}

bool BuildPacketAt(const std::string& event_code, const EventParams& params, int64_t time_ms,
                   Bytes& content) {
  return BuildRequestFrame(event_code, params, Fields(), time_ms, content);
}

size_t PacketLengthAt(const std::string& event_code, const EventParams& params, int64_t time_ms) {
  return RequestFrameLength(event_code, params, Fields(), time_ms);
}

int64_t PacketTimeNow() { return RequestTimeMs(); }

// The parser is handed a local, so a failed decode cannot leave a half-written code with the
// caller.
bool ReadResultCode(const Bytes& response, int& result_code) {
  int32_t code = result_code;
  if (!ParseDovazeResponse(response, code)) return false;
  result_code = code;
  return true;
}

}  // namespace dovaze
