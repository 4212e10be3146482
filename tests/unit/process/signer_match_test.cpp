/*
 * Checks that a signer's name is accepted only when it equals the publisher's character for
 * character and is not empty.
 */
#include "process/signer_match.h"

#include <gtest/gtest.h>

namespace zh {
namespace {

TEST(SignerMatch, OnlyTheExactPublisherIsAccepted) {
  const std::wstring publisher = L"Ruzavor Development Publisher";
  EXPECT_TRUE(PublisherAccepted(publisher, publisher));
  for (const wchar_t* signer : {L"ruzavor development publisher", L"Ruzavor Development Publisher ",
                                L" Ruzavor Development Publisher", L"Ruzavor Development",
                                L"Ruzavor Development Publisher2", L"Someone Else Ltd", L""})
    EXPECT_FALSE(PublisherAccepted(signer, publisher)) << signer;
}

// Two empty names are equal, so equality alone would accept a missing signer here.
TEST(SignerMatch, EmptySignerIsRejectedEvenForAnEmptyPublisher) {
  EXPECT_FALSE(PublisherAccepted(L"", L""));
}

// An empty built-in name could match no signer at all.
TEST(SignerMatch, PublisherNameComesFromTheBuild) {
  EXPECT_FALSE(PublisherName().empty());
  EXPECT_TRUE(PublisherAccepted(PublisherName(), PublisherName()));
}

}  // namespace
}  // namespace zh
