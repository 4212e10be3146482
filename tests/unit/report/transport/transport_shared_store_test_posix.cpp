// Several installers reporting at the same moment into one report database,
// each a process of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "collector_fixture.h"
#include "report_client_testing.h"

extern char** environ;

namespace {

using testing_collector::CollectorProcess;
using testing_collector::TempDir;

std::string ReportRun() { return std::string(ZH_BINARY_DIR) + "/tools/collector/zh_report_run"; }

// Starts every program at once, then waits for all; true when all exit 0.
bool RunTogether(const std::vector<std::vector<std::string>>& programs) {
  std::vector<pid_t> pids;
  for (auto argv : programs) {
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return false;
    pids.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

std::vector<std::string> ReportArgs(const TempDir& dir, int port, int events, int stop_wait_ms) {
  return {ReportRun(),
          "--data-dir",
          dir.path(),
          "--port",
          std::to_string(port),
          "--events",
          std::to_string(events),
          "--stop-wait",
          std::to_string(stop_wait_ms)};
}

TEST(SharedStore, ConcurrentInstallersWithTheServiceDownKeepEveryEvent) {
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  TempDir dir;
  int64_t expected = 0;
  for (int round = 0; round < 4; ++round) {
    int installers = 2 + round % 2;
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < installers; ++i) runs.push_back(ReportArgs(dir, down.port(), 3, 300));
    ASSERT_TRUE(RunTogether(runs));
    expected += 3 * installers;
    EXPECT_EQ(report_testing::RowCount(dir.path()), expected) << "round " << round;
  }
}

TEST(SharedStore, ConcurrentInstallersWithTheServiceUpSendEachEventOnce) {
  TempDir dir;
  {
    // A backlog that all of them start on.
    CollectorProcess down({"--no-listen"});
    ASSERT_TRUE(down.ok());
    ASSERT_TRUE(RunTogether({ReportArgs(dir, down.port(), 30, 300)}));
    ASSERT_EQ(report_testing::RowCount(dir.path()), 30);
  }
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  int sent = 30;
  for (int round = 0; round < 4; ++round) {
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(ReportArgs(dir, up.port(), 3, 1000));
    sent += 9;
    ASSERT_TRUE(RunTogether(runs));
  }
  // What the runs left (rows their Stop gave up on) goes out with the last.
  std::vector<std::string> last = ReportArgs(dir, up.port(), 0, 1000);
  last.push_back("--until-empty");
  ASSERT_TRUE(RunTogether({last}));
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
  auto events = up.Events();
  auto counts = testing_collector::CountByLogId(events);
  EXPECT_EQ(counts.size(), size_t(sent));
  for (const auto& [log_id, n] : counts) EXPECT_EQ(n, 1) << log_id;
  EXPECT_EQ(events.size(), size_t(sent));
}

}  // namespace
