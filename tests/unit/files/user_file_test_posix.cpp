// The checks on the file system's own links: a user folder under a temporary
// directory, links planted in it, and the stores that write there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "collector_fixture.h"
#include "common/text.h"
#include "files/user_file.h"
#include "report/device/device_profile.h"
#include "report/records/stored_config.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"

namespace fs = std::filesystem;
using zh::userfile::Channel;
using zh::userfile::CheckPath;
using zh::userfile::Refusal;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UserFolderLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    user = dir.path() + "/home/Roaming";
    outside = dir.path() + "/system";
    fs::create_directories(user);
    fs::create_directories(outside);
    std::ofstream(outside + "/precious.bin") << "precious";
    zh::userfile::SetUserFoldersForTest({zh::Utf8ToWide(user)});
  }
  void TearDown() override { zh::userfile::SetUserFoldersForTest({}); }
  Refusal Check(const std::string& path) {
    return CheckPath(zh::Utf8ToWide(path), Channel::kDebugger);
  }
  testing_collector::TempDir dir;
  std::string user, outside;
};

TEST_F(UserFolderLinks, EachPlantedLinkIsRefusedAndPlainPathsPass) {
  fs::create_directories(user + "/plain");
  fs::create_directory_symlink(outside, user + "/dirlink");
  fs::create_symlink(outside + "/precious.bin", user + "/plain/filelink.log");
  fs::create_hard_link(outside + "/precious.bin", user + "/plain/hard.log");
  fs::create_directories(user + "/inner");
  fs::create_directory_symlink(user + "/inner", user + "/innerlink");
  EXPECT_EQ(Check(user + "/plain/new.log"), Refusal::kNone);
  EXPECT_EQ(Check(user + "/missing/deeper/new.log"), Refusal::kNone);
  EXPECT_EQ(Check(user + "/dirlink/new.log"), Refusal::kLinkOutside);
  EXPECT_EQ(Check(user + "/plain/filelink.log"), Refusal::kLinkOutside);
  EXPECT_EQ(Check(user + "/plain/hard.log"), Refusal::kManyNames);
  // A link that stays inside the user's folder is harmless.
  EXPECT_EQ(Check(user + "/innerlink/new.log"), Refusal::kNone);
  // Paths outside every user folder are not this rule's business.
  EXPECT_EQ(Check(outside + "/precious.bin"), Refusal::kNone);
}

TEST_F(UserFolderLinks, RelocatedUserFolderKeepsWorking) {
  // The roaming folder itself is a link to another disk of the user's.
  std::string elsewhere = dir.path() + "/otherdisk/Roaming";
  fs::create_directories(elsewhere);
  std::string relocated = dir.path() + "/home/Relocated";
  fs::create_directory_symlink(elsewhere, relocated);
  zh::userfile::SetUserFoldersForTest({zh::Utf8ToWide(relocated)});
  EXPECT_TRUE(
      zh::userfile::CreateFolders(zh::Utf8ToWide(relocated + "/Ruzavor/Logs"), Channel::kDebugger));
  EXPECT_TRUE(fs::is_directory(elsewhere + "/Ruzavor/Logs"));
  EXPECT_EQ(Check(relocated + "/Ruzavor/Logs/a.log"), Refusal::kNone);
  fs::create_directory_symlink(outside, elsewhere + "/Ruzavor/out");
  EXPECT_EQ(Check(relocated + "/Ruzavor/out/a.log"), Refusal::kLinkOutside);
}

TEST_F(UserFolderLinks, FoldersAreNotCreatedThroughALink) {
  fs::create_directories(user + "/Ruzavor");
  fs::create_directory_symlink(outside, user + "/Ruzavor/Global");
  EXPECT_FALSE(zh::userfile::CreateFolders(zh::Utf8ToWide(user + "/Ruzavor/Global/Logs"),
                                           Channel::kDebugger));
  EXPECT_FALSE(fs::exists(outside + "/Logs"));
}

TEST_F(UserFolderLinks, StoreRefusesLinkedDatabaseAndJournal) {
  std::string data = user + "/Upgrade";
  fs::create_directories(data);
  auto config = report_testing::Config(data);
  std::string db = data + "/" + dovaze::DatabaseFileName(config.app_key);
  struct Row {
    const char* name;
    std::function<void()> plant;
    bool init;
  } rows[] = {
      {"plain folder", [] {}, true},
      // A journal planted as a link is neither opened nor deleted through it:
      // the store is refused.
      {"journal linked out",
       [&] { fs::create_symlink(outside + "/precious.bin", db + "-journal"); }, false},
      {"hard-linked database", [&] { fs::create_hard_link(outside + "/precious.bin", db); }, false},
      {"database linked out", [&] { fs::create_symlink(outside + "/precious.bin", db); }, false},
      // A link that stays inside is no escape, but the store still opens only
      // its own file, never another one of the user's under its name.
      {"database linked inside",
       [&] {
         std::ofstream(data + "/other.db") << "";
         fs::create_symlink(data + "/other.db", db);
       },
       false},
      {"folder linked out",
       [&] {
         fs::remove_all(data);
         fs::create_directory_symlink(outside, data);
       },
       false},
  };
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    if (fs::is_symlink(data)) fs::remove(data);  // planted by the row before
    fs::remove_all(data);
    fs::create_directories(data);
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside + "/precious.bin") << "precious";
    r.plant();
    {
      // The client log's writer thread appends to its file in the stored
      // folder at its own pace: kept out of the folder each row empties.
      dovaze::DovazeConfig logged = config;
      logged.data_dir = dir.path();
      dovaze::StoredConfig() = logged;
      dovaze::RequestStorage store;
      EXPECT_EQ(store.Init(data, config), r.init);
      int64_t id = 0;
      if (r.init) {
        EXPECT_TRUE(
            store.RecordRequest(dovaze::DovazeRequest::Create("e", "f", {{"k", "v"}}), false, id));
      }
    }
    EXPECT_EQ(Slurp(outside + "/precious.bin"), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
        << "nothing may be created outside";
  }
}

TEST_F(UserFolderLinks, ProfileLinkedOutIsNeitherReadNorWritten) {
  std::string folder = user + "/Ruzavor/dovaze";
  fs::create_directories(folder);
  fs::create_hard_link(outside + "/precious.bin", folder + "/GlobalMgr.db");
  ZUZedOZ::Components c{"1a2b3c4d5e6f", std::string("disk"), std::string("cpu")};
  uint8_t id[16] = {}, again[16] = {};
  ZUZedOZ::ComputeIdWithProfile(c, folder + "/GlobalMgr.db", id);
  ZUZedOZ::ComputeIdWithProfile(c, "", again);
  EXPECT_EQ(std::memcmp(id, again, 16), 0) << "the id comes from the hardware alone";
  EXPECT_EQ(Slurp(outside + "/precious.bin"), "precious");
}

}  // namespace
