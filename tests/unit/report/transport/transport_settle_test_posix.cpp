// Runs against a service of the test's own that answers late, never stops
// answering, or answers what the local service never does: what Stop
// settles, how long it can be held, and what counts as delivered.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report/service/service_side.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"
#include "tcp_peer_posix.h"

namespace {

using report_testing::Config;
using report_testing::RowCount;
using report_testing::Scalar;
using testing_collector::CollectorProcess;
using testing_collector::TempDir;
using testing_peer::Peer;

void Cycle(const dovaze::DovazeConfig& config, int port, const std::string& code = "late_answer") {
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "settle-test"}});
  dovaze::Report(code, {{"n", "1"}}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
  dovaze::FinishBackground();
}

// The answer comes after Stop has given up waiting, while the pool is being
// joined: its outcome must still reach the store.
TEST(TransportSettle, OutcomeThatArrivesWhileThePoolJoinsIsSettled) {
  struct Case {
    int8_t result;
    int64_t rows;     // left after Stop
    int64_t running;  // "running" of the row left
  } cases[] = {{0, 0, -1}, {-1, 1, 0}};
  for (const auto& c : cases) {
    // Later than Stop's wait, sooner than the shortest receive wait (500 ms,
    // for an upload that began after Stop did).
    Peer peer([&](int s, int) {
      std::this_thread::sleep_for(std::chrono::milliseconds(350));
      std::string frame;
      if (dovaze::BuildResponseFrame(c.result, frame)) Peer::Write(s, frame);
    });
    ASSERT_GT(peer.port(), 0);
    TempDir dir;
    Cycle(Config(dir.path(), 100), peer.port());
    EXPECT_FALSE(dovaze::TransportMgr::Instance().LastStopDrained());
    EXPECT_EQ(peer.accepted(), 1);
    EXPECT_EQ(RowCount(dir.path()), c.rows) << int(c.result);
    if (c.rows) {
      EXPECT_EQ(Scalar(dir.path(), "SELECT running FROM dovaze_events"), c.running);
      EXPECT_EQ(Scalar(dir.path(), "SELECT report_count FROM dovaze_events"), 1);
    }
  }
}

// The local service answers 0 or -1 only; any other code the real one sends
// means it took the event: sent once and its row deleted. Only -1 is a
// refusal, tried again (three times at once, then from the store) and kept.
TEST(TransportSettle, EveryResultCodeButMinusOneIsDeliveredOnce) {
  for (int8_t result : {1, 2, 127, -128, -1}) {
    Peer peer([&](int s, int) {
      std::string frame;
      if (dovaze::BuildResponseFrame(result, frame)) Peer::Write(s, frame);
    });
    ASSERT_GT(peer.port(), 0);
    TempDir dir;
    Cycle(Config(dir.path(), 20000), peer.port(), "answer_code");
    EXPECT_TRUE(dovaze::TransportMgr::Instance().LastStopDrained()) << int(result);
    if (result != -1) {
      EXPECT_EQ(peer.accepted(), 1) << int(result);
      EXPECT_EQ(RowCount(dir.path()), 0) << int(result);
    } else {
      EXPECT_GE(peer.accepted(), 3);
      EXPECT_EQ(RowCount(dir.path()), 1);
    }
  }
}

// One byte every 200 ms for up to 60 s: each wait for data is met.
void Trickle(int s, int) {
  for (int i = 0; i < 300 && Peer::Write(s, "x"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(TransportSettle, TricklingServiceHoldsStopOnlyUntilTheUploadDeadline) {
  Peer peer(Trickle);
  ASSERT_GT(peer.port(), 0);
  TempDir dir;
  testing::internal::CaptureStdout();
  auto t0 = std::chrono::steady_clock::now();
  Cycle(Config(dir.path(), 1000), peer.port());
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  testing::internal::GetCapturedStdout();
  // The upload began while running: once connected, one receive wait (3 s)
  // for the whole answer, where the peer would have held it for a minute.
  EXPECT_LT(secs, 15.0);
  EXPECT_EQ(peer.accepted(), 1);
  EXPECT_EQ(RowCount(dir.path()), 1);
}

// The same service, but the store is held by another process through the
// caller's pause, so the worker hands the event out only after Stop has
// begun: reported before it, the event's one attempt still gets the whole
// receive wait.
TEST(TransportSettle, EventReportedBeforeStopKeepsItsLimitsWhenTheStoreOpensLate) {
  Peer peer(Trickle);
  ASSERT_GT(peer.port(), 0);
  TempDir dir;
  {
    // The store's file, made by a run of its own (nothing left in it).
    CollectorProcess up;
    ASSERT_TRUE(up.ok());
    Cycle(Config(dir.path(), 20000), up.port(), "first");
    dovaze::CloseStore();
    ASSERT_EQ(RowCount(dir.path()), 0);
  }
  report_testing::HeldStore other(dir.path(), "BEGIN EXCLUSIVE", 300);
  testing::internal::CaptureStdout();
  Cycle(Config(dir.path(), 1000), peer.port());
  testing::internal::GetCapturedStdout();
  other.Join();
  EXPECT_EQ(peer.accepted(), 1);
  EXPECT_EQ(RowCount(dir.path()), 1);
}

}  // namespace
