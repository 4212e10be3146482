/*
 * Exercises the decision that turns three facts about a library into one CompanionUse, and the
 * explanation that goes with each outcome. The facts are set by hand in every row, so no library,
 * folder or signature is needed. A second test ties the two functions together: outcomes that load
 * have no reason, outcomes that skip have one.
 */
#include <gtest/gtest.h>

#include <string>

#include "reporting/companion.h"

namespace zh {
namespace {

using Use = CompanionUse;
// Rights that could not be read. This must not count as unchangeable: unsigned it is skipped, and
// signed it loads with system dependencies only.
constexpr std::optional<bool> kUnknown = std::nullopt;

TEST(CompanionUse, LoadedOnlyWhenTheUserCannotHaveChangedItOrItIsSigned) {
  struct Case {
    bool safeSearch;
    std::optional<bool> changeable;
    bool isSigned;
    Use use;
  } const cases[] = {
      {true, false, false, Use::kLoadBesideAndSystem},
      {true, false, true, Use::kLoadBesideAndSystem},
      // Signed, but the user can fill its folder: its dependencies are not
      // looked for there.
      {true, true, true, Use::kLoadSystemOnly},
      {true, kUnknown, true, Use::kLoadSystemOnly},
      {true, true, false, Use::kSkipChangeable},
      {true, kUnknown, false, Use::kSkipUnknownRights},
      // Without a search kept to safe folders nothing is loaded at all.
      {false, false, false, Use::kSkipNoSafeSearch},
      {false, false, true, Use::kSkipNoSafeSearch},
      {false, true, true, Use::kSkipNoSafeSearch},
      {false, kUnknown, false, Use::kSkipNoSafeSearch},
  };
  for (const auto& c : cases) {
    CompanionFacts facts;
    facts.safeSearch = c.safeSearch;
    facts.changeableByUser = c.changeable;
    facts.signedByPublisher = c.isSigned;
    EXPECT_EQ(DecideCompanionUse(facts), c.use)
        << c.safeSearch << " " << c.changeable.value_or(2) << " " << c.isSigned;
  }
}

TEST(CompanionUse, EverySkipIsExplainedAndNoLoadIs) {
  EXPECT_EQ(CompanionSkipReason(Use::kLoadBesideAndSystem), nullptr);
  EXPECT_EQ(CompanionSkipReason(Use::kLoadSystemOnly), nullptr);
  for (Use skip : {Use::kSkipNoSafeSearch, Use::kSkipChangeable, Use::kSkipUnknownRights}) {
    const char* reason = CompanionSkipReason(skip);
    // Must stop the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(reason, nullptr);
    EXPECT_GT(std::string(reason).size(), 20u);
  }
}

}  // namespace
}  // namespace zh
