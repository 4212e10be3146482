/*
 * Checks the sealing of a payload, which compresses it with gzip, pads it to whole 16-byte blocks
 * and encrypts it with AES-128 in CBC mode, and checks that opening reverses this. The steps are
 * tested alone, then together through the sealed length and exact bytes, and finally with damaged
 * input. Sample supplies repeatable plain texts.
 */
#include "report/wire/sealing/sealing.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"
#include "report/wire/codec/tagged_writer.h"
#include "report/wire/sealing/aes128.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/padding.h"
#include "wire_test_util.h"

namespace {

using namespace dovaze;
using wire_test::ToHex;

// Every third byte can take any value and the others are letters, so the text compresses in part.
// The fixed start value gives the same bytes on each run.
std::string Sample(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    s.push_back(static_cast<char>(i % 3 ? 'a' + (x >> 16) % 26 : x >> 24));
  }
  return s;
}

TEST(WirePadding, AlwaysAddsOneToSixteenBytes) {
  for (size_t n : {0u, 1u, 15u, 16u, 20u, 31u, 32u}) {
    ByteString b;
    b.Assign(std::string(n, 'x'));
    ASSERT_EQ(PadPkcs7(b), CODEC_OK);
    // Full blocks get another whole block: 16 bytes grow by 16, while 20 grow by 12. Since each
    // added byte holds the count, the reader can find where the data ends.
    const size_t added = 16 - n % 16;
    ASSERT_EQ(b.length(), n + added) << n;
    for (size_t i = n; i < b.length(); ++i) EXPECT_EQ(b.data()[i], added) << n;
  }
}

TEST(WireSealing, EmptyInputIsAGzipStreamOfTwentyBytesPaddedToThirtyTwo) {
  ByteString gz;
  ASSERT_TRUE(GzipCompress("", gz));
  // A gzip header takes 10 bytes, the empty deflate data 2 and the trailer 8. Padding then adds
  // 12.
  EXPECT_EQ(gz.length(), 20u);
  ByteString sealed;
  ASSERT_TRUE(Seal("", sealed));
  EXPECT_EQ(sealed.length(), 32u);
  ByteString back;
  ASSERT_TRUE(Open(sealed.view(), back));
  EXPECT_EQ(back.length(), 0u);
}

TEST(WireSealing, CiphertextIsWholeBlocksLongerThanTheCompressedBytes) {
  for (size_t n : {1u, 100u, 5000u, 40000u, 200000u}) {
    const std::string plain = Sample(n);
    ByteString gz, sealed, back;
    ASSERT_TRUE(GzipCompress(plain, gz));
    ASSERT_TRUE(Seal(plain, sealed));
    EXPECT_EQ(sealed.length() % 16, 0u);
    // Rounds up to the next block even when the length already fits: 20 gives 32, and 32 gives 48.
    EXPECT_EQ(sealed.length(), (gz.length() / 16 + 1) * 16) << n;
    ASSERT_TRUE(Open(sealed.view(), back)) << n;
    EXPECT_TRUE(back.view() == plain) << n;
  }
}

TEST(WireSealing, CompressedLengthOfThirtyTwoIsPaddedToFortyEight) {
  // Find a plain text whose gzip stream is exactly 32 bytes.
  for (size_t n = 1; n < 64; ++n) {
    const std::string plain = Sample(n);
    ByteString gz;
    ASSERT_TRUE(GzipCompress(plain, gz));
    if (gz.length() != 32) continue;
    ByteString sealed;
    ASSERT_TRUE(Seal(plain, sealed));
    EXPECT_EQ(sealed.length(), 48u);
    return;
  }
  // Failing here keeps the test from passing without having checked anything, should the
  // compressed sizes change.
  FAIL() << "no sample compresses to 32 bytes";
}

TEST(WireSealing, UsesThePayloadKeyAsKeyAndIv) {
  const std::string plain = "hello, collection service";
  ByteString sealed, gz;
  ASSERT_TRUE(Seal(plain, sealed));
  ASSERT_TRUE(GzipCompress(plain, gz));
  ASSERT_EQ(PadPkcs7(gz), CODEC_OK);
  const auto* key = reinterpret_cast<const uint8_t*>(zh::settings::kPayloadKey);
  // Repeats the sealing by hand, encrypting in place, with the same 16 bytes as key and as
  // starting vector.
  Aes128(key).CbcEncrypt(gz.mutable_data(), gz.length(), key);
  EXPECT_EQ(ToHex(sealed.view()), ToHex(gz.view()));
}

TEST(WireSealing, OpenRefusesWhatIsNotASealedGzipStream) {
  ByteString sealed, out;
  ASSERT_TRUE(Seal(Sample(300), sealed));
  const std::string good(sealed.view());
  const uint8_t key[16] = {1, 2, 3};
  std::string truncated_stream;
  {
    // A gzip stream cut short, sealed properly: not a whole answer.
    ByteString gz;
    ASSERT_TRUE(GzipCompress(Sample(300), gz));
    ByteString cut;
    // Nine bytes are the 8-byte trailer and the last byte of the compressed data. The rest is
    // padded anew, so its block length and padding are right and the refusal has to come from
    // decompression.
    cut.Assign(gz.view().substr(0, gz.length() - 9));
    PadPkcs7(cut);
    const auto* k = reinterpret_cast<const uint8_t*>(zh::settings::kPayloadKey);
    Aes128(k).CbcEncrypt(cut.mutable_data(), cut.length(), k);
    truncated_stream = std::string(cut.view());
  }
  // 64 bytes are four whole blocks, so this input gets past the length check that stops the two
  // cases before it.
  const std::string not_gzip(64, 'Z');
  EXPECT_FALSE(Open("", out));
  EXPECT_FALSE(Open(good.substr(0, good.size() - 1), out));  // not whole blocks
  EXPECT_FALSE(Open(good + "x", out));
  EXPECT_FALSE(Open(not_gzip, out));
  EXPECT_FALSE(OpenWithKey(good, key, out));
  EXPECT_FALSE(Open(truncated_stream, out));
  EXPECT_TRUE(Open(good, out));
}

// Order matters because the header is written entry by entry and the packet tests compare its
// exact bytes.
TEST(WireSealing, HeaderCarriesTheFourAttributesInOrder) {
  SocketRequestPackage p;
  ASSERT_EQ(MakeSealedHeader("sealed", p), CODEC_OK);
  ASSERT_EQ(p.header.size(), 4u);
  EXPECT_EQ(p.header.Key(0), "wup_version");
  EXPECT_EQ(p.header.Value(0), "3.0");
  EXPECT_EQ(p.header.Key(1), "TYPE_COMPRESS");
  EXPECT_EQ(p.header.Value(1), "2");
  EXPECT_EQ(p.header.Key(2), "encr_type");
  EXPECT_EQ(p.header.Value(2), "rsapost");
  EXPECT_EQ(p.header.Key(3), "sor_key");
  EXPECT_EQ(p.header.Value(3), zh::settings::kSealedKey);
  EXPECT_EQ(p.header.Value(3).size(), 172u);
  EXPECT_EQ(p.body.view(), "sealed");
}

}  // namespace
