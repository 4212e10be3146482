#include "report/storage/owner_slots.h"

#include <gtest/gtest.h>

#include "collector_fixture.h"

namespace {

using dovaze::OwnerSlots;
using testing_collector::TempDir;

// Two transports of one process (two stores of one folder) are two owners:
// holding the same slot, each would take the other's running rows for its
// own. Locks that only keep processes apart would let them.
TEST(OwnerSlots, TwoOwnersOfOneFileInOneProcessHoldDifferentSlots) {
  TempDir dir;
  const std::string path = dir.File("owners");
  OwnerSlots first(path);
  OwnerSlots second(path);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(first.Claim(), 0);
  EXPECT_EQ(first.Claim(), 0);  // claimed already: the same slot
  EXPECT_EQ(second.Claim(), 1);
  EXPECT_TRUE(second.HeldByOther(0));
  EXPECT_TRUE(first.HeldByOther(1));
  EXPECT_FALSE(first.HeldByOther(0));  // one's own
  EXPECT_FALSE(first.HeldByOther(-1));
  EXPECT_FALSE(first.HeldByOther(dovaze::kOwnerSlots));
  // Closing some other owner's file takes no lock with it.
  { OwnerSlots passing(path); }
  OwnerSlots third(path);
  EXPECT_EQ(third.Claim(), 2);
  EXPECT_TRUE(third.HeldByOther(0));
}

// Looking at a free slot leaves it free, and a slot given back can be taken.
TEST(OwnerSlots, LookingAndReleasingLeaveSlotsFree) {
  TempDir dir;
  const std::string path = dir.File("owners");
  OwnerSlots first(path);
  OwnerSlots second(path);
  ASSERT_EQ(first.Claim(), 0);
  for (int slot = 1; slot < dovaze::kOwnerSlots; ++slot) EXPECT_FALSE(first.HeldByOther(slot));
  EXPECT_EQ(second.Claim(), 1);
  first.Release();
  EXPECT_FALSE(second.HeldByOther(0));
  OwnerSlots third(path);
  EXPECT_EQ(third.Claim(), 0);
  second.Release();
  EXPECT_EQ(first.Claim(), 1);
}

}  // namespace
