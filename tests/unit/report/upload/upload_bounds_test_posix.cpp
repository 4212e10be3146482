// Peers that misbehave on purpose, run in-process over real TCP: what the
// uploader takes in from the network is bounded in time and size.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "report/service/service_side.h"
#include "report/upload/socket.h"
#include "report/upload/uploader.h"
#include "report/wire/dovaze_wire.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/sealing.h"

namespace {

using Clock = std::chrono::steady_clock;

// Accepts one connection on a port of its own, reads the request to its end,
// then answers with `answer` (which gets the connection's descriptor).
class Peer {
 public:
  explicit Peer(std::function<void(int)> answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&at), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &len) != 0)
      return;
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] {
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      while (::recv(c, buf, sizeof buf, 0) > 0) {
      }
      answer_(c);
      ::close(c);
    });
  }
  ~Peer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  std::function<void(int)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// Writes all of data; false once the client has gone.
bool Write(int c, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    ssize_t n = ::send(c, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

struct Outcome {
  bool ok = false;
  std::string response;
  int ms = 0;
};

Outcome UploadTo(int port, dovaze::UploadLimits limits) {
  dovaze::SocketLibraryScope sockets;
  dovaze::TcpUploader uploader;
  Outcome out;
  auto t0 = Clock::now();
  testing::internal::CaptureStdout();
  out.ok = uploader.Upload("127.0.0.1", port, std::string(100, 'q'), out.response, limits);
  testing::internal::GetCapturedStdout();
  out.ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
  return out;
}

TEST(UploadBounds, TricklingPeerCannotStretchTheCallPastItsDeadline) {
  // One byte every 100 ms: each wait for data is met, so only the deadline
  // of the whole call ends it. The peer would go on for 30 s.
  std::atomic<int> trickled{0};
  Peer peer([&](int c) {
    for (int i = 0; i < 300 && Write(c, "x"); ++i) {
      ++trickled;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  ASSERT_GT(peer.port(), 0);
  Outcome out = UploadTo(peer.port(), {500, 500, 1500});
  EXPECT_FALSE(out.ok);
  EXPECT_LT(out.ms, 5000);  // the deadline is 1.5 s; the peer would trickle for 30 s
  EXPECT_LT(out.response.size(), 30u);
}

TEST(UploadBounds, AnswerLongerThanAFrameIsRefusedWithoutReadingOn) {
  struct Case {
    size_t answer;
    bool ok;
  } cases[] = {{dovaze::kMaxResponseBytes, true},
               {dovaze::kMaxResponseBytes + 1, false},
               {64u << 20, false}};
  for (const auto& c : cases) {
    std::atomic<size_t> written{0};
    Peer peer([&](int s) {
      std::string block(64 * 1024, 'F');
      size_t left = c.answer;
      while (left > 0) {
        size_t n = std::min(left, block.size());
        if (!Write(s, block.substr(0, n))) return;
        written += n;
        left -= n;
      }
    });
    ASSERT_GT(peer.port(), 0);
    Outcome out = UploadTo(peer.port(), dovaze::LimitsFor(true));
    EXPECT_EQ(out.ok, c.ok) << c.answer;
    EXPECT_LE(out.response.size(), dovaze::kMaxResponseBytes) << c.answer;
    if (c.ok) {
      EXPECT_EQ(out.response.size(), c.answer);
    }
  }
}

TEST(UploadBounds, SealedAnswerThatInflatesBeyondTheCapDoesNotOpen) {
  // 300 MB of zeros seal to about 300 KB; the cap refuses long before.
  struct Case {
    size_t plain;
    bool opens;
  } cases[] = {{dovaze::kMaxInflatedBytes, true},
               {dovaze::kMaxInflatedBytes + 1, false},
               {size_t(300) << 20, false}};
  for (const auto& c : cases) {
    dovaze::ByteString sealed, opened;
    ASSERT_TRUE(dovaze::Seal(std::string(c.plain, '\0'), sealed));
    EXPECT_EQ(dovaze::Open(sealed.view(), opened), c.opens) << c.plain;
    if (c.opens) {
      EXPECT_EQ(opened.length(), c.plain);
    }
  }
  // The same through the answer path: a response frame whose body is a bomb
  // does not decode (and so counts as delivered, as any undecodable answer).
  std::string small, bomb;
  ASSERT_TRUE(dovaze::BuildResponseFrame(0, small, "fits"));
  ASSERT_TRUE(dovaze::BuildResponseFrame(0, bomb, std::string(size_t(16) << 20, '\0')));
  ASSERT_LE(bomb.size(), dovaze::kMaxResponseBytes);
  int32_t code = 99;
  EXPECT_TRUE(dovaze::ParseDovazeResponse(small, code));
  EXPECT_EQ(code, 0);
  code = 99;
  EXPECT_FALSE(dovaze::ParseDovazeResponse(bomb, code));
  EXPECT_EQ(code, 99);
}

}  // namespace
