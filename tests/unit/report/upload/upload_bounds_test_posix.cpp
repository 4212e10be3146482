// Peers that misbehave on purpose, run in-process over real TCP: what the
// uploader takes in from the network is bounded in time and size.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "report/service/service_side.h"
#include "report/upload/socket.h"
#include "report/upload/uploader.h"
#include "report/wire/dovaze_wire.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/sealing.h"
#include "tcp_peer_posix.h"

namespace {

using Clock = std::chrono::steady_clock;

using testing_peer::Peer;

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
  Peer peer([&](int c, int) {
    for (int i = 0; i < 300 && Peer::Write(c, "x"); ++i) {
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

TEST(UploadBounds, TheWholeAnswerGetsOneReceiveWait) {
  // Connected at once, the peer trickles: the answer as a whole must come
  // within one receive wait (800 ms here), as from a peer that sends nothing,
  // not within the call's 6 s.
  Peer peer([&](int c, int) {
    for (int i = 0; i < 300 && Peer::Write(c, "x"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  ASSERT_GT(peer.port(), 0);
  Outcome out = UploadTo(peer.port(), {3000, 800, 6000});
  EXPECT_FALSE(out.ok);
  EXPECT_LT(out.ms, 3000);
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
    Peer peer([&](int s, int) {
      std::string block(64 * 1024, 'F');
      size_t left = c.answer;
      while (left > 0) {
        size_t n = std::min(left, block.size());
        if (!Peer::Write(s, block.substr(0, n))) return;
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
