#include "report/storage/request_storage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "collector_fixture.h"
#include "report/records/stored_config.h"
#include "report/storage/event_json.h"
#include "report/wire/client_packet.h"
#include "report_client_testing.h"

namespace {

using dovaze::DovazeRequest;
using dovaze::RequestStorage;
using report_testing::Config;
using report_testing::DbPath;
using report_testing::Scalar;
using testing_collector::TempDir;

std::shared_ptr<DovazeRequest> Request(const std::string& code, int priority,
                                       dovaze::EventParams params = {{"k", "v"}}) {
  auto r = DovazeRequest::Create(code, "frame", std::move(params));
  r->priority = priority;
  r->event_time = 1700000000123;
  return r;
}

class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dovaze::StoredConfig() = Config(dir.path());
    store.SetClock([this] { return now; });
    ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig()));
  }
  int64_t Record(const std::string& code, int priority, bool running = false) {
    int64_t id = 0;
    EXPECT_TRUE(store.RecordRequest(Request(code, priority), running, id));
    return id;
  }
  std::vector<std::string> LoadCodes(int limit = 10) {
    std::vector<std::string> codes;
    for (auto& r : store.LoadPendingRequests(limit)) codes.push_back(r->event_code);
    return codes;
  }
  TempDir dir;
  RequestStorage store;
  int64_t now = 1700000000;
};

TEST(StorageQuery, PendingQueryText) {
  EXPECT_EQ(dovaze::PendingQuery(1700000000, 10),
            "SELECT * FROM dovaze_events WHERE running = 0 AND  ( report_count < 10 OR  ( "
            "1700000000 - last_upload_failed_time )  >  POWER(  ( report_count - 3 + 1 ) ,  2  "
            ")  )  ORDER BY priority DESC  , id ASC  , report_count DESC  LIMIT 10");
  EXPECT_EQ(dovaze::DatabaseFileName("ABC"), "sv_ABC_05.db");
}

TEST_F(StorageTest, FreshFolderGetsTableAndReopenResetsCounts) {
  int64_t id = Record("e1", 0, true);
  auto r = Request("e1", 0);
  r->row_id = id;
  r->report_count = 7;
  ASSERT_TRUE(store.UpdateRequest(r));
  EXPECT_EQ(Scalar(dir.path(), "SELECT report_count FROM dovaze_events"), 7);
  // As at the end of a run: nothing of it is in flight any more.
  store.ReleaseOwnership();
  RequestStorage again;
  ASSERT_TRUE(again.Init(dir.path(), dovaze::StoredConfig()));
  EXPECT_EQ(Scalar(dir.path(), "SELECT report_count + running FROM dovaze_events"), 0);
}

TEST_F(StorageTest, RunningRowsAreNotLoadedAndLoadingMarksRunning) {
  Record("running", 0, true);
  Record("waiting", 0, false);
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{"waiting"});
  EXPECT_TRUE(LoadCodes().empty());
  EXPECT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE running != 0"), 2);
}

TEST_F(StorageTest, PriorityFirstThenOlderRows) {
  Record("old-0", 0);
  Record("new-1", 1);
  Record("newer-0", 0);
  Record("newest-1", 1);
  EXPECT_EQ(LoadCodes(3), (std::vector<std::string>{"new-1", "newest-1", "old-0"}));
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{"newer-0"});
}

TEST_F(StorageTest, BackoffByAttemptsAndAge) {
  struct Case {
    int attempts;
    int64_t age;
    bool loaded;
  } cases[] = {{9, 1, true},    {3, 0, true},   {10, 64, false},  {10, 65, true},
               {11, 81, false}, {11, 82, true}, {12, 100, false}, {12, 101, true}};
  for (const auto& c : cases) {
    int64_t id = Record("e", 0);
    auto r = Request("e", 0);
    r->row_id = id;
    r->report_count = c.attempts;
    now = 1700000000;
    ASSERT_TRUE(store.UpdateFailedRequest(r));
    now += c.age;
    EXPECT_EQ(store.LoadPendingRequests(10).size(), c.loaded ? 1u : 0u)
        << c.attempts << " attempts, " << c.age << " s";
    ASSERT_TRUE(store.DeleteRequest(id));
  }
}

