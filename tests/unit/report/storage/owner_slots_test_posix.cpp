// The lock file losing its name while it is open: its locks then keep no
// other process off, so an owner must notice and open the file anew.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "collector_fixture.h"
#include "report/base/path_join.h"
#include "report/records/stored_config.h"
#include "report/storage/owner_slots.h"
#include "report/storage/request_storage.h"
#include "report_client_testing.h"

namespace {

using dovaze::OwnerSlots;
using testing_collector::TempDir;

TEST(OwnerSlots, FileDeletedOrReplacedUnderItsNameIsMoved) {
  TempDir dir;
  const std::string path = dir.File("owners");
  for (bool replaced : {false, true}) {
    OwnerSlots first(path);
    ASSERT_EQ(first.Claim(), 0);
    EXPECT_FALSE(first.Moved());
    if (replaced) {
      std::ofstream(path + ".new") << "";
      ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    } else {
      ASSERT_EQ(std::remove(path.c_str()), 0);
    }
    EXPECT_TRUE(first.Moved()) << replaced;
    // What the moved file's lock is worth: the file under the name knows none.
    OwnerSlots next(path);
    EXPECT_EQ(next.Claim(), 0) << replaced;
    EXPECT_FALSE(next.Moved());
  }
}

// The lock file deleted between two runs of one process: the next run holds
// its slot in the file now under the name, so another installer starting then
// takes another slot and leaves the rows this run is sending alone.
TEST(OwnerSlots, RunAfterTheLockFileWasDeletedHoldsItsSlotInTheNewFile) {
  TempDir dir;
  dovaze::StoredConfig() = report_testing::Config(dir.path());
  const dovaze::DovazeConfig& config = dovaze::StoredConfig();
  dovaze::RequestStorage first;
  ASSERT_TRUE(first.Init(dir.path(), config));
  first.ReleaseOwnership();  // the end of its first run
  const std::string owners = dovaze::JoinPath(dir.path(), dovaze::OwnersFileName(config.app_key));
  ASSERT_EQ(std::remove(owners.c_str()), 0);
  ASSERT_TRUE(first.Resume());
  auto sending = dovaze::DovazeRequest::Create("sending", "frame", {{"k", "v"}});
  int64_t id = 0;
  ASSERT_TRUE(first.RecordRequest(sending, true, id));
  dovaze::RequestStorage second;
  ASSERT_TRUE(second.Init(dir.path(), config));
  EXPECT_NE(second.HeldMark(), first.HeldMark());
  EXPECT_EQ(report_testing::Scalar(
                dir.path(), "SELECT running FROM dovaze_events WHERE id=" + std::to_string(id)),
            first.HeldMark());
  EXPECT_TRUE(second.LoadPendingRequests(10).empty());
}

}  // namespace
