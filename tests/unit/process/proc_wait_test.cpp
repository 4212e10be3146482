#include "process/proc_wait.h"

#include <gtest/gtest.h>

namespace zh::proc {
namespace {

TEST(ProcWait, HandlesWaitResultMapsEveryOutcome) {
  struct Case {
    uint32_t raw;
    int pushed;
  } cases[] = {
      {0x0, 1},         // mutex signalled
      {0x80, 1},        // mutex abandoned
      {0x1, 2},         // event signalled
      {0x81, 4},        // "abandoned event" cannot happen: treated as a failure
      {0x102, 3},       // time-out
      {0xFFFFFFFF, 4},  // wait failed
      {0x2, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(HandlesWaitResult(c.raw), c.pushed) << c.raw;
}

TEST(ProcWait, TimeoutSecondsBecomeMilliseconds) {
  EXPECT_EQ(TimeoutMs(-1), kInfinite);
  EXPECT_EQ(TimeoutMs(0), 0u);
  EXPECT_EQ(TimeoutMs(5), 5000u);
  // Other negative counts are used as the unsigned product, as the system
  // reads them.
  EXPECT_EQ(TimeoutMs(-2), static_cast<uint32_t>(-2000));
  EXPECT_EQ(TimeoutMs(4294968), 704u);
}

TEST(ProcWait, InstanceWaitEndsOnReleaseOrAbandon) {
  EXPECT_TRUE(InstanceWaitEnded(0x0));
  EXPECT_TRUE(InstanceWaitEnded(0x80));
  EXPECT_FALSE(InstanceWaitEnded(0x102));
  EXPECT_FALSE(InstanceWaitEnded(0xFFFFFFFF));
}

}  // namespace
}  // namespace zh::proc
