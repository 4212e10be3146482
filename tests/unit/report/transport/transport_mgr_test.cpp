/*
 * Runs the report client's whole send cycle in the test's own process against a collector program
 * whose faults are chosen by its arguments. Events go in through the client calls, are uploaded by
 * the transport and are kept as rows in a database under a temporary folder. Each case compares
 * what the collector received with the rows left. The transport manager is one instance for the
 * whole process, so its open store and its clock carry over from one run to the next unless a test
 * closes or resets them. Results are read after FinishBackground, because uploads may go on after
 * Stop.
 */
#include "report/transport/transport_mgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "collector_fixture.h"
#include "report/client/dovaze_client.h"
#include "report/transport/endpoint.h"
#include "report_client_testing.h"

namespace {

using dovaze::TransportMgr;
using report_testing::Config;
using report_testing::RowCount;
using report_testing::Scalar;
using testing_collector::CollectorProcess;
using testing_collector::CountByLogId;
using testing_collector::Received;
using testing_collector::SleepMs;
using testing_collector::TempDir;

// One run of the plug-in's calling order against the service on port.
void Cycle(const dovaze::DovazeConfig& config, int port, const std::string& code, int events = 1,
           int priority = 0) {
  // The port is set before InitSDK, so that the run's first upload already goes to this test's
  // collector.
  dovaze::SetCollectPortForTesting(port);
  dovaze::InitSDK(config);
  dovaze::SetCommonParams({{"A3", "device-under-test"}, {"channel", "tests"}});
  for (int i = 0; i < events; ++i) dovaze::Report(code, {{"n", std::to_string(i)}}, priority);
  // Gives the worker a moment to take the events in before Stop begins.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  dovaze::Stop();
  // Stop waits for the run's own events only. Without this call a caller could count rows while
  // stored ones are still being sent.
  dovaze::FinishBackground();
}

// Counts uploads the collector handled without a fault; refused or hung ones are received too, but
// not counted.
size_t Accepted(const std::vector<Received>& events) {
  size_t n = 0;
  for (const auto& e : events) n += e.fault == "none";
  return n;
}

// At least once: an event may come twice only when the service took it and
// its answer was lost (hang); refusals are sent again on purpose.
void ExpectEachAcceptedOnce(const std::vector<Received>& events, size_t distinct) {
  // Keyed by log_id, which stays the same when an event is sent again, so a second acceptance
  // shows as a count of 2 and not as another event.
  std::map<std::string, int> accepted;
  for (const auto& e : events)
    if (e.fault == "none" || e.fault == "close" || e.fault == "garbage")
      ++accepted[e.params.at("log_id")];
  EXPECT_EQ(accepted.size(), distinct);
  for (const auto& [id, n] : accepted) EXPECT_EQ(n, 1) << id;
}

// Polls every 5 ms for at least 20 seconds and then returns without failing, so callers must check
// the count themselves.
void WaitForEvents(const CollectorProcess& service, size_t count) {
  for (int i = 0; i < 20000 && service.Events().size() < count; i += 5) SleepMs(5);
}

TEST(Transport, DeliveredRowDeletedAndStopEndsOnDrain) {
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  Cycle(Config(dir.path(), 20000), service.port(), "install_start");
  // The 20 second wait is only an upper limit; this tells that Stop ended because the event was
  // done, not because time ran out.
  EXPECT_TRUE(TransportMgr::Instance().LastStopDrained());
  EXPECT_TRUE(TransportMgr::Instance().HasStore());
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto events = service.Events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event_code, "install_start");
  EXPECT_EQ(events[0].params.at("event_code"), "install_start");
  EXPECT_EQ(events[0].params.at("A3"), "device-under-test");
  // The count sent is that of earlier failed attempts, so a first upload carries 0.
  EXPECT_EQ(events[0].params.at("report_count"), "0");
}

