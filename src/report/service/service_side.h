#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dovaze {

// The answering side of the collection protocol, shared by tests and the
// local collection service.

using TextPairs = std::vector<std::pair<std::string, std::string>>;

struct DecodedEvent {
  std::string event_code;
  std::string param_text;
  TextPairs params;  // param_text split and unescaped, in sent order
  int64_t event_time_ms = 0;
};

struct DecodedRequest {
  TextPairs header;  // the sealing attributes as sent
  std::string app_key;
  std::string extra_text_1;
  std::string extra_text_3;
  std::string client_name;
  std::string client_version;
  std::vector<DecodedEvent> events;
};

// A request frame down to its events and their parameters. False with a
// short reason in `error` when any layer does not decode.
bool DecodeRequestFrame(std::string_view frame, DecodedRequest& out, std::string* error = nullptr);

// A framed SocketResponsePackage whose sealed body holds an AttributePacket
// with "detail" = a ResponsePackage carrying `result_code`. `extra_text` goes
// into the package's tag 3 (unused by the client; lets tests grow the answer).
bool BuildResponseFrame(int8_t result_code, std::string& frame, std::string_view extra_text = {});

}  // namespace dovaze
