/*
 * Covers the two halves of a digest check: Md5CheckResult chooses a code from existence,
 * readability and an exact text comparison, and Md5CheckPushes turns that code into the strings to
 * push.
 */
#include "files/md5_check.h"

#include <gtest/gtest.h>

namespace {

using zh::Md5CheckResult;

TEST(Md5Check, ResultCodes) {
  const std::wstring abc = L"900150983CD24FB0D6963F7D28E17F72";
  // The computed flag counts apart from the texts: where both are empty and equal, false still
  // gives a mismatch.
  const struct {
    bool exists, computed;
    std::wstring computedText, expected;
    zh::Md5CheckCode code;
  } cases[] = {
      {true, true, abc, abc, zh::kMd5Match},
      {true, true, abc, L"900150983cd24fb0d6963f7d28e17f72", zh::kMd5Mismatch},  // exact text
      {true, true, abc, L"D41D8CD98F00B204E9800998ECF8427E", zh::kMd5Mismatch},
      {true, true, abc, L"", zh::kMd5Mismatch},
      {true, false, L"", L"", zh::kMd5Mismatch},  // unreadable, even with an empty expectation
      {true, false, L"", abc, zh::kMd5Mismatch},
      {false, false, L"", abc, zh::kMd5Missing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Md5CheckResult(c.exists, c.computed, c.computedText, c.expected), c.code)
        << c.exists << c.computed;
}

TEST(Md5Check, PushOrder) {
  EXPECT_EQ(zh::Md5CheckPushes(zh::kMd5Match, L"AB", L"AB", L"C:\\f"),
            std::vector<std::wstring>{L"0"});
  // The last pushed is the new top: the script pops the code first.
  EXPECT_EQ(zh::Md5CheckPushes(zh::kMd5Mismatch, L"AB", L"ab", L"C:\\f"),
            (std::vector<std::wstring>{L"AB", L"ab", L"C:\\f", L"1"}));
  // An empty digest is pushed too, so either failure leaves four values, against one for a match.
  EXPECT_EQ(zh::Md5CheckPushes(zh::kMd5Missing, L"", L"ab", L"C:\\g"),
            (std::vector<std::wstring>{L"", L"ab", L"C:\\g", L"2"}));
}

}  // namespace