TEST(Transport, UndeliveredRowsStayAndALaterRunSendsThem) {
  TempDir dir;
  // Three ways to fail: no connection at all, a refusal, and an answer that does not come in time.
  struct Down {
    std::vector<std::string> args;
    int stop_wait_ms;
  } downs[] = {{{"--no-listen"}, 500}, {{"--fault", "refuse"}, 500}, {{"--fault", "hang"}, 300}};
  size_t sent = 0;
  for (const auto& down : downs) {
    CollectorProcess service(down.args);
    ASSERT_TRUE(service.ok());
    Cycle(Config(dir.path(), down.stop_wait_ms), service.port(), "kept", 2);
    sent += 2;
    // The folder is shared by the rounds, so the rows add up to 2, 4 and then 6: a failing run
    // neither loses nor doubles what earlier ones left.
    EXPECT_EQ(RowCount(dir.path()), int64_t(sent)) << down.args[0];
    EXPECT_EQ(Accepted(service.Events()), 0u);
  }
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  Cycle(Config(dir.path(), 20000), up.port(), "next_run", 1);
  EXPECT_TRUE(TransportMgr::Instance().LastStopDrained());
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto events = up.Events();
  // Six stored rows and the new event make 7 uploads, with no repeats among them.
  EXPECT_EQ(events.size(), sent + 1);
  ExpectEachAcceptedOnce(events, sent + 1);
}

// Another installer holds the database through the whole series of a
// refused event: its row is written once the lock is gone, never dropped.
TEST(Transport, EventWhoseInsertMetALockIsStoredLater) {
  CollectorProcess service({"--fault", "refuse"});
  ASSERT_TRUE(service.ok());
  TempDir dir;
  dovaze::SetCollectPortForTesting(service.port());
  dovaze::InitSDK(Config(dir.path(), 20000));
  // The database exists once the worker has set the store up.
  ASSERT_TRUE(TransportMgr::Instance().HasStore());
  dovaze::SetCommonParams({{"A3", "x"}});
  {
    SQLite::Database other(report_testing::DbPath(dir.path()), SQLite::OPEN_READWRITE);
    // An immediate transaction takes SQLite's write lock at once, so the row cannot be inserted
    // before the COMMIT below.
    other.exec("BEGIN IMMEDIATE");
    dovaze::Report("locked_out", {}, 0);
    // All three attempts must be over while the lock is held; otherwise the insert might succeed
    // in the middle of the series.
    WaitForEvents(service, 3);
    other.exec("COMMIT");
  }
  dovaze::Stop();
  dovaze::FinishBackground();
  EXPECT_EQ(service.Events().size(), 3u);
  // A row with running = 0 is waiting, free for a later run to take.
  EXPECT_EQ(Scalar(dir.path(),
                   "SELECT COUNT(*) FROM dovaze_events WHERE event_code = "
                   "'locked_out' AND running = 0"),
            1);
  EXPECT_EQ(RowCount(dir.path()), 1);
}

