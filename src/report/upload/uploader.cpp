#include "report/upload/uploader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "report/upload/host_lookup.h"
#include "report/upload/socket.h"

namespace dovaze {

namespace {

constexpr int kSocketBufferBytes = 65536;
constexpr size_t kReceiveChunk = 512;

using Clock = std::chrono::steady_clock;

// One connection per upload call, bounded by the call's deadline.
class TcpConnection {
 public:
  explicit TcpConnection(const UploadLimits& limits)
      : limits_(limits), deadline_(Clock::now() + std::chrono::milliseconds(limits.total_ms)) {}

  bool Connect(uint32_t address, uint16_t port) {
    if (!socket_.valid()) return false;
    socket_.SetBuffers(kSocketBufferBytes);
    socket_.SetReceiveTimeout(limits_.receive_timeout_ms);
    if (!socket_.SetNonBlocking(true)) return false;
    bool started = socket_.StartConnect(address, port);
    if (!socket_.SetNonBlocking(false)) return false;
    int wait = std::min(limits_.connect_wait_ms, Left());
    connected_ = started && wait > 0 && socket_.WaitConnected(wait);
    if (!connected_) {
      socket_.Close();
      return false;
    }
    // Once connected, the whole answer gets what one receive wait allows: a
    // peer that trickles holds the call no longer than one that hangs.
    deadline_ =
        std::min(deadline_, Clock::now() + std::chrono::milliseconds(limits_.receive_timeout_ms));
    return true;
  }

  bool connected() const { return connected_; }

  bool SendAll(const Bytes& payload) {
    if (payload.empty() || !connected_) return false;
    int left = Left();
    if (left <= 0 || !socket_.SetSendTimeout(left)) return false;
    size_t sent = 0;
    while (sent < payload.size()) {
      int n = socket_.Send(payload.data() + sent, payload.size() - sent);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

  void ShutdownSend() { socket_.ShutdownSend(); }

  bool ReceiveAll(Bytes& response) {
    char buffer[kReceiveChunk];
    int wait = limits_.receive_timeout_ms;
    for (;;) {
      // Near the deadline each wait shrinks to what is left of it; a peer
      // that trickles bytes cannot stretch the call.
      int left = Left();
      if (left <= 0) return ReceiveFailed(TimedOutSocketError());
      if (left < wait) {
        wait = left;
        if (!socket_.SetReceiveTimeout(wait)) return ReceiveFailed(LastSocketError());
      }
      int n = socket_.Receive(buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) return ReceiveFailed(LastSocketError());
      // More than a frame holds is no answer; reading on would only grow
      // memory for a peer that floods.
      if (response.size() + size_t(n) > kMaxResponseBytes) return false;
      response.append(buffer, size_t(n));
    }
  }

 private:
  int Left() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return int(std::max<int64_t>(left.count(), 0));
  }

  static bool ReceiveFailed(int error) {
    std::printf("recv failed with error: %d\n", error);
    std::fflush(stdout);
    return false;
  }

  UploadLimits limits_;
  Clock::time_point deadline_;
  TcpSocket socket_;
  bool connected_ = false;
};

}  // namespace

UploadLimits LimitsFor(bool transport_running) {
  // The whole call may take one connect wait and one receive wait (the answer
  // as a whole within the latter): a service that answers at all answers well
  // within that.
  return transport_running ? UploadLimits{3000, 3000, 6000} : UploadLimits{500, 500, 1000};
}

bool TcpUploader::Upload(const std::string& host, int port, const Bytes& payload, Bytes& response,
                         const UploadLimits& limits, UploadReport* report) {
  TcpConnection connection(limits);
  // Within the call's bound: the connection's deadline is running already.
  uint32_t address = LookUpHost(host, std::min(limits.connect_wait_ms, limits.total_ms));
  bool connected = connection.Connect(address, uint16_t(port));
  if (report) report->connected = connected;
  if (!connected) return false;
  if (!connection.SendAll(payload)) return false;
  connection.ShutdownSend();
  return connection.ReceiveAll(response);
}

bool HttpUploader::Upload(const std::string&, int, const Bytes&, Bytes&, const UploadLimits&,
                          UploadReport* report) {
  if (report) report->connected = false;
  return false;
}

std::shared_ptr<DovazeUploader> MakeUploader(int32_t transport_type) {
  if (transport_type == 1) return std::make_shared<TcpUploader>();
  return std::make_shared<HttpUploader>();
}

}  // namespace dovaze