TEST_F(StorageTest, DeleteOfUnknownIdIsFalse) {
  int64_t id = Record("e", 0);
  EXPECT_FALSE(store.DeleteRequest(id + 100));
  EXPECT_TRUE(store.DeleteRequest(id));
  EXPECT_FALSE(store.DeleteRequest(id));
}

TEST_F(StorageTest, LoadedRequestCarriesRowFieldsAndSameParams) {
  dovaze::EventParams params = {
      {"city", "K\xC3\xB6ln \xE6\x9D\xB1\xE4\xBA\xAC"}, {"quote", "a\"b\\c"}, {"empty", ""}};
  auto original = Request("evt", 5, params);
  int64_t id = 0;
  ASSERT_TRUE(store.RecordRequest(original, false, id));
  auto loaded = store.LoadPendingRequests(10);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0]->row_id, id);
  EXPECT_EQ(loaded[0]->priority, 5);
  EXPECT_EQ(loaded[0]->event_time, 1700000000123);
  EXPECT_EQ(loaded[0]->event_code, "evt");
  EXPECT_EQ(loaded[0]->params, params);
  EXPECT_FALSE(loaded[0]->content.empty());
  EXPECT_NE(loaded[0]->uploader, nullptr);
  std::string stored = SQLite::Database(DbPath(dir.path()))
                           .execAndGet("SELECT event_content FROM dovaze_events")
                           .getString();
  EXPECT_EQ(stored,
            "{\"city\":\"K\xC3\xB6ln "
            "\xE6\x9D\xB1\xE4\xBA\xAC\",\"empty\":\"\",\"quote\":\"a\\\"b\\\\c\"}");
}

TEST_F(StorageTest, UnreadableContentRowsAreDeletedAndDoNotBlockOthers) {
  {
    SQLite::Database db(DbPath(dir.path()), SQLite::OPEN_READWRITE);
    const char* bad[] = {"not json", "[1,2]", "{\"a\":1}", "{\"a\":\"x\",\"b\":null}", ""};
    for (int i = 0; i < 12; ++i) {
      SQLite::Statement ins(db,
                            "INSERT INTO dovaze_events (event_code, priority, report_count, "
                            "event_time, event_content, last_upload_failed_time, running) VALUES "
                            "('bad', 9, 0, 0, ?, 0, 0)");
      ins.bind(1, bad[i % 5]);
      ins.exec();
    }
  }
  Record("good", 0);
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{});
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{"good"});
  EXPECT_EQ(report_testing::RowCount(dir.path()), 1);
}

TEST_F(StorageTest, RowsWhosePacketCannotBeBuiltAreDeletedAndDoNotBlockOthers) {
  const dovaze::EventParams huge = report_testing::UnbuildableParams();
  dovaze::Bytes frame;
  ASSERT_FALSE(dovaze::BuildPacket("huge", huge, frame));
  for (int i = 0; i < 12; ++i) {
    int64_t id = 0;
    ASSERT_TRUE(store.RecordRequest(Request("huge", 9, huge), false, id));
  }
  Record("good", 0);
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{});
  EXPECT_EQ(LoadCodes(), std::vector<std::string>{"good"});
  EXPECT_EQ(report_testing::RowCount(dir.path()), 1);
}

