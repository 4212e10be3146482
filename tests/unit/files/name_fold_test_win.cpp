// Our rule against the system's own file-name comparison.
#include <windows.h>
#include <gtest/gtest.h>

#include "files/name_fold.h"
#include "name_fold_cases.h"

namespace {

TEST(NameFoldWin, AgreesWithTheSystemOrdinalComparison) {
  for (const zh::test::FoldCase& c : zh::test::kFoldCases) {
    const bool system = CompareStringOrdinal(c.a, -1, c.b, -1, TRUE) == CSTR_EQUAL;
    EXPECT_EQ(zh::SameNameIgnoringCase(c.a, c.b), system) << c.note;
  }
}

}  // namespace
