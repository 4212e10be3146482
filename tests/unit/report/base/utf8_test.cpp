/*
 * Checks which byte sequences count as UTF-8 and how other text is brought to it. IsValidUtf8 and
 * Utf8String::From must agree on every row, while NormalizeUtf8 converts text that fails instead
 * of refusing it.
 */
#include "report/base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Several rows sit on the limits of the second byte: after E0 it starts at A0, after ED it ends at
// 9F, after F0 it starts at 90 and after F4 it ends at 8F.
TEST(Utf8, Validity) {
  struct Case {
    std::string text;
    bool valid;
    size_t points;
  } cases[] = {
      {"", true, 0},
      {"abc", true, 3},
      {"\xC3\xA9", true, 1},
      {"\xC0\x80", true, 1},  // lead bytes C0 and C1 are accepted
      {"\xC1\xBF", true, 1},
      {"\xE0\xA0\x80", true, 1},
      {"\xE0\x9F\x80", false, 0},
      {"\xED\x9F\xBF", true, 1},
      {"\xED\xA0\x80", false, 0},  // surrogates
      {"\xF0\x90\x80\x80", true, 1},
      {"\xF0\x8F\x80\x80", false, 0},
      {"\xF4\x8F\xBF\xBF", true, 1},
      {"\xF4\x90\x80\x80", false, 0},
      {"\xF5\x80\x80\x80", false, 0},
      {"\x80", false, 0},
      {"\xE2\x82", false, 0},  // cut short
      {"\xC3\x28", false, 0},
      {"a\xE2\x82\xAC\xF0\x9F\x98\x80z", true, 4},
  };
  for (const auto& c : cases) {
    size_t points = 0;
    EXPECT_EQ(dovaze::IsValidUtf8(c.text, &points), c.valid) << c.text;
    std::string error;
    auto made = dovaze::Utf8String::From(c.text, &error);
    EXPECT_EQ(made.has_value(), c.valid);
    // The count is compared for valid text only; the 0 in the other rows is not checked.
    if (c.valid) {
      EXPECT_EQ(points, c.points) << c.text;
      EXPECT_EQ(made->code_points(), c.points);
    } else {
      EXPECT_EQ(error, "Invalid UTF-8 string\n");
    }
  }
}

TEST(Utf8, NormalizeKeepsUtf8AndConvertsAnsi) {
  EXPECT_EQ(dovaze::NormalizeUtf8(""), "");
  EXPECT_EQ(dovaze::NormalizeUtf8("K\xC3\xB6ln"), "K\xC3\xB6ln");
  // "Köln café" in the Western ANSI code page.
  EXPECT_EQ(dovaze::NormalizeUtf8("K\xF6ln caf\xE9"), "K\xC3\xB6ln caf\xC3\xA9");
}

}  // namespace
