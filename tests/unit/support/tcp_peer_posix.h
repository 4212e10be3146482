#pragma once
// A misbehaving collection service of the test's own, in-process over real
// TCP: accepts connections on a loopback port, reads each request to its end
// and lets the test answer (or not) on the connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace testing_peer {

class Peer {
 public:
  // answer(connection descriptor, 1-based connection number)
  explicit Peer(std::function<void(int, int)> answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), len) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &len) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~Peer() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  int port() const { return port_; }
  int accepted() const { return accepted_; }

  // Writes all of data; false once the client has gone.
  static bool Write(int c, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += size_t(n);
    }
    return true;
  }

 private:
  void Serve() {
    while (!done_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 20) != 1) continue;
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      int number = ++accepted_;
      char buf[4096];
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
      answer_(c, number);
      ::close(c);
    }
  }

  std::function<void(int, int)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testing_peer