// Loaded for the uploading thread to build: each row comes marked running
// with what its packet is built from, and that packet, built on another
// thread at the time the row carries, is the one the load would have built.
TEST_F(StorageTest, RowsLoadedForTheUploaderBuildTheSamePacketElsewhere) {
  dovaze::EventParams params = {{"city", "K\xC3\xB6ln"}, {"log_id", "L1"}};
  int64_t good = 0, huge = 0;
  ASSERT_TRUE(store.RecordRequest(Request("good", 0, params), false, good));

  // The packet the load builds itself, and the times it can carry.
  int64_t before = dovaze::PacketTimeNow();
  auto built = store.LoadPendingRequests(10);
  int64_t after = dovaze::PacketTimeNow();
  ASSERT_EQ(built.size(), 1u);
  dovaze::Bytes at_before, at_after;
  ASSERT_TRUE(dovaze::BuildPacketAt("good", params, before, at_before));
  ASSERT_TRUE(dovaze::BuildPacketAt("good", params, after, at_after));
  EXPECT_TRUE(built[0]->content == at_before || built[0]->content == at_after);
  ASSERT_TRUE(store.ReleaseRequests({good}));
  ASSERT_TRUE(
      store.RecordRequest(Request("huge", 9, report_testing::UnbuildableParams()), false, huge));

  before = dovaze::PacketTimeNow();
  auto loaded = store.LoadPendingRequests(10, RequestStorage::Packets::kByUploader);
  after = dovaze::PacketTimeNow();
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE running != 0"), 2);
  EXPECT_EQ(loaded[0]->event_code, "huge");
  const auto& row = loaded[1];
  EXPECT_EQ(row->row_id, good);
  EXPECT_EQ(row->params, params);
  EXPECT_EQ(row->event_time, 1700000000123);
  EXPECT_TRUE(row->loaded);
  EXPECT_TRUE(row->content.empty());
  EXPECT_GE(row->packet_time_ms, before);
  EXPECT_LE(row->packet_time_ms, after);
  dovaze::Bytes elsewhere, here;
  bool ok = false;
  std::thread([&] {
    ok = dovaze::BuildPacketAt(row->event_code, row->params, row->packet_time_ms, elsewhere);
  }).join();
  ASSERT_TRUE(ok);
  ASSERT_TRUE(dovaze::BuildPacketAt("good", params, row->packet_time_ms, here));
  EXPECT_TRUE(elsewhere == here);

  // The row whose packet cannot be built is deleted; the other stays held.
  dovaze::Bytes none;
  EXPECT_FALSE(dovaze::BuildPacketAt("huge", loaded[0]->params, loaded[0]->packet_time_ms, none));
  EXPECT_TRUE(store.DropUnbuildable(*loaded[0]));
  EXPECT_EQ(report_testing::RowCount(dir.path()), 1);
  EXPECT_EQ(
      Scalar(dir.path(), "SELECT running FROM dovaze_events WHERE id=" + std::to_string(good)),
      store.HeldMark());
}

