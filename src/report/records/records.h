#pragma once
// The records passed between the parts of the report client.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace dovaze {

class DovazeUploader;

struct DovazeConfig {
  std::string app_key;
  int32_t transport_type = 1;
  std::string extra_text_1;
  std::string extra_text_2;
  std::string extra_text_3;
  bool debug = false;
  std::string data_dir;  // UTF-8
  int32_t stop_wait_ms = 1000;

  bool operator==(const DovazeConfig&) const = default;
};

// Ordered byte-wise by key, which is also the order events are encoded in.
using EventParams = std::map<std::string, std::string>;

// Byte buffers travel as std::string: contiguous, owned, length-counted.
using Bytes = std::string;

class DovazeRequest : public std::enable_shared_from_this<DovazeRequest> {
 public:
  // Picks the uploader from the stored configuration's transport_type.
  static std::shared_ptr<DovazeRequest> Create(std::string event_code, Bytes content,
                                               EventParams params);

  int32_t report_count = 0;
  int64_t event_time = 0;
  int64_t row_id = 0;
  int32_t priority = 0;
  std::string event_code;
  Bytes content;
  EventParams params;
  std::shared_ptr<DovazeUploader> uploader;
  // Read back from the store (rather than reported in this run).
  bool loaded = false;
  // Reported before its run's Stop began: its first attempt gets the limits
  // of a running transport, however late the worker hands it out.
  bool reported_running = false;
  // Not 0: content is still to be built from params, as at this time
  // (milliseconds since 1970), by the thread that uploads the request.
  int64_t packet_time_ms = 0;

 private:
  DovazeRequest() = default;
};

}  // namespace dovaze
