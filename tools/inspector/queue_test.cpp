/*
 * Checks the listing against a database written by the real store, so that the inspector and the
 * store have to agree on table, order and back-off rule. The fixture opens a store in a temporary
 * folder with a clock the tests control. Rows go in through the store; their counts and failure
 * times are then patched in by SQL or set by the store's own failure update. The inspector reads
 * the same file while the store is open. Further tests cover its effect on files, damaged content
 * and the date arithmetic.
 */
#include "queue.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"

namespace {

namespace fs = std::filesystem;

// The folder is cleared on the way in as well, since a test run that was killed leaves its files
// behind.
struct Folder {
  Folder() {
    path = (fs::temp_directory_path() /
            ("zh_inspect_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
               .string();
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string path;
};

std::string Bytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dovaze::StoredConfig() = report_testing::Config(dir.path);
    // The lambda reads the fixture's now when it is called, so the store and FormatRows work from
    // the same time.
    store.SetClock([this] { return now; });
    ASSERT_TRUE(store.Init(dir.path, dovaze::StoredConfig()));
    db = report_testing::DbPath(dir.path);
  }
  // Lets the store write the row, then sets count and failure time through a second connection,
  // which gives the row a chosen state without playing out its failures. With a count of 0 the
  // failure time is 0 too and age is ignored.
  int64_t Waiting(const std::string& code, int priority, int64_t count, int64_t age,
                  dovaze::EventParams params = {{"k", "v"}}) {
    auto r = dovaze::DovazeRequest::Create(code, "frame", std::move(params));
    r->priority = priority;
    int64_t id = 0;
    EXPECT_TRUE(store.RecordRequest(r, false, id));
    SQLite::Database rw(db, SQLite::OPEN_READWRITE);
    SQLite::Statement set(rw,
                          "UPDATE dovaze_events SET report_count=?, last_upload_failed_time=? "
                          "WHERE id=?");
    set.bind(1, static_cast<int64_t>(count));
    set.bind(2, static_cast<int64_t>(count ? now - age : 0));
    set.bind(3, static_cast<int64_t>(id));
    set.exec();
    return id;
  }
  // Declared first and so destroyed last: the store is gone by the time the folder is removed.
  Folder dir;
  dovaze::RequestStorage store;
  std::string db;
  int64_t now = 1700000000;
};

// What the inspector calls eligible is exactly what the store loads next.
TEST_F(QueueTest, VerdictsMatchWhatTheStoreLoads) {
  // Under 10 attempts a row may go at once, so urgent is eligible 5 s after its failure. With 10
  // attempts more than 8^2 = 64 s must pass: after 30 s, 35 are left. With 12 it is more than 100
  // s, and 200 have passed.
  Waiting("fresh", 0, 0, 0);
  Waiting("backed_off", 0, 10, 30);
  Waiting("paused_over", 0, 12, 200);
  Waiting("urgent", 1, 3, 5);
  std::string error;
  auto rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows) << error;
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].event_code, "urgent");  // priority first, as the store loads
  std::string table = inspector::FormatRows(*rows, now);
  EXPECT_NE(table.find("backed_off                        0       10  2023-11-14 22:12:50Z  "
                       "eligible at 2023-11-14 22:13:55Z (in 35 s)"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("fresh                             0        0  never                 "
                       "eligible now"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("4 rows waiting."), std::string::npos);

  std::vector<std::string> said_now, loaded;
  for (const auto& r : *rows) {
    // A table of one row ties the verdict to that row. The rows were read before the load below,
    // which marks what it takes as held.
    std::string one = inspector::FormatRows({r}, now);
    if (one.find("eligible now") != std::string::npos) said_now.push_back(r.event_code);
  }
  for (const auto& r : store.LoadPendingRequests(10)) loaded.push_back(r->event_code);
  EXPECT_EQ(said_now, loaded);
  EXPECT_EQ(loaded, (std::vector<std::string>{"urgent", "fresh", "paused_over"}));

  // Rows the store now holds are shown as such, not as eligible.
  rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows);
  EXPECT_NE(inspector::FormatRows(*rows, now).find("held by a running client"), std::string::npos);
}

