#pragma once
// Carries one framed request to the collection service and brings back
// whatever it answers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "report/records/records.h"

namespace dovaze {

// The bounds of one upload, chosen by the transport when it hands the upload
// out: per wait, and for the whole call, so that no peer can hold a pool
// thread (and with it the installer's Stop) longer than total_ms.
struct UploadLimits {
  int connect_wait_ms;
  int receive_timeout_ms;
  int total_ms;
};

// The long time-outs while the transport runs, the short ones once its Stop
// has begun.
UploadLimits LimitsFor(bool transport_running);

// The largest answer taken in: what one frame can hold (its length is 16 bits).
inline constexpr size_t kMaxResponseBytes = 65535;

// How far one upload got, beside its result.
struct UploadReport {
  bool connected = false;  // a connection to the service was established
};

class DovazeUploader {
 public:
  virtual ~DovazeUploader() = default;
  // True when the payload went out whole and the service closed the
  // connection within the limits with an answer no longer than one frame;
  // every byte received is appended to response.
  virtual bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response,
                      const UploadLimits& limits, UploadReport* report = nullptr) = 0;
};

class TcpUploader final : public DovazeUploader {
 public:
  bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response,
              const UploadLimits& limits, UploadReport* report = nullptr) override;
};

// Not offered by this client: every upload fails without any traffic.
class HttpUploader final : public DovazeUploader {
 public:
  bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response,
              const UploadLimits& limits, UploadReport* report = nullptr) override;
};

std::shared_ptr<DovazeUploader> MakeUploader(int32_t transport_type);

}  // namespace dovaze
