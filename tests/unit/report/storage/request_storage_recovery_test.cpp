// A report database that cannot be used any more: damaged files are set
// aside and replaced, unusable places fail without harm.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "collector_fixture.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"

namespace {

using dovaze::RequestStorage;
using report_testing::Config;
using report_testing::DbPath;
using testing_collector::TempDir;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

int64_t Record(RequestStorage& store, int n) {
  auto r = dovaze::DovazeRequest::Create(
      "kept", "frame", {{"n", std::to_string(n)}, {"pad", std::string(600, 'p')}});
  int64_t id = 0;
  EXPECT_TRUE(store.RecordRequest(r, false, id));
  return id;
}

// A database of many pages, closed cleanly.
std::string HealthyDatabase(const std::string& dir, int rows) {
  {
    RequestStorage store;
    EXPECT_TRUE(store.Init(dir, dovaze::StoredConfig()));
    for (int i = 0; i < rows; ++i) Record(store, i);
  }
  return Read(DbPath(dir));
}

TEST(StorageRecovery, DamagedFileIsSetAsideAndANewOneStarted) {
  struct Case {
    const char* name;
    std::string (*damage)(const std::string& healthy);
  } cases[] = {
      {"garbage", [](const std::string&) { return std::string(4096, '\x5A'); }},
      {"header overwritten",
       [](const std::string& h) { return std::string(100, '\x01') + h.substr(100); }},
      {"truncated", [](const std::string& h) { return h.substr(0, h.size() / 3); }},
      {"pages overwritten",
       [](const std::string& h) {
         std::string d = h;
         for (size_t i = 4096; i < d.size(); ++i) d[i] = char(i * 7);
         return d;
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dovaze::StoredConfig() = Config(dir.path());
    std::string damaged = c.damage(HealthyDatabase(dir.path(), 60));
    Write(DbPath(dir.path()), damaged);
    RequestStorage store;
    ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig())) << c.name;
    EXPECT_GT(Record(store, 1), 0) << c.name;
    EXPECT_EQ(report_testing::RowCount(dir.path()), 1) << c.name;
    EXPECT_EQ(Read(dir.File(dovaze::DamagedFileName(dovaze::StoredConfig().app_key))), damaged)
        << c.name;
    // The new file is sound for the next run too.
    RequestStorage next;
    EXPECT_TRUE(next.Init(dir.path(), dovaze::StoredConfig())) << c.name;
  }
}

TEST(StorageRecovery, SoundFileIsNeverSetAside) {
  TempDir dir;
  dovaze::StoredConfig() = Config(dir.path());
  HealthyDatabase(dir.path(), 30);
  for (int run = 0; run < 3; ++run) {
    RequestStorage store;
    ASSERT_TRUE(store.Init(dir.path(), dovaze::StoredConfig()));
  }
  EXPECT_EQ(report_testing::RowCount(dir.path()), 30);
  EXPECT_FALSE(std::filesystem::exists(dir.File(dovaze::DamagedFileName(zh::settings::kAppKey))));
}

// Another installer holding the write lock through the whole opening: the
// file is live, not damaged, and its rows stay for the next opening.
TEST(StorageRecovery, DatabaseHeldByAnotherInstallerIsNeverSetAside) {
  TempDir dir;
  dovaze::StoredConfig() = Config(dir.path());
  HealthyDatabase(dir.path(), 5);
  {
    SQLite::Database other(DbPath(dir.path()), SQLite::OPEN_READWRITE);
    other.exec("BEGIN IMMEDIATE");
    RequestStorage store;
    EXPECT_FALSE(store.Init(dir.path(), dovaze::StoredConfig()));
    other.exec("COMMIT");
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File(dovaze::DamagedFileName(zh::settings::kAppKey))));
  EXPECT_EQ(report_testing::RowCount(dir.path()), 5);
  RequestStorage next;
  EXPECT_TRUE(next.Init(dir.path(), dovaze::StoredConfig()));
  EXPECT_EQ(report_testing::RowCount(dir.path()), 5);
}

TEST(StorageRecovery, FolderInPlaceOfTheFileOrReadOnlyFileKeepsWhatIsThere) {
  TempDir dir;
  dovaze::StoredConfig() = Config(dir.path());
  {
    std::filesystem::create_directory(DbPath(dir.path()));
    std::ofstream(DbPath(dir.path()) + "/inside") << "x";
    RequestStorage store;
    EXPECT_FALSE(store.Init(dir.path(), dovaze::StoredConfig()));
    int64_t id = 0;
    EXPECT_FALSE(store.RecordRequest(dovaze::DovazeRequest::Create("e", "f", {}), true, id));
    EXPECT_TRUE(std::filesystem::is_directory(DbPath(dir.path())));
    EXPECT_EQ(Read(DbPath(dir.path()) + "/inside"), "x");
    std::filesystem::remove_all(DbPath(dir.path()));
  }
  HealthyDatabase(dir.path(), 5);
  std::filesystem::permissions(DbPath(dir.path()), std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  {
    // Whether this fails depends on the account's rights; either way the
    // rows stay where they are.
    RequestStorage store;
    store.Init(dir.path(), dovaze::StoredConfig());
  }
  std::filesystem::permissions(DbPath(dir.path()), std::filesystem::perms::owner_all);
  EXPECT_EQ(report_testing::RowCount(dir.path()), 5);
  EXPECT_FALSE(std::filesystem::exists(dir.File(dovaze::DamagedFileName(zh::settings::kAppKey))));
}

}  // namespace
