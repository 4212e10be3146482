// Several installers reporting at the same moment into one report database,
// each a process of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "collector_fixture.h"
#include "report_client_testing.h"
#include "report_run_posix.h"

namespace {

using report_testing::ReportArgs;
using report_testing::ReportRun;
using report_testing::RunTogether;
using testing_collector::CollectorProcess;
using testing_collector::TempDir;

TEST(SharedStore, ConcurrentInstallersWithTheServiceDownKeepEveryEvent) {
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  TempDir dir;
  int64_t expected = 0;
  for (int round = 0; round < 4; ++round) {
    int installers = 2 + round % 2;
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < installers; ++i)
      runs.push_back(ReportArgs(dir.path(), down.port(), 3, 300));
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
    ASSERT_TRUE(RunTogether({ReportArgs(dir.path(), down.port(), 30, 300)}));
    ASSERT_EQ(report_testing::RowCount(dir.path()), 30);
  }
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  int sent = 30;
  for (int round = 0; round < 4; ++round) {
    std::vector<std::vector<std::string>> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(ReportArgs(dir.path(), up.port(), 3, 1000));
    sent += 9;
    ASSERT_TRUE(RunTogether(runs));
  }
  // What the runs left (rows their Stop gave up on) goes out with the last.
  std::vector<std::string> last = ReportArgs(dir.path(), up.port(), 0, 1000);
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