// A run whose store another process holds locked through the whole opening
// has no store, and its event still reaches the service (from memory).
TEST(Transport, EventOfARunWhoseStoreAnotherHeldLockedIsDelivered) {
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  dovaze::SetCollectPortForTesting(service.port());
  // A store kept open from an earlier run would need no opening, and the lock below would then not
  // be met.
  dovaze::CloseStore();
  {
    SQLite::Database other(report_testing::DbPath(dir.path()),
                           SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Writing a table first makes the file a real database on disk before it is locked.
    other.exec("CREATE TABLE other_side(x)");
    other.exec("BEGIN EXCLUSIVE");
    dovaze::InitSDK(Config(dir.path(), 20000));
    // Asked while the lock is still held, so the failed opening is settled before COMMIT frees the
    // database.
    EXPECT_FALSE(TransportMgr::Instance().HasStore());
    other.exec("COMMIT");
  }
  dovaze::SetCommonParams({{"A3", "x"}});
  dovaze::Report("after_lock", {}, 0);
  dovaze::Stop();
  dovaze::FinishBackground();
  ASSERT_EQ(service.Events().size(), 1u);
}

// A store set up only after Stop has begun (its opening waited for another
// installer's lock through the caller's pause) still has its stored rows
// loaded and sent by that run.
TEST(Transport, RunWhoseStoreOpensAfterStopBeganSendsTheStoredRows) {
  TempDir dir;
  {
    CollectorProcess down({"--no-listen"});
    ASSERT_TRUE(down.ok());
    Cycle(Config(dir.path(), 1000), down.port(), "waiting", 3);
  }
  ASSERT_EQ(RowCount(dir.path()), 3);
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  dovaze::SetCollectPortForTesting(up.port());
  // The run above left its store open in this process; closing it makes InitSDK open the database
  // again and meet the lock.
  dovaze::CloseStore();
  report_testing::HeldStore other(dir.path(), "BEGIN EXCLUSIVE", 200);
  dovaze::InitSDK(Config(dir.path(), 20000));
  dovaze::SetCommonParams({{"A3", "x"}});
  dovaze::Report("own", {}, 0);
  // There is no pause before Stop here, unlike in Cycle, so that Stop can begin while the opening
  // still waits.
  dovaze::Stop();
  dovaze::FinishBackground();
  other.Join();
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto counts = CountByLogId(up.Events());
  // Three stored rows and the run's own event.
  EXPECT_EQ(counts.size(), 4u);
  for (const auto& [id, n] : counts) EXPECT_EQ(n, 1) << id;
}

TEST(Transport, LostAnswerIsTheOnlyDuplicate) {
  // The first connection hangs: that attempt fails, the retry is answered.
  CollectorProcess service({"--fault", "hang@1", "--hang-ms", "5000"});
  ASSERT_TRUE(service.ok());
  TempDir dir;
  Cycle(Config(dir.path(), 20000), service.port(), "retried");
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto events = service.Events();
  ASSERT_EQ(events.size(), 2u);
  auto counts = CountByLogId(events);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts.begin()->second, 2);  // the duplicate, counted
  EXPECT_EQ(Accepted(events), 1u);
  // The hung attempt was counted as a failure before the retry was built, so the second upload
  // carries 1.
  EXPECT_EQ(events[1].params.at("report_count"), "1");
}

TEST(Transport, ThreeImmediateAttemptsThenBackoff) {
  CollectorProcess service({"--fault", "refuse"});
  ASSERT_TRUE(service.ok());
  TempDir dir;
  // Set before InitSDK, so that every time the run stores comes from the frozen clock.
  TransportMgr::Instance().SetStoreClock([] { return int64_t(1700000000); });
  dovaze::SetCollectPortForTesting(service.port());
  dovaze::InitSDK(Config(dir.path(), 200));
  dovaze::SetCommonParams({{"A3", "x"}});
  dovaze::Report("refused", {}, 0);
  // Frozen clock: after 10 attempts the row waits (n - 2)^2 seconds.
  WaitForEvents(service, 10);
  // With n = 10 the wait is 8 * 8 = 64 seconds, which a clock that stands still never reaches, so
  // no eleventh upload follows.
  dovaze::Stop();
  dovaze::FinishBackground();
  // The manager outlives this test, so the frozen clock has to be taken back, and only after the
  // background has finished using it.
  TransportMgr::Instance().SetStoreClock(nullptr);
  auto events = service.Events();
  ASSERT_EQ(events.size(), 10u);
  for (size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i].params.at("report_count"), std::to_string(i)) << i;
  // Uploads carried 0 to 9; the tenth failure raises the stored count to 10.
  EXPECT_EQ(Scalar(dir.path(), "SELECT report_count FROM dovaze_events"), 10);
  EXPECT_EQ(Scalar(dir.path(), "SELECT running FROM dovaze_events"), 0);
  EXPECT_EQ(Scalar(dir.path(), "SELECT last_upload_failed_time FROM dovaze_events"), 1700000000);

  // The next start resets the attempts, so the row goes out at once.
  CollectorProcess up;
  ASSERT_TRUE(up.ok());
  Cycle(Config(dir.path(), 20000), up.port(), "after");
  EXPECT_EQ(RowCount(dir.path()), 0);
  EXPECT_EQ(up.Events().size(), 2u);
}

