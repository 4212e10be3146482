// Send cycles against a backlog while the last cycle's background delivery
// is still going: random pauses, the service up or down, the store closed
// between cycles, the configuration changed. Every event ends either at the
// service, once, or in the store.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report/transport/endpoint.h"
#include "report/transport/transport_mgr.h"
#include "report_client_testing.h"
#include "report_run_posix.h"

namespace {

using report_testing::Config;
using report_testing::ReportArgs;
using report_testing::ReportRun;
using report_testing::RowCount;
using report_testing::RunTogether;
using testing_collector::CollectorProcess;
using testing_collector::CountByLogId;
using testing_collector::TempDir;

void Backlog(const std::string& dir, int port, int rows, int& next) {
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(Config(dir, 300));
  dovaze::SetCommonParams({{"A3", "background-stress"}});
  for (int i = 0; i < rows; ++i) dovaze::Report("e", {{"n", std::to_string(next++)}}, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
  dovaze::CloseStore();
}

struct Step {
  int service;
  int stop_wait_ms;
  bool second_dir;
  bool close_after;
};

void RunCycles(uint32_t seed, int cycles) {
  TempDir a, b;
  CollectorProcess up;
  CollectorProcess down({"--no-listen"});
  // Takes its first upload, then refuses every one.
  CollectorProcess refuses({"--fault", "refuse@2-100000"});
  ASSERT_TRUE(up.ok());
  ASSERT_TRUE(down.ok());
  ASSERT_TRUE(refuses.ok());
  const int ports[] = {up.port(), up.port(), down.port(), refuses.port()};
  int next = 0;
  Backlog(a.path(), down.port(), 40, next);
  Backlog(b.path(), down.port(), 20, next);
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
  const int waits[] = {0, 40, 300, 1000};
  for (int i = 0; i < cycles; ++i) {
    Step s{pick(4), waits[pick(4)], pick(5) == 0, pick(6) == 0};
    dovaze::SetCollectPortForTesting(ports[s.service]);
    dovaze::InitSDK(Config(s.second_dir ? b.path() : a.path(), s.stop_wait_ms));
    dovaze::SetCommonParams({{"A3", "background-stress"}});
    dovaze::Report("e", {{"n", std::to_string(next++)}}, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(13)));
    dovaze::Stop();
    if (s.close_after) dovaze::CloseStore();
    std::this_thread::sleep_for(std::chrono::milliseconds(pick(13)));
  }
  // Whatever is left goes out to a service that is up.
  for (const std::string& dir : {a.path(), b.path()}) {
    for (int i = 0; i < 40 && RowCount(dir) > 0; ++i) {
      dovaze::SetCollectPortForTesting(up.port());
      dovaze::InitSDK(Config(dir, 1000));
      dovaze::SetCommonParams({{"A3", "background-stress"}});
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      dovaze::Stop();
      dovaze::FinishBackground();
    }
  }
  dovaze::CloseStore();
  const int64_t left = RowCount(a.path()) + RowCount(b.path());
  // Taken by a service: answered with success. A refused or unanswered
  // upload is tried again, and is no second delivery.
  std::vector<testing_collector::Received> events;
  for (const CollectorProcess* service : {&up, &refuses})
    for (auto& e : service->Events())
      if (e.fault.empty() || e.fault == "none") events.push_back(e);
  std::set<std::string> seen;
  for (const auto& e : events) {
    auto n = e.params.find("n");
    if (n != e.params.end()) seen.insert(n->second);
  }
  std::string missing;
  for (int i = 0; i < next; ++i)
    if (!seen.count(std::to_string(i))) missing += " " + std::to_string(i);
  EXPECT_EQ(left, 0);
  EXPECT_TRUE(missing.empty()) << "never delivered:" << missing;
  for (const auto& [id, n] : CountByLogId(events)) EXPECT_EQ(n, 1) << id;
}

TEST(TransportBackgroundStress, RandomCyclesDeliverEachEventOnce) {
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    RunCycles(seed, 50);
  }
}

// Other installers start on the same store while this process's background
// still holds rows it loaded and uploads: none of them sends those again.
TEST(TransportBackgroundStress, OtherProcessesStartingWhileTheBackgroundHoldsRows) {
  TempDir dir;
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  {
    CollectorProcess down({"--no-listen"});
    ASSERT_TRUE(down.ok());
    ASSERT_TRUE(RunTogether({ReportArgs(dir.path(), down.port(), 150, 300)}));
  }
  int sent = 150;
  std::atomic<bool> done{false};
  std::atomic<int> others{0};
  std::atomic<bool> spawned_ok{true};
  std::thread spawner([&] {
    while (!done) {
      if (!RunTogether({ReportArgs(dir.path(), up.port(), 2, 300),
                        ReportArgs(dir.path(), up.port(), 2, 300)}))
        spawned_ok = false;
      others += 4;
    }
  });
  std::mt19937 rng(7);
  for (int i = 0; i < 80; ++i) {
    dovaze::SetCollectPortForTesting(up.port());
    dovaze::InitSDK(Config(dir.path(), 1000));
    dovaze::SetCommonParams({{"A3", "background-stress"}});
    dovaze::Report("e", {{"n", "own" + std::to_string(i)}}, 0);
    ++sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 13));
    dovaze::Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 13));
  }
  done = true;
  spawner.join();
  EXPECT_TRUE(spawned_ok);
  dovaze::FinishBackground();
  dovaze::CloseStore();
  std::vector<std::string> last = ReportArgs(dir.path(), up.port(), 0, 1000);
  last.push_back("--until-empty");
  ASSERT_TRUE(RunTogether({last}));
  sent += others;
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
  auto counts = CountByLogId(up.Events());
  EXPECT_EQ(counts.size(), size_t(sent));
  int twice = 0;
  for (const auto& [id, n] : counts) twice += n > 1;
  EXPECT_EQ(twice, 0);
}

}  // namespace
