// Runs that span processes: the report client in a program of its own.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report_client_testing.h"

extern char** environ;

namespace {

using testing_collector::CollectorProcess;
using testing_collector::TempDir;

std::string ReportRun() { return std::string(ZH_BINARY_DIR) + "/tools/collector/zh_report_run"; }

int RunProgram(std::vector<std::string> argv) {
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A later installer that only delivers what is stored, staying started until
// the store is empty; its exit code.
int DeliverStored(const TempDir& dir, const CollectorProcess& service) {
  return RunProgram({ReportRun(), "--data-dir", dir.path(), "--port",
                     std::to_string(service.port()), "--events", "0", "--until-empty"});
}

TEST(TransportProcesses, ASecondProcessDeliversWhatTheFirstLeftPriorityFirst) {
  TempDir dir;
  {
    CollectorProcess down({"--no-listen"});
    ASSERT_TRUE(down.ok());
    ASSERT_EQ(RunProgram({ReportRun(), "--data-dir", dir.path(), "--port",
                          std::to_string(down.port()), "--events", "40", "--stop-wait", "300"}),
              0);
  }
  ASSERT_EQ(report_testing::RowCount(dir.path()), 40);
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  ASSERT_EQ(DeliverStored(dir, up), 0);
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
  auto events = up.Events();
  ASSERT_EQ(events.size(), 40u);
  auto counts = testing_collector::CountByLogId(events);
  EXPECT_EQ(counts.size(), 40u);
  // The first batch loaded is of the higher priority; it is accepted first.
  for (const auto& e : events) {
    if (e.request <= 10) {
      EXPECT_EQ(e.params.at("prio"), "1") << e.request;
    }
  }
}

// Here an open database can lose its name (Windows refuses to delete it):
// a run must not go on writing rows into a file nobody will find.
TEST(TransportKeptStore, DatabaseThatLostItsNameBetweenRunsIsOpenedAgain) {
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  TempDir parent;
  const std::string dir = parent.File("reports");
  for (const char* event : {"first", "second"}) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    dovaze::SetCollectPortForTesting(down.port());
    dovaze::InitSDK(report_testing::Config(dir, 300));
    dovaze::SetCommonParams({{"A3", "x"}});
    dovaze::Report(event, {}, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    dovaze::Stop();
    dovaze::FinishBackground();
    ASSERT_EQ(report_testing::RowCount(dir), 1) << event;
    EXPECT_EQ(
        report_testing::Scalar(dir, "SELECT COUNT(*) FROM dovaze_events WHERE event_code = '" +
                                        std::string(event) + "'"),
        1);
  }
}

// Rows no packet can be made of, stored before a row that can be sent and
// filling more than the first batch: the run that finds them deletes each
// (with its log line) and still delivers the other before it falls idle.
TEST(TransportProcesses, UnbuildableRowsAreDroppedAndTheNextRowSentInTheSameRun) {
  TempDir dir;
  dovaze::StoredConfig() = report_testing::Config(dir.path());
  {
    dovaze::RequestStorage store;
    ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig()));
    int64_t id = 0;
    for (int i = 0; i < 12; ++i) {
      auto huge = dovaze::DovazeRequest::Create("huge", "", report_testing::UnbuildableParams());
      huge->priority = 9;
      ASSERT_TRUE(store.RecordRequest(huge, false, id));
    }
    auto good = dovaze::DovazeRequest::Create("good", "", {{"log_id", "good-row"}});
    ASSERT_TRUE(store.RecordRequest(good, false, id));
  }
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  ASSERT_EQ(DeliverStored(dir, up), 0);
  EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
  auto events = up.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_code, "good");
  std::ifstream in(dir.File("dovaze_report.log"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string line = "MakeDovazeRequest FAILED. event_code: huge, row deleted\r\n";
  int dropped = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
    ++dropped;
  EXPECT_EQ(dropped, 12) << text;
}

TEST(ClientLogProcess, BesideTheExecutableWhenNoDataDirEndLast) {
  TempDir dir;
  std::string copy = dir.File("host_program");
  std::filesystem::copy_file(ReportRun(), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  ASSERT_EQ(RunProgram({copy, "--log-only"}), 0);
  std::ifstream in(dir.File("dovaze_report.log"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.find("] Start...\r\n"), std::string::npos);
  EXPECT_LT(text.find("] Start...\r\n"), text.find("[zh_report_run@:"));
  EXPECT_TRUE(text.ends_with(" End...\r\n")) << text;
}

}  // namespace
