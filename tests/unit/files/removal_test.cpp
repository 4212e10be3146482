#include "files/removal.h"

#include <gtest/gtest.h>

namespace {

using zh::MemberAction;

TEST(Removal, MemberClassification) {
  const std::vector<std::wstring> keep = {L"keep"};
  const struct {
    const wchar_t* name;
    uint32_t attributes;
    MemberAction action;
  } cases[] = {
      {L".", 0x10, MemberAction::kIgnore},
      {L"..", 0x10, MemberAction::kIgnore},
      {L"keep", 0x20, MemberAction::kExcluded},
      {L"keep", 0x10, MemberAction::kExcluded},
      {L"Keep", 0x20, MemberAction::kDeleteFile},  // exact letter case only
      {L"keep.txt", 0x20, MemberAction::kDeleteFile},
      {L"kee", 0x10, MemberAction::kDescend},
      {L"data", 0x10, MemberAction::kDescend},
      {L"data", 0x11, MemberAction::kDescend},       // read-only directory
      {L"link", 0x410, MemberAction::kKeepLink},     // junction or directory link
      {L"flink", 0x420, MemberAction::kDeleteFile},  // a file link is removed itself
      {L"...", 0x20, MemberAction::kDeleteFile},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::ClassifyMember(c.name, c.attributes, keep), c.action) << c.name;
  EXPECT_EQ(zh::ClassifyMember(L"keep", 0x20, {}), MemberAction::kDeleteFile);
}

TEST(Removal, FailureClassification) {
  for (uint32_t e : {32u, 33u}) EXPECT_TRUE(zh::FileDeleteNeedsRestart(e)) << e;
  for (uint32_t e : {2u, 5u, 145u, 0u}) EXPECT_FALSE(zh::FileDeleteNeedsRestart(e)) << e;
  const struct {
    uint32_t error;
    zh::DirectoryFailure outcome;
  } cases[] = {
      {32, zh::DirectoryFailure::kRestart}, {145, zh::DirectoryFailure::kRestart},
      {2, zh::DirectoryFailure::kGone},     {3, zh::DirectoryFailure::kGone},
      {5, zh::DirectoryFailure::kFailed},   {33, zh::DirectoryFailure::kFailed},
      {267, zh::DirectoryFailure::kFailed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::ClassifyDirectoryFailure(c.error), c.outcome) << c.error;
}

TEST(Removal, PathLength) {
  EXPECT_FALSE(zh::RemovalPathLongEnough(L""));
  EXPECT_FALSE(zh::RemovalPathLongEnough(L"C"));
  EXPECT_FALSE(zh::RemovalPathLongEnough(L"C:"));
  EXPECT_TRUE(zh::RemovalPathLongEnough(L"C:\\"));
}

}  // namespace
