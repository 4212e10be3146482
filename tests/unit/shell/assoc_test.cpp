/*
 * Checks that the class key path is a fixed prefix plus the unchanged extension, and that the type
 * text's byte count includes its terminator.
 */
#include "shell/assoc.h"

#include <gtest/gtest.h>

namespace zh::assoc {
namespace {

TEST(Assoc, ExtensionIsUsedExactlyAsGiven) {
  EXPECT_EQ(ClassKeyPath(L".zrz"), L"SOFTWARE\\Classes\\.zrz");
  EXPECT_EQ(ClassKeyPath(L"ZRZ"), L"SOFTWARE\\Classes\\ZRZ");
  EXPECT_EQ(ClassKeyPath(L" .Zrz "), L"SOFTWARE\\Classes\\ .Zrz ");
}

TEST(Assoc, DefaultValueIsFiftyTwoBytesWithItsNul) {
  EXPECT_EQ(kTypeTextBytes, 52u);
  EXPECT_EQ(kTypeText[std::size(kTypeText) - 1], L'\0');
}

}  // namespace
}  // namespace zh::assoc