// A row that failed its three attempts, then a later run of the client: the
// store sets its count back to 0 but keeps the failure time, and the listing
// says so rather than showing a row that was never tried.
TEST_F(QueueTest, RowFailedInAnEarlierRunReadsAsSuch) {
  auto r = dovaze::DovazeRequest::Create("install_start", "frame", {{"k", "v"}});
  int64_t id = 0;
  ASSERT_TRUE(store.RecordRequest(r, true, id));
  r->row_id = id;
  r->report_count = 3;
  ASSERT_TRUE(store.UpdateFailedRequest(r));
  std::string error;
  auto rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows) << error;
  std::string failed = inspector::UtcText(now);
  std::string table = inspector::FormatRows(*rows, now + 5);
  EXPECT_NE(
      table.find("install_start                     0        3  " + failed + "  eligible now\n"),
      std::string::npos)
      << table;

  // Init on the same folder stands for the client's next start: it sets the count back to 0.
  dovaze::RequestStorage later;
  later.SetClock([this] { return now + 60; });
  ASSERT_TRUE(later.Init(dir.path, dovaze::StoredConfig()));
  rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows) << error;
  table = inspector::FormatRows(*rows, now + 60);
  EXPECT_NE(table.find("install_start                     0        0  " + failed +
                       "  eligible now; failed in an earlier run\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("every start of it\nsets them to 0 and keeps the last failure"),
            std::string::npos)
      << table;
}

TEST_F(QueueTest, OpensReadOnlyAndNeverCreates) {
  Waiting("e", 0, 11, 3, {{"name", "Zaraži ✓"}});
  std::string before = Bytes(db);
  auto stamp = fs::last_write_time(db);
  std::string error;
  auto rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows);
  inspector::FormatParams(rows->front());
  EXPECT_EQ(Bytes(db), before);
  EXPECT_EQ(fs::last_write_time(db), stamp);
  EXPECT_FALSE(fs::exists(db + "-journal"));

  std::string missing = dir.path + "/sv_none_05.db";
  EXPECT_FALSE(inspector::ReadRows(missing, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists(missing));

  // The temporary stream closes the file at the end of this statement. SQLite doesn't check the
  // header on opening, so the failure comes with the first statement and must be caught there too.
  std::ofstream(dir.path + "/junk.db") << "not a database at all, just text";
  EXPECT_FALSE(inspector::ReadRows(dir.path + "/junk.db", error));
}

TEST_F(QueueTest, ParametersInKeyOrderAndDamagedContentAsStored) {
  Waiting("e", 0, 0, 0, {{"b", "Zaraži ✓"}, {"a", "1"}});
  std::string error;
  auto rows = inspector::ReadRows(db, error);
  ASSERT_TRUE(rows);
  EXPECT_EQ(inspector::FormatParams(rows->front()), "a = 1\nb = Zaraži ✓\n");
  inspector::Row damaged;
  damaged.content = "{not json";
  EXPECT_EQ(inspector::FormatParams(damaged), "(not a JSON object) {not json\n");
}

// 2000 is a leap year although divisible by 100, and 2100 is not; the last two values sit at the
// end of February in both.
TEST(UtcText, CivilDates) {
  EXPECT_EQ(inspector::UtcText(0), "1970-01-01 00:00:00Z");
  EXPECT_EQ(inspector::UtcText(1700000000), "2023-11-14 22:13:20Z");
  EXPECT_EQ(inspector::UtcText(951782400), "2000-02-29 00:00:00Z");
  EXPECT_EQ(inspector::UtcText(4107542399), "2100-02-28 23:59:59Z");
}

}  // namespace
