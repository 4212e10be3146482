/*
 * Checks the MD5 digest as upper-case hex text, by the one-call Md5Text and by the steps MD5Init,
 * MD5Update and MD5Final followed by DigestText. The one-call form is held against published
 * digests first and then serves as the reference for the stepwise one.
 */
#include "common/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring TextOf(const std::string& s) { return zh::Md5Text(s.data(), s.size()); }

// The test suite of RFC 1321, appendix A.5, in our upper-case text.
TEST(Md5, RfcTestSuite) {
  const struct {
    const char* input;
    const wchar_t* digest;
  } cases[] = {
      {"", L"D41D8CD98F00B204E9800998ECF8427E"},
      {"a", L"0CC175B9C0F1B6A831C399E269772661"},
      {"abc", L"900150983CD24FB0D6963F7D28E17F72"},
      {"message digest", L"F96B697D7CB7938D525A2F31AAF161D0"},
      {"abcdefghijklmnopqrstuvwxyz", L"C3FCD3D76192E4007DFB496CCA67E13B"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       L"D174AB98D277D9F5A5611C2C9F419D9F"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       L"57EDF4A22BE3C955AC49DA2E2107B67A"},
  };
  for (const auto& c : cases) EXPECT_EQ(TextOf(c.input), c.digest) << c.input;
}

// Feeding in pieces of every size, across the 56- and 64-byte boundaries of
// the padding, gives the digest of the whole.
TEST(Md5, PiecewiseFeedingEqualsWhole) {
  std::string data;
  for (int i = 0; i < 300; ++i) data += char((i * 37 + 11) & 0xFF);
  // Padding adds one byte and an 8-byte length to the data. 55 + 9 = 64 just fills a block, while
  // 56 needs a second one; 119 and 120 are the same edge one block later.
  for (size_t length : {0u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 300u}) {
    const std::string whole = data.substr(0, length);
    // The sizes 1, 4, ..., 70 include 64, a whole block at a time, and two that are larger than a
    // block.
    for (size_t piece = 1; piece <= 70; piece += 3) {
      zh::MD5_CTX ctx;
      zh::MD5Init(&ctx);
      for (size_t at = 0; at < whole.size(); at += piece)
        zh::MD5Update(&ctx, whole.data() + at, std::min(piece, whole.size() - at));
      uint8_t digest[16];
      zh::MD5Final(digest, &ctx);
      EXPECT_EQ(zh::DigestText(digest), TextOf(whole)) << length << "/" << piece;
    }
  }
}

// Finalising resets the context: the next message starts afresh.
TEST(Md5, FinalResetsContext) {
  zh::MD5_CTX ctx;
  zh::MD5Init(&ctx);
  zh::MD5Update(&ctx, "junk", 4);
  uint8_t digest[16];
  zh::MD5Final(digest, &ctx);
  // There is no MD5Init before this on purpose: what is left of "junk" or its length would change
  // the digest of "abc".
  zh::MD5Update(&ctx, "abc", 3);
  zh::MD5Final(digest, &ctx);
  EXPECT_EQ(zh::DigestText(digest), L"900150983CD24FB0D6963F7D28E17F72");
}

// 0x0A must keep its leading zero, and 0xF0 would read "0F" if the nibbles were swapped.
TEST(Md5, DigestTextIsUpperCaseHighNibbleFirst) {
  const uint8_t digest[16] = {0x00, 0x01, 0x0A, 0xF0, 0xFF, 0x9B, 0xC4, 0x5D,
                              0xE2, 0x37, 0x86, 0x10, 0xAB, 0xCD, 0xEF, 0x7E};
  EXPECT_EQ(zh::DigestText(digest), L"00010AF0FF9BC45DE2378610ABCDEF7E");
}

}  // namespace
