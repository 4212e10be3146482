/*
 * Checks the window size arithmetic on plain rectangles, with no real window. ShrunkSize divides a
 * rectangle's extents and may give no size, so the tests assert on the result before reading it;
 * SuitableSize returns a size directly.
 */
#include "shell/window_size.h"

#include <gtest/gtest.h>

namespace zh {
namespace {

struct ShrinkCase {
  WindowRect rect;
  int32_t widthDivisor, heightDivisor;
  int32_t width, height;
};

TEST(WindowSize, ShrinksByWholeFactorsTruncatingTowardZero) {
  // Extents come first, then the division: 311 - 10 = 301 wide, and 301 / 2 = 150.
  const ShrinkCase cases[] = {
      {{10, 20, 311, 220}, 1, 1, 301, 200},    // unchanged size
      {{10, 20, 311, 220}, 2, 1, 150, 200},    // odd width halves down
      {{10, 20, 311, 221}, 1, 2, 301, 100},    // height only
      {{0, 0, 300, 200}, 3, 4, 100, 50},       //
      {{0, 0, 301, 201}, -2, -2, -150, -100},  // negative divisors truncate toward zero
      {{-50, -40, 51, 61}, 2, 2, 50, 50},      // negative screen coordinates
  };
  for (const auto& c : cases) {
    auto size = ShrunkSize(c.rect, c.widthDivisor, c.heightDivisor);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width) << c.rect.right << "/" << c.widthDivisor;
    EXPECT_EQ(size->height, c.height) << c.rect.bottom << "/" << c.heightDivisor;
  }
}

TEST(WindowSize, ZeroDivisorGivesNoSize) {
  const WindowRect rect{0, 0, 300, 200};
  EXPECT_FALSE(ShrunkSize(rect, 0, 1));
  EXPECT_FALSE(ShrunkSize(rect, 1, 0));
  EXPECT_FALSE(ShrunkSize(rect, 0, 0));
}

TEST(WindowSize, MostNegativeExtentOverMinusOneDoesNotTrap) {
  // The width, 0 - INT32_MIN, doesn't fit 32 bits, and INT32_MIN / -1 would overflow again, which
  // traps on x86. Just the height is checked; the point is to return at all.
  auto size = ShrunkSize({INT32_MIN, 0, 0, 10}, -1, 1);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->height, 10);
}

TEST(WindowSize, SuitableSizeMeetsTheReferenceRightEdge) {
  struct Case {
    WindowRect resized, reference;
    int32_t width, height;
  };
  // Width runs from the resized left edge to the reference's right edge, 400 - 100 = 300 in the
  // first row; height stays the resized one's own, 70 - 50 = 20.
  const Case cases[] = {
      {{100, 50, 180, 70}, {20, 10, 400, 300}, 300, 20},  // widened
      {{100, 50, 380, 70}, {20, 10, 200, 300}, 100, 20},  // narrowed
      {{100, 50, 180, 70}, {0, 0, 40, 10}, -60, 20},      // reference left of it: negative
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0},                 // unreadable rectangles
  };
  for (const auto& c : cases) {
    auto size = SuitableSize(c.resized, c.reference);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
  }
}

}  // namespace
}  // namespace zh
