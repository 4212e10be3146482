// Stored rows are delivered after Stop, in the background: the caller waits
// for its own events only, and what the background holds passes to the next
// run or is settled when the store closes, each event sent once.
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
using testing_collector::CollectorProcess;
using testing_collector::CountByLogId;
using testing_collector::TempDir;
using testing_peer::Peer;

// Rows left in dir by runs that found the service down.
void LeaveBacklog(const std::string& dir, int rows) {
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  dovaze::SetCollectPortForTesting(down.port());
  dovaze::InitSDK(Config(dir, 300));
  dovaze::SetCommonParams({{"A3", "background-test"}});
  for (int i = 0; i < rows; ++i) dovaze::Report("waiting", {{"n", std::to_string(i)}}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
  dovaze::CloseStore();
  ASSERT_EQ(RowCount(dir), rows);
}

void OneCycle(const std::string& dir, int port, int stop_wait_ms) {
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(Config(dir, stop_wait_ms));
  dovaze::SetCommonParams({{"A3", "background-test"}});
  dovaze::Report("own", {}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
}

// The service answers the run's own event (its first connection) at once and
// holds every stored row's upload until the test lets it go: a Stop that
// waited for stored rows would wait out its whole wait.
TEST(TransportBackground, StopWaitsForTheRunsOwnEventAndNotForStoredRows) {
  TempDir dir;
  LeaveBacklog(dir.path(), 4);
  std::mutex lock;
  std::condition_variable cv;
  bool open = false;
  Peer peer([&](int s, int number) {
    if (number > 1) {
      std::unique_lock guard(lock);
      // Bounded, so that a client that does wait still ends the test.
      cv.wait_for(guard, std::chrono::seconds(4), [&] { return open; });
    }
    std::string frame;
    if (dovaze::BuildResponseFrame(0, frame)) Peer::Write(s, frame);
  });
  ASSERT_GT(peer.port(), 0);
  OneCycle(dir.path(), peer.port(), 2000);
  const bool drained = dovaze::TransportMgr::Instance().LastStopDrained();
  {
    std::lock_guard guard(lock);
    open = true;
  }
  cv.notify_all();
  EXPECT_TRUE(drained);
  dovaze::FinishBackground();
  EXPECT_EQ(RowCount(dir.path()), 0);
  EXPECT_EQ(peer.accepted(), 5);
}

// Back-to-back cycles against a backlog: each run takes over what the last
// one's background had loaded and was sending. Every event reaches the
// service once, and the store ends empty.
TEST(TransportBackground, RunsTakingOverTheBackgroundSendEachEventOnce) {
  TempDir dir;
  LeaveBacklog(dir.path(), 60);
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  const int cycles = 30;
  for (int i = 0; i < cycles; ++i) OneCycle(dir.path(), up.port(), 1000);
  // What the last cycle left in the background goes on to its end.
  dovaze::FinishBackground();
  for (int i = 0; RowCount(dir.path()) > 0 && i < 50; ++i) {
    OneCycle(dir.path(), up.port(), 1000);
    dovaze::FinishBackground();
  }
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto counts = CountByLogId(up.Events());
  EXPECT_GE(counts.size(), size_t(60 + cycles));
  for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
}

// The store's closing ends the background at once: the uploads under way
// are settled, the rows not yet sent wait in the store, marked waiting.
TEST(TransportBackground, ClosingTheStoreEndsTheBackgroundAndKeepsTheRest) {
  TempDir dir;
  LeaveBacklog(dir.path(), 40);
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  OneCycle(dir.path(), up.port(), 20000);
  dovaze::CloseStore();
  const int64_t left = RowCount(dir.path());
  EXPECT_EQ(report_testing::Scalar(dir.path(),
                                   "SELECT COUNT(*) FROM dovaze_events WHERE running "
                                   "!= 0"),
            0);
  auto counts = CountByLogId(up.Events());
  for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
  // Sent and left add up to every event: none lost, none both.
  EXPECT_EQ(int64_t(counts.size()) + left, 41);
}

// Another installer holds the store while this one starts: its opening
// outlasts the caller's pause, and the run's own event is uploaded only once
// Stop has begun. It still gets the limits of an upload begun while running:
// a service that answers in 800 ms takes it once, within Stop's wait.
TEST(TransportBackground, OwnEventOfARunWhoseStoreOpensLateIsSentOnce) {
  TempDir dir;
  LeaveBacklog(dir.path(), 0);
  Peer peer([](int s, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    std::string frame;
    if (dovaze::BuildResponseFrame(0, frame)) Peer::Write(s, frame);
  });
  ASSERT_GT(peer.port(), 0);
  report_testing::HeldStore other(dir.path(), "BEGIN IMMEDIATE", 400);
  OneCycle(dir.path(), peer.port(), 3000);
  other.Join();
  dovaze::FinishBackground();
  dovaze::CloseStore();
  EXPECT_EQ(peer.accepted(), 1);
  EXPECT_EQ(RowCount(dir.path()), 0);
}

}  // namespace
