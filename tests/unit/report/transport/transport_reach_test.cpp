// What one run learns about the service: a service it cannot connect to is
// not asked again for the stored backlog in that run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report/storage/request_storage.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"

namespace {

using report_testing::Config;
using report_testing::DbPath;
using report_testing::RowCount;
using report_testing::Scalar;
using testing_collector::CollectorProcess;
using testing_collector::SleepMs;
using testing_collector::TempDir;

// One send cycle; the plug-in pauses 10 ms before Stop.
void Cycle(const dovaze::DovazeConfig& config, int port, int events, int pause_ms = 10) {
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "reach-test"}});
  for (int i = 0; i < events; ++i) dovaze::Report("reach", {{"n", std::to_string(i)}}, 0);
  if (pause_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  dovaze::Stop();
  dovaze::FinishBackground();
}

TEST(TransportReach, UnreachableServiceIsAskedForOneStoredRowAndTheRestWait) {
  TempDir dir;
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  // A backlog of 24 rows left by runs that could not reach the service.
  for (int run = 0; run < 8; ++run) Cycle(Config(dir.path(), 1000), down.port(), 3);
  ASSERT_EQ(RowCount(dir.path()), 24);
  for (int run = 0; run < 5; ++run) {
    Cycle(Config(dir.path(), 1000), down.port(), 1);
    EXPECT_TRUE(dovaze::TransportMgr::Instance().LastStopDrained()) << run;
    EXPECT_EQ(RowCount(dir.path()), 25 + run) << run;
    // The new event was tried (three attempts), and at most one stored row
    // before it proved the service unreachable; every other row waits
    // untried.
    int64_t tried = Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE report_count = 3");
    EXPECT_GE(tried, 1) << run;
    EXPECT_LE(tried, 2) << run;
    EXPECT_EQ(Scalar(dir.path(), "SELECT SUM(report_count) FROM dovaze_events"), 3 * tried) << run;
    EXPECT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE running != 0"), 0)
        << run;
  }
  // All of it goes out once the service is back.
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  for (int run = 0; run < 6 && RowCount(dir.path()) > 0; ++run)
    Cycle(Config(dir.path(), 20000), up.port(), 0);
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto counts = testing_collector::CountByLogId(up.Events());
  EXPECT_EQ(counts.size(), 29u);
  for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
}

// Before the service has answered one upload is out at a time: the run's own
// event goes before the stored rows, so that a service that refuses it leaves
// every stored row untried, and the call waits for one series of attempts.
TEST(TransportReach, OwnEventIsTriedBeforeAnyStoredRow) {
  TempDir dir;
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  Cycle(Config(dir.path(), 1000), down.port(), 5);
  ASSERT_EQ(RowCount(dir.path()), 5);
  for (int run = 0; run < 20; ++run) {
    Cycle(Config(dir.path(), 1000), down.port(), 1);
    ASSERT_EQ(RowCount(dir.path()), 6 + run) << run;
    // Only the newest row (this run's event) has had its three attempts.
    ASSERT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE report_count != 0"), 1)
        << run;
    ASSERT_EQ(Scalar(dir.path(), "SELECT report_count FROM dovaze_events ORDER BY id DESC LIMIT 1"),
              3)
        << run;
  }
}

// The same when Stop comes before the worker has taken the event in (a loaded
// machine, or no pause at all): the stored rows loaded at Stop still go
// after it.
TEST(TransportReach, OwnEventIsTriedFirstWhenStopComesAtOnce) {
  TempDir dir;
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  Cycle(Config(dir.path(), 1000), down.port(), 5);
  ASSERT_EQ(RowCount(dir.path()), 5);
  for (int run = 0; run < 10; ++run) {
    Cycle(Config(dir.path(), 1000), down.port(), 1, /*pause_ms=*/0);
    ASSERT_EQ(RowCount(dir.path()), 6 + run) << run;
    ASSERT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE report_count != 0"), 1)
        << run;
  }
}

TEST(TransportReach, ReachableServiceGetsTheFirstBatchAndTheNewEventInOneCycle) {
  TempDir dir;
  {
    CollectorProcess down({"--no-listen"});
    ASSERT_TRUE(down.ok());
    Cycle(Config(dir.path(), 1000), down.port(), 10);
  }
  ASSERT_EQ(RowCount(dir.path()), 10);
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  Cycle(Config(dir.path(), 20000), up.port(), 1);
  EXPECT_TRUE(dovaze::TransportMgr::Instance().LastStopDrained());
  EXPECT_EQ(RowCount(dir.path()), 0);
  EXPECT_EQ(up.Events().size(), 11u);
}

