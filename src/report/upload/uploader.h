#pragma once
// Carries one framed request to the collection service and brings back
// whatever it answers.
#include <cstdint>
#include <memory>
#include <string>

#include "report/records/records.h"

namespace dovaze {

// Mirrors the transport's running state; uploads that start once Stop has
// begun use short time-outs.
void SetTransportRunning(bool running);
bool TransportRunning();

class DovazeUploader {
 public:
  virtual ~DovazeUploader() = default;
  // True when the payload went out whole and the service closed the
  // connection; every byte received is appended to response.
  virtual bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response) = 0;
};

class TcpUploader final : public DovazeUploader {
 public:
  bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response) override;
};

// Not offered by this client: every upload fails without any traffic.
class HttpUploader final : public DovazeUploader {
 public:
  bool Upload(const std::string& host, int port, const Bytes& payload, Bytes& response) override;
};

std::shared_ptr<DovazeUploader> MakeUploader(int32_t transport_type);

struct TcpTimeouts {
  int connect_wait_ms;
  int receive_timeout_ms;
};
TcpTimeouts TimeoutsFor(bool transport_running);

}  // namespace dovaze
