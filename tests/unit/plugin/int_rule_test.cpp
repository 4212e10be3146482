/*
 * Checks ParseInteger against a table of texts and the 32-bit values they must give.
 */
#include "plugin/int_rule.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const wchar_t* text;
  int32_t value;
};

TEST(IntegerRule, TableOfTexts) {
  // "0778" reads octal 077, which is 63, and stops at the 8; "4294967297" is 2^32 + 1 and wraps to
  // 1.
  const Case cases[] = {
      {L"0x1F", 31},
      {L"0X1f", 31},
      {L"017", 15},
      {L"08", 8},
      {L"-12", -12},
      {L"-0x10", 0},
      {L"12abc", 12},
      {L"abc", 0},
      {L"", 0},
      {L"0", 0},
      {L"0x", 0},
      {L"+5", 0},
      {L" 5", 0},
      {L"0778", 63},
      {L"0xfffffffF", -1},
      {L"-", 0},
      {L"--1", 0},
      {L"4294967297", 1},
      {L"-2147483648", INT32_MIN},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::ParseInteger(std::wstring_view(c.text)), c.value) << c.text;
}

}  // namespace