// Until the service has answered an upload of the run, one batch (10) of the
// stored backlog is marked running: rows marked and not sent are kept from a
// concurrent installer for nothing, and a service that proves unreachable
// leaves them all to wait anyway. Only a machine with more hardware threads
// than a batch has room for a second one; elsewhere this holds by the limit.
TEST(TransportReach, OneStoredBatchIsTakenBeforeTheServiceAnswers) {
  constexpr int kBacklog = 30;
  bool observed = false;
  for (int round = 0; round < 3 && !observed; ++round) {
    TempDir dir;
    const dovaze::DovazeConfig config = Config(dir.path(), 1000);
    {
      dovaze::StoredConfig() = config;
      dovaze::RequestStorage store;
      ASSERT_TRUE(store.Init(dir.path(), config));
      for (int i = 0; i < kBacklog; ++i) {
        auto request = dovaze::DovazeRequest::Create(
            "backlog", "", {{"log_id", "B" + std::to_string(i)}, {"n", std::to_string(i)}});
        int64_t id = 0;
        ASSERT_TRUE(store.RecordRequest(request, false, id));
      }
      store.ReleaseOwnership();
    }
    // The first upload is taken in and never answered while the test looks.
    auto service = std::make_unique<CollectorProcess>(
        std::vector<std::string>{"--fault", "hang@1", "--hang-ms", "60000"});
    ASSERT_TRUE(service->ok());
    dovaze::SetCollectPortForTesting(service->port());
    dovaze::InitSDK(config);
    dovaze::SetCommonParams({{"A3", "reach-test"}});
    for (int i = 0; i < 20000 && service->Events().empty(); i += 5) SleepMs(5);
    ASSERT_EQ(service->Events().size(), 1u);
    // A pass of the worker records the events queued, then loads. Once the
    // second event is recorded, the pass that recorded the first has loaded.
    for (int i = 0; i < 3; ++i) {
      dovaze::Report("fresh", {{"n", std::to_string(i)}}, 0);
      const std::string fresh = "SELECT COUNT(*) FROM dovaze_events WHERE event_code = 'fresh'";
      for (int w = 0; w < 20000 && Scalar(dir.path(), fresh) <= i; w += 5) SleepMs(5);
      ASSERT_EQ(Scalar(dir.path(), fresh), i + 1);
    }
    // One look at the marks and at whether any attempt has ended (an ended
    // attempt counts in its row or deletes it; the upload's own time-out
    // may have ended the first, and then more rows may rightly be taken).
    int64_t marked = 0;
    bool answered = false;
    {
      SQLite::Database db(DbPath(dir.path()), SQLite::OPEN_READONLY);
      SQLite::Statement look(db,
                             "SELECT SUM(event_code = 'backlog' AND running != 0), "
                             "MAX(report_count), SUM(event_code = 'backlog') FROM dovaze_events");
      ASSERT_TRUE(look.executeStep());
      marked = look.getColumn(0).getInt64();
      answered = look.getColumn(1).getInt64() > 0 || look.getColumn(2).getInt64() < kBacklog;
    }
    if (!answered) {
      observed = true;
      EXPECT_EQ(marked, 10) << dovaze::ConcurrencyLimit() << " hardware threads";
    }
    service.reset();
    dovaze::Stop();
    dovaze::FinishBackground();
    dovaze::CloseStore();
  }
  if (!observed) GTEST_SKIP() << "every first upload ended before the look";
}

// Stored rows wait at a run's start for its own first event, and are not
// even marked running meanwhile: marked, they would be kept from a
// concurrent installer for nothing. The event then goes first and the rows
// follow in the same run.
TEST(TransportReach, StoredRowsAreNotTakenWhileTheRunWaitsForItsOwnEvent) {
  using Clock = std::chrono::steady_clock;
  TempDir dir;
  const dovaze::DovazeConfig config = Config(dir.path(), 20000);
  {
    dovaze::StoredConfig() = config;
    dovaze::RequestStorage store;
    ASSERT_TRUE(store.Init(dir.path(), config));
    for (int i = 0; i < 5; ++i) {
      auto request = dovaze::DovazeRequest::Create(
          "backlog", "", {{"log_id", "W" + std::to_string(i)}, {"n", std::to_string(i)}});
      int64_t id = 0;
      ASSERT_TRUE(store.RecordRequest(request, false, id));
    }
    store.ReleaseOwnership();
  }
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  dovaze::SetCollectPortForTesting(up.port());
  const auto start = Clock::now();
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "reach-test"}});
  // Several passes of the worker's loop (each store change wakes it; the
  // poll is 300 ms), well inside the two seconds the rows wait.
  SleepMs(400);
  const int64_t marked =
      Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE running != 0");
  const bool in_time = Clock::now() - start < std::chrono::milliseconds(1500);
  const size_t sent_early = up.Events().size();
  dovaze::Report("own", {{"n", "own"}}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
  dovaze::FinishBackground();
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto counts = testing_collector::CountByLogId(up.Events());
  EXPECT_EQ(counts.size(), 6u);
  for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
  ASSERT_FALSE(up.Events().empty());
  EXPECT_EQ(up.Events().front().params.at("event_code"), "own");
  if (!in_time) GTEST_SKIP() << "the look came after the wait could have ended";
  EXPECT_EQ(marked, 0);
  EXPECT_EQ(sent_early, 0u);
}

}  // namespace
