// The call frame's stack routines, driven over a self-built stack.
#include <windows.h>
#include <gtest/gtest.h>

#include "nsis_driver_win.h"
#include "plugin/nsis_frame_win.h"

namespace {

// The stack routines themselves, linked into this program.
class FrameRoutines : public ::testing::Test {
 protected:
  // The routines work through the address of top_, so a test can plant entries there or inspect
  // what was pushed.
  void SetUp() override { zh::nsis::Enter(1024, nullptr, &top_, nullptr, false); }
  void TearDown() override {
    // A null buffer discards the entry; the result is 0 for each entry popped and 1 once the stack
    // is empty.
    while (zh::nsis::PopStringLimit(nullptr, 1) == 0) {
    }
  }
  zh::nsis::StackEntry* top_ = nullptr;
};

TEST_F(FrameRoutines, LongEntryIsCutTo1024) {
  // 2001 characters leave room for the terminator, and GPTR zeroes the block, so text ends
  // properly and the next link is null.
  zh::nsis::StackEntry* e = static_cast<zh::nsis::StackEntry*>(
      GlobalAlloc(GPTR, sizeof(zh::nsis::StackEntry) + 2001 * sizeof(wchar_t)));
  for (int i = 0; i < 2000; ++i) e->text[i] = wchar_t(L'a' + i % 26);
  top_ = e;
  std::wstring arg = zh::nsis::PopArg();
  EXPECT_EQ(arg.size(), 1024u);
  // 1023 % 26 is 9, so the last character kept is 'j'.
  EXPECT_EQ(arg[1023], wchar_t(L'a' + 1023 % 26));
  EXPECT_EQ(top_, nullptr);
}

TEST_F(FrameRoutines, EmptyStackAndIntegers) {
  EXPECT_EQ(zh::nsis::PopInt(), 0);
  EXPECT_EQ(zh::nsis::PopArg(), L"");
  EXPECT_TRUE(zh::nsis::StackEmpty());
  zh::nsis::PushInt(-1);
  ASSERT_NE(top_, nullptr);
  EXPECT_STREQ(top_->text, L"-1");
  zh::nsis::PushString(L"0x1F");
  EXPECT_EQ(zh::nsis::PopInt(), 31);
  EXPECT_EQ(zh::nsis::PopInt(), -1);
  EXPECT_EQ(top_, nullptr);
}

TEST_F(FrameRoutines, PopWithLimitAndPushBoundedByStringSize) {
  zh::nsis::PushString(L"abcdef");
  wchar_t buf[16] = {};
  // The limit counts the terminator: 4 leaves "abc". The rest of the entry is dropped, not left
  // for the next pop.
  EXPECT_EQ(zh::nsis::PopStringLimit(buf, 4), 0);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(zh::nsis::PopStringLimit(buf, 4), 1);
  zh::nsis::Enter(5, nullptr, &top_, nullptr, false);
  zh::nsis::PushString(L"abcdefgh");
  EXPECT_STREQ(top_->text, L"abcd");
}

TEST(FrameWithoutHost, PushBeforeAnyFrameDoesNothing) {
  // The null stack address also replaces that of an earlier fixture's top_, which no longer
  // exists.
  zh::nsis::Enter(1024, nullptr, nullptr, nullptr, false);
  zh::nsis::PushString(L"x");
  zh::nsis::PushInt(3);
  EXPECT_TRUE(zh::nsis::StackEmpty());
  EXPECT_EQ(zh::nsis::PopInt(), 0);
}

}  // namespace
