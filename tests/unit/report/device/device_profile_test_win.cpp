#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "collector_fixture.h"
#include "report/device/device_digest.h"
#include "report/device/device_profile.h"

namespace {

// A profile file of several gigabytes (here sparse) must not be read whole: in
// a 32-bit installer that ends in an allocation failure on every later run.
TEST(DeviceProfileWin, HugeProfileFileIsReplaced) {
  testing_collector::TempDir dir;
  std::string path = dir.File("GlobalMgr.db");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A sparse 3 GiB file: more than a read of the whole file can hold in a
  // 32-bit process. A disk too full to extend it leaves nothing to show here.
  std::error_code ec;
  std::filesystem::resize_file(path, uintmax_t(3) << 30, ec);
  if (ec) GTEST_SKIP() << "cannot make a 3 GiB file here: " << ec.message();
  const ZUZedOZ::Components c{"001122334455", "SER123MODEL-XREV1", "Brand CPU @ 3GHz"};
  uint8_t id[16];
  ZUZedOZ::ComputeIdWithProfile(c, path, id);
  auto want = ZUZedOZ::Md5(ZUZedOZ::IdText(c, false));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), id));
  EXPECT_EQ(
      std::filesystem::file_size(path),
      ZUZedOZ::FormatProfile(ZUZedOZ::Md5Hex(ZUZedOZ::IdText(c, false)), ZUZedOZ::DigestsOf(c))
          .size());
}

}  // namespace
