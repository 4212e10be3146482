#include "files/multi_string.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>

namespace {

using namespace std::string_literals;

// Writes "|" for each terminator so failures are readable.
std::string Show(const std::optional<std::wstring>& v) {
  if (!v) return "<untouched>";
  std::string out;
  for (wchar_t c : *v) out += c == L'\0' ? '|' : char(c);
  return out;
}

TEST(MultiString, ParsesPairsAndPassesOverTerminators) {
  const std::wstring data = L"\\??\\C:\\a\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0\0"s;
  auto pairs = zh::ParseRenamePairs(data);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].source, L"\\??\\C:\\a");
  EXPECT_EQ(pairs[0].destination, L"");
  EXPECT_EQ(pairs[1].source, L"\\??\\C:\\b");
  EXPECT_EQ(pairs[1].destination, L"!\\??\\C:\\c");
  EXPECT_EQ(zh::FormatRenamePairs(pairs), L"\\??\\C:\\a\0\0\\??\\C:\\b\0!\\??\\C:\\c\0\0"s);
  EXPECT_EQ(zh::FormatRenamePairs({}), L"\0"s);
}

TEST(MultiString, Pruning) {
  const struct {
    std::wstring data, fragment;
    const char* expected;
  } cases[] = {
      // A deletion pair whose source mentions the fragment goes whole.
      {L"C:\\app\\x\0\0C:\\other\\y\0\0\0"s, L"app", "C:\\other\\y|||"},
      {L"C:\\other\\y\0\0C:\\app\\x\0\0\0"s, L"app", "C:\\other\\y|||"},
      // Case-sensitive: nothing matches, nothing is written.
      {L"C:\\App\\x\0\0\0"s, L"app", "<untouched>"},
      // Every pair dropped: an empty multi-string, not a deleted value.
      {L"C:\\app\\x\0\0C:\\app\\y\0\0\0"s, L"app", "|"},
      // A rename pair: either string mentioning the fragment drops the pair.
      {L"C:\\app\\old\0!C:\\app\\new\0C:\\k\0\0\0"s, L"app", "C:\\k|||"},
      {L"C:\\app\\old\0!C:\\keep\\new\0C:\\k\0\0\0"s, L"app", "C:\\k|||"},
      {L"C:\\keep\\old\0!C:\\app\\new\0C:\\k\0\0\0"s, L"app", "C:\\k|||"},
      {L"C:\\keep\\old\0!C:\\keep\\new\0C:\\app\0\0\0"s, L"app", "C:\\keep\\old|!C:\\keep\\new||"},
      // The order of the kept pairs stays.
      {L"C:\\1\0\0C:\\app\0\0C:\\2\0!C:\\3\0C:\\4\0\0\0"s, L"app", "C:\\1||C:\\2|!C:\\3|C:\\4|||"},
      // An empty fragment would match every string: it matches none.
      {L"C:\\app\\x\0\0\0"s, L"", "<untouched>"},
      // Data without its closing terminators still parses into pairs.
      {L"C:\\app\\x\0\0C:\\z"s, L"app", "C:\\z|||"},
      {L""s, L"app", "<untouched>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Show(zh::PruneRenamePairs(c.data, c.fragment)), c.expected) << Show(c.data);
}

// Fragments too short to name a path would withdraw every program's
// restart operations.
TEST(MultiString, MeaningfulFragment) {
  for (const wchar_t* f : {L"", L"\\", L"C", L":", L"C:", L"C:\\", L"\\??\\", L"\\??\\C:\\", L"/",
                           L"ab", L"\\ab\\", L"...", L"\\..\\", L"  ", L"? ?", L"a:b:c"})
    EXPECT_FALSE(zh::MeaningfulFragment(f)) << std::string(f, f + wcslen(f));
  for (const wchar_t* f : {L"app", L"Zarazi\\App", L"\\??\\C:\\Zarazi", L"C:\\abc", L"x.dll",
                           L"a b", L"\u0438\u043c\u044f"})
    EXPECT_TRUE(zh::MeaningfulFragment(f)) << std::string(f, f + wcslen(f));
}

}  // namespace
