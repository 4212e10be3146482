/*
 * Checks the AES-128 code against published vectors, first single blocks and then CBC chains, and
 * afterwards checks its engines against each other. The parameterised tests run once for each
 * engine named at the end of the file, so a fault in one of them shows under its own test name.
 * Longer lengths have no published answer here; there the table engine serves as the reference for
 * the other.
 */
#include "report/wire/sealing/aes128.h"

#include <gtest/gtest.h>

#include <string>

#include "wire_test_util.h"

namespace {

using dovaze::Aes128;
using wire_test::Hex;
using wire_test::ToHex;

// The pointer is good only while the string lives unchanged, so callers pass named strings and not
// temporaries.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct BlockCase {
  const char* key;
  const char* plain;
  const char* cipher;
};

// FIPS-197 appendix B (cipher example) and C.1 (AES-128 example vector).
class WireAes128 : public ::testing::TestWithParam<Aes128::Engine> {};

TEST_P(WireAes128, Fips197Vectors) {
  const BlockCase cases[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
       "3925841d02dc09fbdc118597196a0b32"},
      {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
       "69c4e0d86a7b0430d8cdb78070b4c55a"},
  };
  for (const auto& c : cases) {
    const std::string key = Hex(c.key), plain = Hex(c.plain), cipher = Hex(c.cipher);
    Aes128 aes(U(key), GetParam());
    uint8_t out[16];
    aes.EncryptBlock(U(plain), out);
    // The length is given explicitly because the block is raw bytes, without a terminator and
    // possibly with zeros inside.
    EXPECT_EQ(ToHex({reinterpret_cast<char*>(out), 16}), ToHex(cipher)) << c.key;
    // Decrypts the published cipher text, not the output above, so matching errors in the two
    // directions can't cancel out.
    aes.DecryptBlock(U(cipher), out);
    EXPECT_EQ(ToHex({reinterpret_cast<char*>(out), 16}), ToHex(plain)) << c.key;
  }
}

// NIST SP 800-38A F.2.1 / F.2.2: CBC-AES128 over four blocks.
TEST_P(WireAes128, Sp80038aCbcVectors) {
  const std::string key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  const std::string iv = Hex("000102030405060708090a0b0c0d0e0f");
  const std::string plain =
      Hex("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
          "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
  const std::string cipher =
      Hex("7649abac8119b246cee98e9b12e9197d 5086cb9b507219ee95db113a917678b2"
          "73bed6b8e3c1743b7116e69e22229516 3ff1caa1681fac09120eca307586e1a7");
  Aes128 aes(U(key), GetParam());
  std::string data = plain;
  // CBC works in place: the same buffer goes from plain to cipher text and back, and the iv is
  // passed afresh each time.
  aes.CbcEncrypt(reinterpret_cast<uint8_t*>(data.data()), data.size(), U(iv));
  EXPECT_EQ(ToHex(data), ToHex(cipher));
  aes.CbcDecrypt(reinterpret_cast<uint8_t*>(data.data()), data.size(), U(iv));
  EXPECT_EQ(ToHex(data), ToHex(plain));
}

// Both engines agree on long runs (the instruction path works four blocks at
// a time when decrypting) and each undoes the other.
TEST(WireAes128Engines, AgreeOnEveryLength) {
  const std::string key = Hex("000102030405060708090a0b0c0d0e0f");
  Aes128 tables(U(key), Aes128::Engine::Tables), best(U(key));
  // Lengths around the group of four: 1 and 3 fall short of it, 4 and 8 fill it exactly, 5 and 67
  // leave 1 and 3 blocks over.
  for (size_t blocks : {1u, 3u, 4u, 5u, 8u, 67u}) {
    std::string a(blocks * 16, '\0');
    for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<char>(i * 7 + blocks);
    std::string b = a;
    const auto* iv = U(key);
    tables.CbcEncrypt(reinterpret_cast<uint8_t*>(a.data()), a.size(), iv);
    best.CbcEncrypt(reinterpret_cast<uint8_t*>(b.data()), b.size(), iv);
    EXPECT_EQ(ToHex(a), ToHex(b)) << blocks;
    // The buffers are crossed here: each engine decrypts what the other encrypted.
    tables.CbcDecrypt(reinterpret_cast<uint8_t*>(b.data()), b.size(), iv);
    best.CbcDecrypt(reinterpret_cast<uint8_t*>(a.data()), a.size(), iv);
    EXPECT_EQ(ToHex(a), ToHex(b)) << blocks;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, WireAes128,
                         ::testing::Values(Aes128::Engine::Best, Aes128::Engine::Tables));

}  // namespace
