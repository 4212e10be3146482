#include "report/wire/client_packet.h"

#include "report/records/stored_config.h"
#include "report/wire/dovaze_wire.h"

namespace dovaze {

bool BuildPacket(const std::string& event_code, const EventParams& params, Bytes& content) {
  const DovazeConfig& config = StoredConfig();
  RequestFields fields{config.app_key, config.extra_text_1, config.extra_text_3};
  return MakeDovazeRequest(event_code, params, content, fields);
}

bool ReadResultCode(const Bytes& response, int& result_code) {
  int32_t code = result_code;
  if (!ParseDovazeResponse(response, code)) return false;
  result_code = code;
  return true;
}

}  // namespace dovaze
