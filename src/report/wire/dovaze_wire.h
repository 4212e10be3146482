#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace dovaze {

// The configuration values a request carries (the report client passes them
// from its stored DovazeConfig).
struct RequestFields {
  std::string_view app_key;
  std::string_view extra_text_1;  // sent as tag 10 when not empty
  std::string_view extra_text_3;
};

// Event code and parameters (ordered by key) to the framed, sealed bytes an
// uploader sends. True with the frame in `content`; false (content untouched)
// on any failure, including a frame too long for its 16-bit length. Safe to
// call from several threads at once.
bool MakeDovazeRequest(std::string_view event_code,
                       const std::map<std::string, std::string>& params, std::string& content,
                       const RequestFields& fields);

// The event time MakeDovazeRequest gives a request built now: the clock's
// whole seconds, in milliseconds.
int64_t RequestTimeMs();

// As above with a given event time instead of the clock.
bool BuildRequestFrame(std::string_view event_code,
                       const std::map<std::string, std::string>& params,
                       const RequestFields& fields, int64_t event_time_ms, std::string& content);

// The length the frame of that build has, or would have were its 16-bit
// length field wider: a size for messages about an event too large to
// send. 0 when the packet cannot be built for another reason.
size_t RequestFrameLength(std::string_view event_code,
                          const std::map<std::string, std::string>& params,
                          const RequestFields& fields, int64_t event_time_ms);

// The bytes an uploader received to the server's result code (tag 0 of the
// ResponsePackage, sign-extended). False, with result_code untouched, when
// the response does not decode down to the ResponsePackage.
bool ParseDovazeResponse(std::string_view response, int32_t& result_code);

}  // namespace dovaze
