/*
 * Encrypts and decrypts with AES-128, one block at a time or as a CBC chain. The lookup tables are
 * computed at compile time; the constructor expands the key into enc_ and dec_ and settles whether
 * the processor's instructions are used. The CBC methods then either pass everything to aes_hw or
 * loop over EncryptBlock and DecryptBlock, which use the tables whatever the engine. A block is
 * held as four big-endian words, one per column, and the const methods only read the object.
 */
#include "report/wire/sealing/aes128.h"

#include <cstring>

#include "report/wire/sealing/aes128_hw.h"

namespace dovaze {

namespace {

constexpr uint8_t Rotl8(uint8_t x, int n) { return static_cast<uint8_t>(x << n | x >> (8 - n)); }
// Doubles x in GF(2^8); a bit shifted out at the top is folded back with 0x1B, so 0xAE gives 0x5C
// ^ 0x1B = 0x47.
constexpr uint8_t Xtime(uint8_t x) { return static_cast<uint8_t>(x << 1 ^ (x & 0x80 ? 0x1B : 0)); }
// Shift-and-add multiplication with XOR as the addition: Mul(s, 3) is s ^ Xtime(s).
constexpr uint8_t Mul(uint8_t a, uint8_t b) {
  uint8_t p = 0;
  for (; b; b >>= 1, a = Xtime(a))
    if (b & 1) p ^= a;
  return p;
}
template <int N>
constexpr uint32_t Ror(uint32_t w) {
  // Without this branch N = 0 would shift a 32-bit word by 32, which is undefined.
  if constexpr (N == 0)
    return w;
  else
    return w >> (8 * N) | w << (32 - 8 * N);
}
constexpr uint32_t Word(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return uint32_t{a} << 24 | uint32_t{b} << 16 | uint32_t{c} << 8 | d;
}

struct Tables {
  uint8_t sbox[256] = {};
  uint8_t inv_sbox[256] = {};
  // One round table each way; the other three are its byte rotations,
  // worked out per use (6 KiB less in the DLL for a rotate per lookup).
  uint32_t te[256] = {};
  uint32_t td[256] = {};
};

// The S-box from its definition (multiplicative inverse in GF(2^8) and the
// affine map), walking the field by powers of 3; round tables follow from it.
constexpr Tables MakeTables() {
  Tables t;
  // Each step multiplies p by 3 and divides q by 3, so q stays the inverse of p. In the first step
  // q goes 1, 3, 0x0F, 0xFF and, with the 0x09, 0xF6, the inverse of 3. The powers of 3 visit all
  // 255 non-zero values before p is 1 again.
  uint8_t p = 1, q = 1;
  do {
    p = static_cast<uint8_t>(p ^ (p << 1) ^ (p & 0x80 ? 0x1B : 0));
    q ^= static_cast<uint8_t>(q << 1);
    q ^= static_cast<uint8_t>(q << 2);
    q ^= static_cast<uint8_t>(q << 4);
    if (q & 0x80) q ^= 0x09;
    t.sbox[p] =
        static_cast<uint8_t>(q ^ Rotl8(q, 1) ^ Rotl8(q, 2) ^ Rotl8(q, 3) ^ Rotl8(q, 4) ^ 0x63);
  } while (p != 1);
  // Zero has no inverse and the walk never meets it; the affine map of 0 is 0x63.
  t.sbox[0] = 0x63;
  for (int i = 0; i < 256; ++i) t.inv_sbox[t.sbox[i]] = static_cast<uint8_t>(i);
  for (int i = 0; i < 256; ++i) {
    const uint8_t s = t.sbox[i], v = t.inv_sbox[i];
    // One lookup does SubBytes and a MixColumns column together: for i = 0, s is 0x63 and the
    // entry is 0xC66363A5. The td entry does the same for the inverse steps.
    t.te[i] = Word(Mul(s, 2), s, s, Mul(s, 3));
    t.td[i] = Word(Mul(v, 14), Mul(v, 9), Mul(v, 13), Mul(v, 11));
  }
  return t;
}

constexpr Tables kT = MakeTables();

inline uint32_t Load(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }
inline void Store(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w >> 24);
  p[1] = static_cast<uint8_t>(w >> 16);
  p[2] = static_cast<uint8_t>(w >> 8);
  p[3] = static_cast<uint8_t>(w);
}
// Byte 0 is the most significant one, matching Load and Store.
inline uint8_t B(uint32_t w, int i) { return static_cast<uint8_t>(w >> (24 - 8 * i)); }

uint32_t SubWord(uint32_t w) {
  return Word(kT.sbox[B(w, 0)], kT.sbox[B(w, 1)], kT.sbox[B(w, 2)], kT.sbox[B(w, 3)]);
}

}  // namespace

