// What one run learns about the service: a service it cannot connect to is
// not asked again for the stored backlog in that run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"

namespace {

using report_testing::Config;
using report_testing::RowCount;
using report_testing::Scalar;
using testing_collector::CollectorProcess;
using testing_collector::TempDir;

void Cycle(const dovaze::DovazeConfig& config, int port, int events) {
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "reach-test"}});
  for (int i = 0; i < events; ++i) dovaze::Report("reach", {{"n", std::to_string(i)}}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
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

}  // namespace
