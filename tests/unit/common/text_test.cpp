/*
 * Checks conversion between UTF-16 and UTF-8 both ways, with malformed input replaced by U+FFFD.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace {

using namespace zh;

TEST(TextConversion, Utf16AndUtf8) {
  EXPECT_EQ(WideToUtf8(L"abc"), "abc");
  // U+1F600 is the pair D83D DE00 in UTF-16 and four bytes in UTF-8.
  std::wstring wide = {wchar_t(0x00e9), wchar_t(0x4e2d), wchar_t(0xD83D), wchar_t(0xDE00)};
  std::string utf8 = "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
  EXPECT_EQ(WideToUtf8(wide), utf8);
  EXPECT_EQ(Utf8ToWide(utf8), wide);
  EXPECT_EQ(WideToUtf8(std::wstring(1, wchar_t(0xD800))), "\xef\xbf\xbd");  // lone surrogate
  EXPECT_EQ(Utf8ToWide("\xff"), std::wstring(1, wchar_t(0xFFFD)));
  EXPECT_EQ(Utf8ToWide("\xe4\xb8"), std::wstring(1, wchar_t(0xFFFD)));  // cut short
}

}  // namespace
