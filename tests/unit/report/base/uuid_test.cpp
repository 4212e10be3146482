/*
 * Checks the text form of a GUID and that two made in a row differ.
 */
#include "report/base/uuid.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Uuid, FormatAndFreshness) {
  // The first two of the eight tail bytes form the fourth group, the other six the last.
  dovaze::Guid g{0x0123ABCD, 0x4567, 0x89EF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
  EXPECT_EQ(dovaze::FormatGuid(g), "0123ABCD-4567-89EF-0123-456789ABCDEF");
  std::string a = dovaze::MakeUuidText(), b = dovaze::MakeUuidText();
  EXPECT_EQ(a.size(), 36u);
  EXPECT_NE(a, b);
  for (char c : a) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
}

}  // namespace
