/*
 * Runs the shared name pairs through the portable comparison, then checks that upcasing keeps each
 * name's length, so a sharp s cannot turn into two letters.
 */
#include "files/name_fold.h"

#include <gtest/gtest.h>

#include "name_fold_cases.h"

namespace {

TEST(NameFold, OrdinalIgnoringCaseForAllScripts) {
  for (const zh::test::FoldCase& c : zh::test::kFoldCases)
    EXPECT_EQ(zh::SameNameIgnoringCase(c.a, c.b), c.same) << c.note;
}

TEST(NameFold, UpcaseKeepsTheLength) {
  for (const zh::test::FoldCase& c : zh::test::kFoldCases) {
    EXPECT_EQ(zh::UpcaseName(c.a).size(), std::wstring_view(c.a).size()) << c.note;
    EXPECT_EQ(zh::UpcaseName(c.b).size(), std::wstring_view(c.b).size()) << c.note;
  }
}

}  // namespace
