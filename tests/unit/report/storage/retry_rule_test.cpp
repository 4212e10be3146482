#include "report/storage/retry_rule.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "collector_fixture.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"

namespace {

using testing_collector::TempDir;

// The pure rule and the store's own loading query agree on a real database,
// on both sides of every boundary that matters.
TEST(RetryRule, AgreesWithTheLoadingQuery) {
  struct Case {
    int64_t count;
    int64_t age;
  };
  const Case cases[] = {{0, 0},    {3, 0},    {9, 0},   {9, 1},      {10, 64},
                        {10, 65},  {11, 81},  {11, 82}, {12, 100},   {12, 101},
                        {30, 784}, {30, 785}, {10, -5}, {100, 9604}, {100, 9605}};
  const int64_t now = 1700000000;
  for (const auto& c : cases) {
    TempDir dir;
    dovaze::StoredConfig() = report_testing::Config(dir.path());
    dovaze::RequestStorage store;
    store.SetClock([&] { return now; });
    ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig()));
    int64_t id = 0;
    ASSERT_TRUE(
        store.RecordRequest(dovaze::DovazeRequest::Create("e", "frame", {{"k", "v"}}), false, id));
    {
      SQLite::Database db(report_testing::DbPath(dir.path()), SQLite::OPEN_READWRITE);
      SQLite::Statement set(db,
                            "UPDATE dovaze_events SET report_count=?, last_upload_failed_time=?");
      set.bind(1, static_cast<int64_t>(c.count));
      set.bind(2, static_cast<int64_t>(now - c.age));
      set.exec();
    }
    bool loaded = !store.LoadPendingRequests(10).empty();
    SCOPED_TRACE("count " + std::to_string(c.count) + ", age " + std::to_string(c.age));
    EXPECT_EQ(dovaze::EligibleAt(c.count, now - c.age, now), loaded);
    int64_t from = dovaze::EligibleFrom(c.count, now - c.age);
    EXPECT_EQ(from <= now, loaded);
    EXPECT_TRUE(dovaze::EligibleAt(c.count, now - c.age, from));
    if (c.count >= dovaze::kAttemptsBeforeBackoff) {
      EXPECT_FALSE(dovaze::EligibleAt(c.count, now - c.age, from - 1));
    }
  }
}

TEST(RetryRule, PausesOfTheFirstBackedOffAttempts) {
  EXPECT_EQ(dovaze::EligibleFrom(10, 1000), 1000 + 64 + 1);
  EXPECT_EQ(dovaze::EligibleFrom(11, 1000), 1000 + 81 + 1);
  EXPECT_EQ(dovaze::EligibleFrom(12, 1000), 1000 + 100 + 1);
  EXPECT_EQ(dovaze::EligibleFrom(9, 1000), 1000);
}

}  // namespace