TEST_F(StorageTest, RollbackUndoesRunningMarks) {
  Record("a", 0);
  Record("b", 0);
  {
    // Another connection holding the write lock makes the marks fail.
    SQLite::Database other(DbPath(dir.path()), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    EXPECT_TRUE(store.LoadPendingRequests(10).empty());
    other.exec("ROLLBACK");
  }
  EXPECT_EQ(Scalar(dir.path(), "SELECT SUM(running) FROM dovaze_events"), 0);
  EXPECT_EQ(LoadCodes(), (std::vector<std::string>{"a", "b"}));
}

// A load that fails after it has taken rows (here the mark of the third
// breaks a unique index, as a full disk or an I/O error would fail it) rolls
// their marks back: handing out the rows already taken would send them now
// and again with the next load, or with another installer's.
TEST_F(StorageTest, LoadThatFailsAfterTakingRowsHandsNoneOut) {
  for (auto packets : {RequestStorage::Packets::kBuilt, RequestStorage::Packets::kByUploader}) {
    Record("a", 0);
    Record("b", 0);
    Record("c", 0);
    // Sent by this store already: marking the waiting "c" too breaks the index.
    int64_t sending = Record("c", 0, true);
    SQLite::Database(DbPath(dir.path()), SQLite::OPEN_READWRITE)
        .exec("CREATE UNIQUE INDEX fail_mark ON dovaze_events(event_code, running)");
    EXPECT_TRUE(store.LoadPendingRequests(10, packets).empty());
    EXPECT_EQ(Scalar(dir.path(), "SELECT COUNT(*) FROM dovaze_events WHERE running != 0"), 1);
    SQLite::Database(DbPath(dir.path()), SQLite::OPEN_READWRITE).exec("DROP INDEX fail_mark");
    std::vector<std::string> codes;
    for (auto& r : store.LoadPendingRequests(10, packets)) {
      codes.push_back(r->event_code);
      ASSERT_TRUE(store.DeleteRequest(r->row_id));
    }
    EXPECT_EQ(codes, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_TRUE(store.DeleteRequest(sending));
    EXPECT_EQ(report_testing::RowCount(dir.path()), 0);
  }
}

// A damaged database in the folder is set aside and replaced (see
// request_storage_recovery_test.cpp); a folder that cannot hold one fails.
TEST(StorageOpen, UnusableFoldersFailInit) {
  TempDir dir;
  std::ofstream(dir.File("not-a-folder")) << "x";
  dovaze::StoredConfig() = Config(dir.path());
  for (const std::string& where : {dir.File("missing/deeper"), dir.File("not-a-folder")}) {
    RequestStorage store;
    EXPECT_FALSE(store.Init(where, dovaze::StoredConfig())) << where;
    int64_t id = 0;
    EXPECT_FALSE(store.RecordRequest(Request("e", 0), true, id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(store.LoadPendingRequests(10).empty());
  }
}

TEST(EventJson, OnlyObjectsOfStringsComeBack) {
  EXPECT_EQ(dovaze::ParamsToJson({{"b", "2"}, {"a", "\xE2\x82\xAC"}}),
            "{\"a\":\"\xE2\x82\xAC\",\"b\":\"2\"}");
  EXPECT_EQ(dovaze::ParamsToJson({{"k\xFF", "v"}}), "{\"k\xEF\xBF\xBD\":\"v\"}");
  EXPECT_EQ(dovaze::JsonToParams("{\"a\":\"1\",\"b\":\"\"}"),
            (dovaze::EventParams{{"a", "1"}, {"b", ""}}));
  EXPECT_EQ(dovaze::JsonToParams(" {} "), dovaze::EventParams{});
  EXPECT_EQ(dovaze::JsonToParams("{\"a\":\"\\u00e9\\n\"}"),
            (dovaze::EventParams{{"a", "\xC3\xA9\n"}}));
  for (const char* bad : {"", "x", "[]", "\"s\"", "{\"a\":1}", "{\"a\":[\"x\"]}", "{\"a\":\"1\"",
                          "{\"a\":{\"b\":\"c\"}}", "{\"a\":\"1\"} x", "{\"a\":null}",
                          "{\"a\":true}", "{\"a\":\"1\"}{}", "{\"a\":1.5}"})
    EXPECT_FALSE(dovaze::JsonToParams(bad)) << bad;
}

}  // namespace

namespace {

std::string JournalMode(const std::string& dir) {
  SQLite::Database db(DbPath(dir), SQLite::OPEN_READONLY);
  return db.execAndGet("PRAGMA main.journal_mode").getString();
}

// A new file and one an older client left in rollback mode with rows in it
// take different ways to the write-ahead log; both end there, whole.
TEST(StorageOpening, NewAndRollbackModeDatabasesEndInTheLogWithTheirRows) {
  TempDir fresh;
  dovaze::StoredConfig() = Config(fresh.path());
  {
    RequestStorage store;
    ASSERT_TRUE(store.Init(fresh.path(), dovaze::StoredConfig()));
    int64_t id = 0;
    ASSERT_TRUE(store.RecordRequest(Request("first", 0), false, id));
  }
  EXPECT_EQ(JournalMode(fresh.path()), "wal");
  EXPECT_EQ(Scalar(fresh.path(), "SELECT COUNT(*) FROM dovaze_events"), 1);

  TempDir older;
  {
    SQLite::Database db(DbPath(older.path()), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(
        "CREATE TABLE dovaze_events(id INTEGER PRIMARY KEY AUTOINCREMENT,event_code TEXT,priority "
        "INTEGER,report_count INTEGER,event_time BIGINT,event_content BLOB,last_upload_failed_time "
        "INTEGER,running INTEGER)");
    db.exec(
        "INSERT INTO dovaze_events (event_code, priority, report_count, event_time, "
        "event_content, last_upload_failed_time, running) VALUES ('kept', 0, 4, 0, '{}', 0, 1)");
  }
  EXPECT_EQ(JournalMode(older.path()), "delete");
  dovaze::StoredConfig() = Config(older.path());
  {
    RequestStorage store;
    ASSERT_TRUE(store.Init(older.path(), dovaze::StoredConfig()));
  }
  EXPECT_EQ(JournalMode(older.path()), "wal");
  EXPECT_EQ(Scalar(older.path(),
                   "SELECT report_count + running FROM dovaze_events WHERE "
                   "event_code = 'kept'"),
            0);
}

}  // namespace