Aes128::Aes128(const uint8_t key[16], Engine engine) {
  uint8_t rcon = 1;
  for (int i = 0; i < 4; ++i) enc_[i] = Load(key + 4 * i);
  for (int i = 4; i < 44; ++i) {
    uint32_t w = enc_[i - 1];
    // Every fourth word is rotated by a byte, substituted and mixed with the round constant. Ten
    // such words (i = 4 to 40) take rcon from 1 up to 0x80, then 0x1B and 0x36 through Xtime.
    if (i % 4 == 0) {
      w = SubWord(w << 8 | w >> 24) ^ uint32_t { rcon } << 24;
      rcon = Xtime(rcon);
    }
    enc_[i] = enc_[i - 4] ^ w;
  }
  // Equivalent inverse cipher: round keys reversed, inner ones through
  // InvMixColumns (the td tables undo their built-in InvSubBytes via sbox).
  for (int r = 0; r <= 10; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint32_t w = enc_[4 * (10 - r) + c];
      // Round r of decryption takes round 10 - r of encryption, so dec_[4] comes from enc_[36].
      dec_[4 * r + c] = (r == 0 || r == 10)
                            ? w
                            : Ror<0>(kT.td[kT.sbox[B(w, 0)]]) ^ Ror<1>(kT.td[kT.sbox[B(w, 1)]]) ^
                                  Ror<2>(kT.td[kT.sbox[B(w, 2)]]) ^ Ror<3>(kT.td[kT.sbox[B(w, 3)]]);
    }
  }
  // The processor is asked once, when the first object is built; later objects reuse the answer.
  static const bool kHardware = aes_hw::Available();
  hardware_ = engine == Engine::Best && kHardware;
  // The byte copies stay unset otherwise, so they may be read only when hardware_ is true.
  if (hardware_) {
    for (int i = 0; i < 44; ++i) {
      Store(enc_bytes_ + 4 * i, enc_[i]);
      Store(dec_bytes_ + 4 * i, dec_[i]);
    }
  }
}

// All of the input is loaded before any output is stored, so both may be the same buffer;
// CbcEncrypt depends on that.
void Aes128::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const uint32_t* rk = enc_;
  uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1], s2 = Load(in + 8) ^ rk[2],
           s3 = Load(in + 12) ^ rk[3];
  const auto& te = kT.te;
  for (int round = 1; round < 10; ++round) {
    rk += 4;
    // Taking row i from the column i places on is ShiftRows. All four new words need the old s0 to
    // s3, hence the separate t0 to t3.
    const uint32_t t0 = Ror<0>(te[B(s0, 0)]) ^ Ror<1>(te[B(s1, 1)]) ^ Ror<2>(te[B(s2, 2)]) ^
                        Ror<3>(te[B(s3, 3)]) ^ rk[0];
    const uint32_t t1 = Ror<0>(te[B(s1, 0)]) ^ Ror<1>(te[B(s2, 1)]) ^ Ror<2>(te[B(s3, 2)]) ^
                        Ror<3>(te[B(s0, 3)]) ^ rk[1];
    const uint32_t t2 = Ror<0>(te[B(s2, 0)]) ^ Ror<1>(te[B(s3, 1)]) ^ Ror<2>(te[B(s0, 2)]) ^
                        Ror<3>(te[B(s1, 3)]) ^ rk[2];
    const uint32_t t3 = Ror<0>(te[B(s3, 0)]) ^ Ror<1>(te[B(s0, 1)]) ^ Ror<2>(te[B(s1, 2)]) ^
                        Ror<3>(te[B(s2, 3)]) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto* sb = kT.sbox;
  // The last round has no MixColumns, so it uses the plain S-box instead of te.
  Store(out, Word(sb[B(s0, 0)], sb[B(s1, 1)], sb[B(s2, 2)], sb[B(s3, 3)]) ^ rk[0]);
  Store(out + 4, Word(sb[B(s1, 0)], sb[B(s2, 1)], sb[B(s3, 2)], sb[B(s0, 3)]) ^ rk[1]);
  Store(out + 8, Word(sb[B(s2, 0)], sb[B(s3, 1)], sb[B(s0, 2)], sb[B(s1, 3)]) ^ rk[2]);
  Store(out + 12, Word(sb[B(s3, 0)], sb[B(s0, 1)], sb[B(s1, 2)], sb[B(s2, 3)]) ^ rk[3]);
}