TEST(Transport, WithoutAStoreReportsStillGoOut) {
  TempDir dir;
  // Neither place can hold a store: one folder does not exist, the other path is a plain file.
  std::ofstream(dir.File("file")) << "x";
  // These bytes lack the header of an SQLite file. The temporary stream closes at the end of the
  // statement, so they are on disk before a run starts.
  std::ofstream(report_testing::DbPath(dir.path()), std::ios::binary) << std::string(2048, 'Z');
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  for (const std::string& where : {dir.File("missing"), dir.File("file")}) {
    Cycle(Config(where, 20000), service.port(), "storeless", 2);
    EXPECT_FALSE(TransportMgr::Instance().HasStore()) << where;
    EXPECT_TRUE(TransportMgr::Instance().LastStopDrained()) << where;
  }
  // A damaged database is set aside, unchanged, and a new one takes its place.
  Cycle(Config(dir.path(), 20000), service.port(), "storeless", 2);
  EXPECT_TRUE(TransportMgr::Instance().HasStore());
  EXPECT_TRUE(TransportMgr::Instance().LastStopDrained());
  EXPECT_EQ(RowCount(dir.path()), 0);
  // Three cycles of two events each, delivered with or without a store.
  EXPECT_EQ(service.Events().size(), 6u);
  // Read in binary mode, so that the comparison sees the bytes exactly as they lie on disk.
  std::ifstream damaged(dir.File(dovaze::DamagedFileName(zh::settings::kAppKey)), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(damaged)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, std::string(2048, 'Z'));
}

// The same manager is started and stopped repeatedly on one folder, with no CloseStore in between.
TEST(Transport, ThreeRunsInOneProcess) {
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  for (int run = 0; run < 3; ++run) {
    Cycle(Config(dir.path(), 20000), service.port(), "run" + std::to_string(run));
    EXPECT_TRUE(TransportMgr::Instance().LastStopDrained()) << run;
  }
  auto events = service.Events();
  ASSERT_EQ(events.size(), 3u);
  ExpectEachAcceptedOnce(events, 3);
  EXPECT_EQ(RowCount(dir.path()), 0);
}

// The store stays open between runs; a script may still remove its folder
// between two sends, and the next send starts a new store there.
TEST(Transport, FolderRemovedBetweenRunsOfOneProcessIsMadeAgain) {
  CollectorProcess down({"--no-listen"});
  ASSERT_TRUE(down.ok());
  TempDir parent;
  const std::string dir = parent.File("reports");
  std::filesystem::create_directories(dir);
  Cycle(Config(dir, 300), down.port(), "before");
  EXPECT_EQ(RowCount(dir), 1);
  // Windows refuses to delete a file that is open, so the store has to be closed before its folder
  // is removed.
  dovaze::CloseStore();
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_FALSE(std::filesystem::exists(dir));
  std::filesystem::create_directories(dir);
  Cycle(Config(dir, 300), down.port(), "after");
  EXPECT_TRUE(TransportMgr::Instance().HasStore());
  // One row and not two: the first went with the removed folder.
  EXPECT_EQ(RowCount(dir), 1);
  EXPECT_EQ(Scalar(dir, "SELECT COUNT(*) FROM dovaze_events WHERE event_code = 'after'"), 1);
}

TEST(Transport, SoakThousandCycles) {
  CollectorProcess service;
  ASSERT_TRUE(service.ok());
  TempDir dir;
  const int cycles = 1000;
  for (int i = 0; i < cycles; ++i) Cycle(Config(dir.path(), 20000), service.port(), "soak");
  EXPECT_EQ(RowCount(dir.path()), 0);
  auto events = service.Events();
  // The total equals the number of cycles, so no event was even tried twice, which the check of
  // accepted events alone would not show for refused attempts.
  EXPECT_EQ(events.size(), size_t(cycles));
  ExpectEachAcceptedOnce(events, cycles);
}

TEST(Transport, RequestLogLine) {
  auto r = dovaze::DovazeRequest::Create("ev", "", {{"log_id", "L"}, {"event_time", "12"}});
  // The count is a field of the request and not one of its parameters, so it is set separately.
  r->report_count = 2;
  EXPECT_EQ(dovaze::RequestLogText("Run_Request", *r),
            "Run_Request, event_code=ev, log_id=L, event_time=12, report_count=2");
  auto bare = dovaze::DovazeRequest::Create("ev", "", {});
  // Missing parameters leave their names in the line with nothing after the equals sign, so every
  // log line has the same fields.
  EXPECT_EQ(dovaze::RequestLogText("Request_Failed", *bare),
            "Request_Failed, event_code=ev, log_id=, event_time=, report_count=0");
}

}  // namespace
