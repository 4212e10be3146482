#include "report/upload/uploader.h"

#include <atomic>
#include <cstdio>

#include "report/upload/socket.h"

namespace dovaze {

namespace {

std::atomic<bool> g_transport_running{false};

constexpr int kSocketBufferBytes = 65536;
constexpr size_t kReceiveChunk = 512;

// One connection per upload call.
class TcpConnection {
 public:
  explicit TcpConnection(TcpTimeouts timeouts) : timeouts_(timeouts) {}

  bool Connect(uint32_t address, uint16_t port) {
    if (!socket_.valid()) return false;
    socket_.SetBuffers(kSocketBufferBytes);
    socket_.SetReceiveTimeout(timeouts_.receive_timeout_ms);
    if (!socket_.SetNonBlocking(true)) return false;
    bool started = socket_.StartConnect(address, port);
    if (!socket_.SetNonBlocking(false)) return false;
    connected_ = started && socket_.WaitConnected(timeouts_.connect_wait_ms);
    if (!connected_) socket_.Close();
    return connected_;
  }

  bool SendAll(const Bytes& payload) {
    if (payload.empty() || !connected_) return false;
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
    for (;;) {
      int n = socket_.Receive(buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) {
        std::printf("recv failed with error: %d\n", LastSocketError());
        std::fflush(stdout);
        return false;
      }
      response.append(buffer, size_t(n));
    }
  }

 private:
  TcpTimeouts timeouts_;
  TcpSocket socket_;
  bool connected_ = false;
};

}  // namespace

void SetTransportRunning(bool running) { g_transport_running = running; }
bool TransportRunning() { return g_transport_running; }

TcpTimeouts TimeoutsFor(bool transport_running) {
  return transport_running ? TcpTimeouts{3000, 3000} : TcpTimeouts{500, 500};
}

bool TcpUploader::Upload(const std::string& host, int port, const Bytes& payload, Bytes& response) {
  TcpConnection connection(TimeoutsFor(TransportRunning()));
  uint32_t address = ResolveIPv4(host);
  if (!connection.Connect(address, uint16_t(port))) return false;
  if (!connection.SendAll(payload)) return false;
  connection.ShutdownSend();
  return connection.ReceiveAll(response);
}

bool HttpUploader::Upload(const std::string&, int, const Bytes&, Bytes&) { return false; }

std::shared_ptr<DovazeUploader> MakeUploader(int32_t transport_type) {
  if (transport_type == 1) return std::make_shared<TcpUploader>();
  return std::make_shared<HttpUploader>();
}

}  // namespace dovaze