// Runs forward through dec_, with the rows shifted the other way: column 0 draws on s0, s3, s2,
// s1. Input and output may be the same buffer here too.
void Aes128::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
  const uint32_t* rk = dec_;
  uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1], s2 = Load(in + 8) ^ rk[2],
           s3 = Load(in + 12) ^ rk[3];
  const auto& td = kT.td;
  for (int round = 1; round < 10; ++round) {
    rk += 4;
    const uint32_t t0 = Ror<0>(td[B(s0, 0)]) ^ Ror<1>(td[B(s3, 1)]) ^ Ror<2>(td[B(s2, 2)]) ^
                        Ror<3>(td[B(s1, 3)]) ^ rk[0];
    const uint32_t t1 = Ror<0>(td[B(s1, 0)]) ^ Ror<1>(td[B(s0, 1)]) ^ Ror<2>(td[B(s3, 2)]) ^
                        Ror<3>(td[B(s2, 3)]) ^ rk[1];
    const uint32_t t2 = Ror<0>(td[B(s2, 0)]) ^ Ror<1>(td[B(s1, 1)]) ^ Ror<2>(td[B(s0, 2)]) ^
                        Ror<3>(td[B(s3, 3)]) ^ rk[2];
    const uint32_t t3 = Ror<0>(td[B(s3, 0)]) ^ Ror<1>(td[B(s2, 1)]) ^ Ror<2>(td[B(s1, 2)]) ^
                        Ror<3>(td[B(s0, 3)]) ^ rk[3];
    s0 = t0, s1 = t1, s2 = t2, s3 = t3;
  }
  rk += 4;
  const auto* ib = kT.inv_sbox;
  Store(out, Word(ib[B(s0, 0)], ib[B(s3, 1)], ib[B(s2, 2)], ib[B(s1, 3)]) ^ rk[0]);
  Store(out + 4, Word(ib[B(s1, 0)], ib[B(s0, 1)], ib[B(s3, 2)], ib[B(s2, 3)]) ^ rk[1]);
  Store(out + 8, Word(ib[B(s2, 0)], ib[B(s1, 1)], ib[B(s0, 2)], ib[B(s3, 3)]) ^ rk[2]);
  Store(out + 12, Word(ib[B(s3, 0)], ib[B(s2, 1)], ib[B(s1, 2)], ib[B(s0, 3)]) ^ rk[3]);
}

// A tail shorter than 16 bytes would be left unencrypted, so callers pad first.
void Aes128::CbcEncrypt(uint8_t* data, size_t length, const uint8_t iv[16]) const {
  if (hardware_) return aes_hw::CbcEncrypt(enc_bytes_, data, length, iv);
  const uint8_t* chain = iv;
  for (size_t off = 0; off + 16 <= length; off += 16) {
    uint8_t* block = data + off;
    for (int i = 0; i < 16; ++i) block[i] ^= chain[i];
    EncryptBlock(block, block);
    // A pointer is enough: this block is finished and is not written again.
    chain = block;
  }
}

void Aes128::CbcDecrypt(uint8_t* data, size_t length, const uint8_t iv[16]) const {
  if (hardware_) return aes_hw::CbcDecrypt(dec_bytes_, data, length, iv);
  uint8_t chain[16], next[16];
  std::memcpy(chain, iv, 16);
  for (size_t off = 0; off + 16 <= length; off += 16) {
    uint8_t* block = data + off;
    // Decrypting in place destroys the ciphertext that the next block is XORed with, so it is
    // saved first.
    std::memcpy(next, block, 16);
    DecryptBlock(block, block);
    for (int i = 0; i < 16; ++i) block[i] ^= chain[i];
    std::memcpy(chain, next, 16);
  }
}

}  // namespace dovaze
