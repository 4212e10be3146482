// The store's columns as taken from the wire, and each event stored once in
// a real SQLite file: retries refused as duplicates, distinct events never.
#include "store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "funnel_query.h"

namespace collector {
namespace {

using Params = std::vector<std::pair<std::string, std::string>>;

struct WireCase {
  const char* name;
  Params params;
  std::string machine, run_id;
  long long run_start_ms, event_time_ms;
  int attempts;
};

class EventFromWireTest : public ::testing::TestWithParam<WireCase> {};

// The received time 42 matches none of the times expected in the cases, so a column filled from it
// instead of from the sent parameters would show.
TEST_P(EventFromWireTest, Columns) {
  const WireCase& c = GetParam();
  StoredEvent e = EventFromWire("key", "install_start", c.params, 42);
  EXPECT_EQ(e.machine, c.machine);
  EXPECT_EQ(e.run_id, c.run_id);
  EXPECT_EQ(e.run_start_ms, c.run_start_ms);
  EXPECT_EQ(e.event_time_ms, c.event_time_ms);
  EXPECT_EQ(e.attempts, c.attempts);
  EXPECT_EQ(e.received_ms, 42);
  EXPECT_EQ(e.app_key, "key");
  EXPECT_EQ(e.event_code, "install_start");
}

// The run's start is time_stamp minus time_consume: 1700000005000 - 5000 = 1700000000000, and
// run_id is the machine, a slash and that start. A separate event_time replaces time_stamp as the
// event's time but leaves the start alone. Attempts is report_count + 1, so 2 gives 3. Unreadable,
// negative or overflowing numbers count as absent: times become 0 and attempts 1. A start below
// zero (100 - 200) becomes 0 too.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventFromWireTest,
    ::testing::Values(
        WireCase{"installer_fields",
                 {{"log_id", "L"},
                  {"A3", "m1"},
                  {"time_stamp", "1700000005000"},
                  {"time_consume", "5000"},
                  {"report_count", "2"}},
                 "m1",
                 "m1/1700000000000",
                 1700000000000,
                 1700000005000,
                 3},
        WireCase{"no_run_time",
                 {{"log_id", "L"}, {"A3", "m1"}, {"time_stamp", "1700000005000"}},
                 "m1",
                 "m1/0",
                 0,
                 1700000005000,
                 1},
        WireCase{"plugin_report_with_an_older_time_stamp",
                 {{"log_id", "L"},
                  {"A3", "m1"},
                  {"time_stamp", "1700000005000"},
                  {"time_consume", "5000"},
                  {"event_time", "1700000065000"}},
                 "m1",
                 "m1/1700000000000",
                 1700000000000,
                 1700000065000,
                 1},
        WireCase{"client_event_time_only",
                 {{"log_id", "L"}, {"A3", "m"}, {"event_time", "1700000009000"}},
                 "m",
                 "m/0",
                 0,
                 1700000009000,
                 1},
        WireCase{"unreadable_numbers",
                 {{"log_id", "L"},
                  {"A3", "m"},
                  {"time_stamp", "17000x"},
                  {"time_consume", "-5"},
                  {"report_count", "two"}},
                 "m",
                 "m/0",
                 0,
                 0,
                 1},
        WireCase{"too_large",
                 {{"log_id", "L"},
                  {"time_stamp", "99999999999999999999"},
                  {"time_consume", "1"},
                  {"report_count", "99999999999"}},
                 "",
                 "/0",
                 0,
                 0,
                 1},
        WireCase{"run_longer_than_clock",
                 {{"log_id", "L"}, {"A3", "m"}, {"time_stamp", "100"}, {"time_consume", "200"}},
                 "m",
                 "m/0",
                 0,
                 100,
                 1},
        WireCase{"last_value_wins",
                 {{"log_id", "L"}, {"A3", "a"}, {"A3", "b"}, {"report_count", "0"}},
                 "b",
                 "b/0",
                 0,
                 0,
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventFromWire, DefaultFieldsAndEveryParameterAsJson) {
  // The first odd literal is split after \xff because a hex escape takes in the hex digits that
  // follow it, and b is one. The NUL value needs its explicit length of 3, or the string would
  // stop after x.
  Params p = {{"log_id", "L1"},
              {"os_ver", "100190"},
              {"zarazi_version", "3.2"},
              {"dev_edition", "0"},
              {"oversea", "1"},
              {"step", "copy"},
              {"bad",
               "a\xff"
               "b"},
              {"nul", std::string("x\0y", 3)}};
  StoredEvent e = EventFromWire("key", "ev", p, 0);
  EXPECT_EQ(e.log_id, "L1");
  EXPECT_EQ(e.os_ver, "100190");
  EXPECT_EQ(e.zarazi_version, "3.2");
  EXPECT_EQ(e.dev_edition, "0");
  EXPECT_EQ(e.oversea, "1");
  // ordered_json keeps the keys in the order of the text; the plain json type would sort them and
  // put "bad" first.
  auto json = nlohmann::ordered_json::parse(e.params_json);
  ASSERT_EQ(json.size(), p.size());
  EXPECT_EQ(json.begin().key(), "log_id");  // sent order
  EXPECT_EQ(json["step"], "copy");
  // The byte 0xFF can't occur in UTF-8 and would make the JSON text invalid, so it becomes U+FFFD,
  // which is three bytes long.
  EXPECT_EQ(json["bad"],
            "a\xEF\xBF\xBD"
            "b");
  // The NUL is dropped, so three sent bytes come back as two. PostgreSQL's text type can't hold
  // one.
  EXPECT_EQ(json["nul"], "xy");
}

// A missing and an empty log_id are treated alike: both get a generated id. Two of each are built,
// so an id derived from the parameters alone would repeat and leave fewer than four in the set.
TEST(EventFromWire, EventsWithoutLogIdAreEachTheirOwn) {
  std::set<std::string> ids;
  for (const Params& p : {Params{}, Params{{"log_id", ""}}, Params{}, Params{{"log_id", ""}}}) {
    StoredEvent e = EventFromWire("key", "ev", p, 0);
    EXPECT_EQ(e.log_id.rfind("nolog-", 0), 0u) << e.log_id;
    ids.insert(e.log_id);
  }
  EXPECT_EQ(ids.size(), 4u);
}

// A fresh SQLite file per test; with ZH_PG_URL set (tests/pg/pg.sh run), the
// same cases on an emptied PostgreSQL database instead.
class StoreTest : public ::testing::Test {
 protected:
  // The directory is emptied before the store opens, since a leftover events.db would bring old
  // rows along. A fatal failure here makes gtest skip the test's body, so the tests can use store_
  // without checking it.
  void SetUp() override {
    const char* pg = std::getenv("ZH_PG_URL");
    postgres_ = pg && *pg;
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');  // a parameterised case's name
    dir_ = std::filesystem::temp_directory_path() /
           ("zh-store-test-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = postgres_ ? std::string(pg) : (dir_ / "events.db").string();
    store_ = Reopen();
    ASSERT_TRUE(store_);
    // The PostgreSQL database outlives the test, so its rows and counters are cleared by hand. The
    // counter rows are set to 0 and not deleted: Counter() finds them by name and would return -1
    // without them.
    if (postgres_) {
      std::string error;
      ASSERT_TRUE(store_->Query(
          "TRUNCATE events", {}, [](const auto&) {}, error))
          << error;
      ASSERT_TRUE(store_->Query(
          "UPDATE ingest_counts SET value = 0", {}, [](const auto&) {}, error))
          << error;
    }
  }
  // The store goes first, so that it no longer uses the directory when that is removed.
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Opens another store on the same path and leaves store_ alone until the caller assigns the
  // result. gtest's ASSERT macros can't be used in a function that returns a value, so a failed
  // open is noted here and the null pointer goes back to the caller.
  std::unique_ptr<EventStore> Reopen() {
    std::string error;
    auto s = EventStore::Open(path_, error);
    EXPECT_TRUE(s) << error;
    return s;
  }
  // The n-th text parameter in the backend's dialect.
  std::string P(int n) const { return postgres_ ? "$" + std::to_string(n) : "?"; }
  static StoredEvent Event(const std::string& log_id, const std::string& step = "s") {
    return EventFromWire("key", "ev", {{"log_id", log_id}, {"step", step}}, 1);
  }
  // Rows arrive as text, hence stoll. The start value -1 stays when the query gives no row, so an
  // empty answer can't pass for a count of 0.
  long long Count(const std::string& sql) {
    long long n = -1;
    std::string error;
    EXPECT_TRUE(store_->Query(
        sql, {}, [&](const auto& row) { n = std::stoll(row[0]); }, error))
        << error;
    return n;
  }
  long long Counter(const char* name) {
    return Count(std::string("SELECT value FROM ingest_counts WHERE name = '") + name + "'");
  }
  // For calls that must succeed: kFailed fails the test with the store's message. Tests that
  // expect or count failures call store_->Put directly.
  PutResult Put(const std::vector<StoredEvent>& events, int& duplicates) {
    std::string error;
    PutResult r = store_->Put(events, duplicates, error);
    EXPECT_NE(r, PutResult::kFailed) << error;
    return r;
  }

  bool postgres_ = false;
  std::filesystem::path dir_;
  std::string path_;
  std::unique_ptr<EventStore> store_;
};

struct PutStep {
  std::vector<std::string> log_ids;
  PutResult result;
  int duplicates;
};
struct OnceCase {
  const char* name;
  std::vector<PutStep> steps;
  long long rows;
};

// WithParamInterface adds the parameter to StoreTest's fixture; TestWithParam would bring in a
// second ::testing::Test base.
class ExactlyOnceTest : public StoreTest, public ::testing::WithParamInterface<OnceCase> {};

// Replays the steps against one store, then compares three views of the same facts: the rows in
// the table, the counters in ingest_counts and the sums of what Put reported. No event may vanish,
// so rows plus duplicates must equal the events sent. For retry_beside_new that is 2 + 1 = 3.
TEST_P(ExactlyOnceTest, RowsAndCounts) {
  const OnceCase& c = GetParam();
  long long duplicates_total = 0, puts_total = 0;
  for (const PutStep& step : c.steps) {
    std::vector<StoredEvent> events;
    for (const auto& id : step.log_ids) events.push_back(Event(id));
    // Put must set this even when it refuses nothing; an untouched -1 fails the comparison below.
    int duplicates = -1;
    EXPECT_EQ(Put(events, duplicates), step.result);
    EXPECT_EQ(duplicates, step.duplicates);
    duplicates_total += duplicates;
    puts_total += static_cast<long long>(events.size());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM events"), c.rows);
  EXPECT_EQ(Counter("stored"), c.rows);
  EXPECT_EQ(Counter("duplicates"), duplicates_total);
  EXPECT_EQ(c.rows + duplicates_total, puts_total);
}

// The cases expect kDuplicate when nothing in the request was new. One new event among copies
// makes the result kStored, and the copies show in the count alone: {b, a} after {a} gives kStored
// and 1. Copies inside a single request count too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExactlyOnceTest,
    ::testing::Values(
        OnceCase{"distinct", {{{"a", "b", "c"}, PutResult::kStored, 0}}, 3},
        OnceCase{"retried_request",
                 {{{"a", "b"}, PutResult::kStored, 0}, {{"a", "b"}, PutResult::kDuplicate, 2}},
                 2},
        OnceCase{"retry_beside_new",
                 {{{"a"}, PutResult::kStored, 0}, {{"b", "a"}, PutResult::kStored, 1}},
                 2},
        OnceCase{"twice_in_one_request", {{{"a", "a"}, PutResult::kStored, 1}}, 1},
        // log_ids are compared byte for byte: case and spaces make them distinct.
        OnceCase{"near_identical_ids",
                 {{{"ab"}, PutResult::kStored, 0},
                  {{"AB", "ab ", " ab", "ab\xEF\xBF\xBD"}, PutResult::kStored, 0}},
                 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, EventsWithoutLogIdAreNeverMerged) {
  int duplicates = -1;
  std::vector<StoredEvent> events;
  for (int i = 0; i < 3; ++i) events.push_back(EventFromWire("key", "ev", {{"n", "1"}}, 1));
  EXPECT_EQ(Put(events, duplicates), PutResult::kStored);
  // The ids were generated in EventFromWire and stay in the events, so sending the same objects
  // again is a retry.
  EXPECT_EQ(Put(events, duplicates), PutResult::kDuplicate);  // the same request again
  events.clear();
  // Built anew from identical parameters, the events get new ids and add three rows to the first
  // three.
  for (int i = 0; i < 3; ++i) events.push_back(EventFromWire("key", "ev", {{"n", "1"}}, 1));
  EXPECT_EQ(Put(events, duplicates), PutResult::kStored);
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM events"), 6);
}

TEST_F(StoreTest, KeptAcrossReopeningWithTheColumns) {
  int duplicates = 0;
  StoredEvent e = EventFromWire("key", "install_start",
                                {{"log_id", "L"},
                                 {"A3", "m"},
                                 {"time_stamp", "1700000005000"},
                                 {"time_consume", "5000"},
                                 {"report_count", "4"},
                                 {"os_ver", "100190"}},
                                1700000006000);
  Put({e}, duplicates);
  // The new store opens before the assignment destroys the old one, so both use the database for a
  // moment. The duplicate below is then recognised from the stored data, not from the first
  // store's memory.
  store_ = Reopen();
  EXPECT_EQ(Put({e}, duplicates), PutResult::kDuplicate);
  std::vector<std::vector<std::string>> rows;
  std::string error;
  ASSERT_TRUE(store_->Query(
      "SELECT log_id, app_key, event_code, machine, run_id, run_start_ms, event_time_ms, "
      "received_ms, attempts, os_ver, zarazi_version, params FROM events WHERE event_code = " +
          P(1),
      {"install_start"}, [&](const auto& row) { rows.push_back(row); }, error))
      << error;
  ASSERT_EQ(rows.size(), 1u);
  // Query hands out values as text, so integer columns are compared as decimal strings.
  // zarazi_version wasn't sent and reads as an empty string.
  EXPECT_EQ(rows[0], (std::vector<std::string>{"L", "key", "install_start", "m", "m/1700000000000",
                                               "1700000000000", "1700000005000", "1700000006000",
                                               "5", "100190", "", e.params_json}));
  EXPECT_EQ(store_->dialect(), postgres_ ? "postgresql" : "sqlite");
}

// Many requests at once, each log_id sent by two of them: every one stored
// once, every second copy counted, whichever commit groups they fell into.
TEST_F(StoreTest, ConcurrentRetriesStoredOnce) {
  // 8 threads with 150 events make 1200 sent. A thread owns 75 ids and sends them once, and its
  // partner sends them once more, so the end must be 600 rows and 600 duplicates.
  constexpr int kThreads = 8, kPerThread = 150;
  std::atomic<long long> duplicates{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Thread t sends ids of its own and those of thread t^1.
        int owner = (i % 2) ? (t ^ 1) : t;
        // t ^ 1 pairs 0 with 1, 2 with 3 and so on, so kThreads must stay even. Thread 2 sends
        // 2-0, 3-0, 2-1, 3-1 while thread 3 sends 3-0, 2-0, 3-1, 2-1: the two copies of an id go
        // out close together and compete for one row.
        std::vector<StoredEvent> events = {
            Event(std::to_string(owner) + "-" + std::to_string(i / 2))};
        int d = 0;
        std::string error;
        if (store_->Put(events, d, error) == PutResult::kFailed) ++failed;
        duplicates += d;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failed, 0);
  const long long sent = kThreads * kPerThread;
  const long long rows = Count("SELECT COUNT(*) FROM events");
  EXPECT_EQ(rows, Count("SELECT COUNT(DISTINCT log_id) FROM events"));
  // Rebuilds the ids with the senders' formula; a change to one has to be made in the other.
  std::set<std::string> expected;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kPerThread; ++i)
      expected.insert(std::to_string((i % 2) ? (t ^ 1) : t) + "-" + std::to_string(i / 2));
  EXPECT_EQ(rows, static_cast<long long>(expected.size()));
  EXPECT_EQ(rows + duplicates, sent);
  EXPECT_EQ(Counter("stored"), rows);
  EXPECT_EQ(Counter("duplicates"), duplicates.load());
}

// Another process holding the write lock past the store's bound: the request
// fails (nothing of it stays) and succeeds once the lock is gone.
TEST_F(StoreTest, LockedStoreRefusesThenTakes) {
  if (postgres_) GTEST_SKIP() << "an SQLite file's lock";
  // SQLite's locks also hold between two connections in one process, so this one can stand for
  // another process. BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would put
  // that off until the first write.
  SQLite::Database other(path_, SQLite::OPEN_READWRITE);
  other.exec("BEGIN IMMEDIATE");
  int duplicates = 0;
  std::string error;
  std::vector<StoredEvent> events = {Event("a"), Event("b")};
  EXPECT_EQ(store_->Put(events, duplicates, error), PutResult::kFailed);
  EXPECT_FALSE(error.empty());
  other.exec("ROLLBACK");
  // Neither event was kept, so the repeat below must count as new and not as a retry: a failed
  // request can be sent again unchanged.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM events"), 0);
  EXPECT_EQ(Put(events, duplicates), PutResult::kStored);
  EXPECT_EQ(duplicates, 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM events"), 2);
}

TEST_F(StoreTest, QueryBindsTextAndReadsNullAsEmpty) {
  int duplicates = 0;
  Put({Event("a", "one"), Event("b", "two")}, duplicates);
  std::vector<std::vector<std::string>> rows;
  std::string error;
  // The values match P(1) and P(2) by position. b finds its row and zzz finds none, so one row is
  // left.
  ASSERT_TRUE(store_->Query(
      "SELECT log_id, NULL FROM events WHERE log_id = " + P(1) + " OR log_id = " + P(2),
      {"b", "zzz"}, [&](const auto& row) { rows.push_back(row); }, error));
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"b", ""}}));
  EXPECT_FALSE(store_->Query(
      "SELECT nothing FROM nowhere", {}, [](const auto&) {}, error));
  EXPECT_FALSE(error.empty());
}

// The funnel read back from the store, in each backend's dialect: the runs
// joined from their ids, the first step's value per run, numbers read as
// numbers, and how late the events came.
TEST_F(StoreTest, FunnelOfTheStoredRuns) {
  constexpr long long kStart = 1'700'000'000'000;
  struct Sent {
    const char* machine;
    const char* code;
    long long at, consume;  // time_stamp - start, time_consume: the run's start read twice
    const char* os;
    const char* channel;
    long long late_ms;
    int report_count;
  };
  // Three machines with one run each: m1 reaches a, b and c, m2 stops after b, m3 after a. For
  // m1's b, 3000 - 2995 puts the start 5 ms after kStart, so its run_id differs from that of m1's
  // other events; the funnel must still take them for one run.
  const Sent sent[] = {
      {"m1", "a", 1000, 1000, "10.0", "web", 50, 0},
      {"m1", "b", 3000, 2995, "10.0", "web", 20'000, 1},  // its start read 5 ms later
      {"m1", "c", 6000, 6000, "10.0", "web", 70'000, 0},
      {"m2", "a", 1000, 1000, "6.1", "web \"beta\"", 0, 4},
      {"m2", "b", 5000, 5000, "6.1", "web \"beta\"", 0, 0},
      {"m3", "a", 1000, 1000, "6.1", "partner", -10, 2},
      {"m3", "z", 2000, 2000, "6.1", "partner", 0, 0},  // not a step
  };
  std::vector<StoredEvent> events;
  for (const Sent& e : sent) {
    const std::string id = std::string(e.machine) + e.code;
    // The received time is the event's time plus late_ms, so the lateness read back below equals
    // late_ms, also when it is negative.
    events.push_back(EventFromWire("key", e.code,
                                   {{"log_id", id},
                                    {"A3", e.machine},
                                    {"time_stamp", std::to_string(kStart + e.at)},
                                    {"time_consume", std::to_string(e.consume)},
                                    {"os_ver", e.os},
                                    {"channel", e.channel},
                                    {"report_count", std::to_string(e.report_count)}},
                                   kStart + e.at + e.late_ms));
  }
  int duplicates = 0;
  ASSERT_EQ(Put(events, duplicates), PutResult::kStored);

  struct Column {
    std::string value;
    std::vector<long long> reached;
  };
  // The columns stand in the order the result must have: for os_ver, 6.1 with two runs comes
  // before 10.0 with one. The quotes in the third channel must come back as sent. An empty by must
  // give no columns.
  struct Case {
    std::string by;
    std::vector<Column> columns;
  } cases[] = {
      {"", {}},
      {"os_ver", {{"6.1", {2, 1, 0}}, {"10.0", {1, 1, 1}}}},
      {"channel", {{"partner", {1, 0, 0}}, {"web", {1, 1, 1}}, {"web \"beta\"", {1, 1, 0}}}},
  };
  for (const Case& c : cases) {
    funnel::Settings settings;
    settings.steps = {"a", "b", "c"};
    settings.by = c.by;
    funnel::Result result;
    std::string error;
    ASSERT_TRUE(funnel::LoadFunnel(*store_, settings, result, error)) << error;
    EXPECT_EQ(result.runs, 3) << c.by;
    EXPECT_EQ(result.events, 6) << c.by;
    ASSERT_EQ(result.steps.size(), 3u);
    EXPECT_EQ(result.steps[0].reached, 3) << c.by;
    EXPECT_EQ(result.steps[1].reached, 2) << c.by;
    EXPECT_EQ(result.steps[2].reached, 1) << c.by;
    EXPECT_EQ(result.steps[0].median_to_next_ms, 3000.0) << c.by;  // 2 s and 4 s
    EXPECT_EQ(result.steps[1].median_to_next_ms, 3000.0) << c.by;
    // A wrong size must end the test here, because the loop indexes result.by by the expected
    // length.
    ASSERT_EQ(result.by.size(), c.columns.size()) << c.by;
    for (size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(result.by[i].value, c.columns[i].value) << c.by;
      for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(result.by[i].steps[k].reached, c.columns[i].reached[k]) << c.by << " " << i;
    }
  }

  // Lateness covers all seven events, z among them. Sorted, the delays are -10, 0, 0, 0, 50, 20000
  // and 70000 ms, so the middle one is 0. delay[1] holds the three zeros and the 50.
  funnel::Lateness lateness;
  std::string error;
  ASSERT_TRUE(funnel::LoadLateness(*store_, {}, lateness, error)) << error;
  EXPECT_EQ(lateness.events, 7);
  EXPECT_EQ(lateness.max_ms, 70'000);
  EXPECT_EQ(lateness.median_ms, 0.0);
  ASSERT_EQ(lateness.delay.size(), 7u);
  EXPECT_EQ(lateness.delay[0].count, 1);  // -10 ms: the clock ahead
  EXPECT_EQ(lateness.delay[1].count, 4);  // under 10 s
  EXPECT_EQ(lateness.delay[2].count, 1);  // 20 s
  EXPECT_EQ(lateness.delay[3].count, 1);  // 70 s
  ASSERT_EQ(lateness.attempts.size(), 5u);
  // attempts[k] holds the events with k + 1 attempts, which is a report_count of k: four events
  // sent 0, and one each sent 1, 2 and 4.
  EXPECT_EQ(lateness.attempts[0].count, 4);
  EXPECT_EQ(lateness.attempts[1].count, 1);
  EXPECT_EQ(lateness.attempts[2].count, 1);
  EXPECT_EQ(lateness.attempts[4].count, 1);  // report_count 4: 5 attempts
}

}  // namespace
}  // namespace collector
