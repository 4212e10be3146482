#include "common/md5.h"

#include <bit>
#include <cstring>

namespace zh {
namespace {

constexpr uint8_t kPadding[64] = {0x80};

uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The message word of each step and the sine-derived constants.
constexpr uint8_t kWord[64] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                               1, 6, 11, 0,  5,  10, 15, 4,  9,  14, 3,  8,  13, 2,  7,  12,
                               5, 8, 11, 14, 1,  4,  7,  10, 13, 0,  3,  6,  9,  12, 15, 2,
                               0, 7, 14, 5,  12, 3,  10, 1,  8,  15, 6,  13, 4,  11, 2,  9};
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

template <int R>
inline uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) {
  if constexpr (R == 0) return d ^ (b & (c ^ d));
  if constexpr (R == 1) return c ^ (d & (b ^ c));
  if constexpr (R == 2) return b ^ c ^ d;
  return c ^ (b | ~d);
}

// The block's bytes are little-endian words whatever the host's order; a
// little-endian host reads them in place.
inline uint32_t Word(const uint8_t* block, int k) {
  block += 4 * k;
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t w;
    std::memcpy(&w, block, sizeof w);
    return w;
  }
  return uint32_t(block[0]) | uint32_t(block[1]) << 8 | uint32_t(block[2]) << 16 |
         uint32_t(block[3]) << 24;
}

template <int R, int S>
inline void Step(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, const uint8_t* m, int i) {
  a = b + Rotl(a + Mix<R>(b, c, d) + kSine[i] + Word(m, kWord[i]), S);
}

// One round of sixteen steps, written four at a time (the shifts repeat
// every four steps) and unrolled whole: constants and word offsets become
// immediates, and no choice of function, index arithmetic or shuffling of
// the four words is left inside a step, so the digest keeps up with the
// system's own (a loop over the steps ran 1.2-1.4 times as long under Wine).
template <int R, int S0, int S1, int S2, int S3>
inline void Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint8_t* m) {
#pragma GCC unroll 4
  for (int i = 16 * R; i < 16 * R + 16; i += 4) {
    Step<R, S0>(a, b, c, d, m, i);
    Step<R, S1>(d, a, b, c, m, i + 1);
    Step<R, S2>(c, d, a, b, m, i + 2);
    Step<R, S3>(b, c, d, a, m, i + 3);
  }
}

void Transform(uint32_t state[4], const uint8_t m[64]) {
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  Round<0, 7, 12, 17, 22>(a, b, c, d, m);
  Round<1, 5, 9, 14, 20>(a, b, c, d, m);
  Round<2, 4, 11, 16, 23>(a, b, c, d, m);
  Round<3, 6, 10, 15, 21>(a, b, c, d, m);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void MD5Init(MD5_CTX* ctx) {
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xefcdab89;
  ctx->state[2] = 0x98badcfe;
  ctx->state[3] = 0x10325476;
  ctx->bitCount = 0;
  std::memset(ctx->buffer, 0, sizeof ctx->buffer);
}

void MD5Update(MD5_CTX* ctx, const void* data, size_t size) {
  const auto* in = static_cast<const uint8_t*>(data);
  size_t used = size_t(ctx->bitCount >> 3) & 63;
  ctx->bitCount += uint64_t(size) << 3;
  if (used) {
    size_t take = 64 - used < size ? 64 - used : size;
    std::memcpy(ctx->buffer + used, in, take);
    in += take;
    size -= take;
    if (used + take < 64) return;
    Transform(ctx->state, ctx->buffer);
  }
  for (; size >= 64; in += 64, size -= 64) Transform(ctx->state, in);
  if (size) std::memcpy(ctx->buffer, in, size);
}

void MD5Final(uint8_t digest[16], MD5_CTX* ctx) {
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = uint8_t(ctx->bitCount >> (8 * i));
  size_t used = size_t(ctx->bitCount >> 3) & 63;
  MD5Update(ctx, kPadding, used < 56 ? 56 - used : 120 - used);
  MD5Update(ctx, length, 8);
  for (int i = 0; i < 16; ++i) digest[i] = uint8_t(ctx->state[i / 4] >> (8 * (i % 4)));
  MD5Init(ctx);
}

std::wstring DigestText(const uint8_t digest[16]) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  wchar_t text[32];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return std::wstring(text, 32);
}

std::wstring Md5Text(const void* data, size_t size) {
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, data, size);
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  return DigestText(digest);
}

}  // namespace zh
