#include "common/md5.h"

#include <bit>
#include <cstring>

namespace zh {
namespace {

constexpr uint8_t kPadding[64] = {0x80};

uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// One step of a round: the round's function of b, c, d, the message word,
// the sine-derived constant and the shift. Spelled out step by step (no
// table lookups or branches), the digest runs at the speed of the system's
// own.
#define ZH_MD5_STEP(f, a, b, c, d, m, k, s) a = b + Rotl(a + f(b, c, d) + m + k, s)
#define ZH_MD5_F1(b, c, d) (d ^ (b & (c ^ d)))
#define ZH_MD5_F2(b, c, d) (c ^ (d & (b ^ c)))
#define ZH_MD5_F3(b, c, d) (b ^ c ^ d)
#define ZH_MD5_F4(b, c, d) (c ^ (b | ~d))

// The block's bytes are little-endian words whatever the host's order.
void Transform(uint32_t state[4], const uint8_t block[64]) {
  uint32_t m[16];
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(m, block, sizeof m);
  } else {
    for (int i = 0; i < 16; ++i)
      m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 |
             uint32_t(block[4 * i + 2]) << 16 | uint32_t(block[4 * i + 3]) << 24;
  }
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  ZH_MD5_STEP(ZH_MD5_F1, a, b, c, d, m[0], 0xd76aa478, 7);
  ZH_MD5_STEP(ZH_MD5_F1, d, a, b, c, m[1], 0xe8c7b756, 12);
  ZH_MD5_STEP(ZH_MD5_F1, c, d, a, b, m[2], 0x242070db, 17);
  ZH_MD5_STEP(ZH_MD5_F1, b, c, d, a, m[3], 0xc1bdceee, 22);
  ZH_MD5_STEP(ZH_MD5_F1, a, b, c, d, m[4], 0xf57c0faf, 7);
  ZH_MD5_STEP(ZH_MD5_F1, d, a, b, c, m[5], 0x4787c62a, 12);
  ZH_MD5_STEP(ZH_MD5_F1, c, d, a, b, m[6], 0xa8304613, 17);
  ZH_MD5_STEP(ZH_MD5_F1, b, c, d, a, m[7], 0xfd469501, 22);
  ZH_MD5_STEP(ZH_MD5_F1, a, b, c, d, m[8], 0x698098d8, 7);
  ZH_MD5_STEP(ZH_MD5_F1, d, a, b, c, m[9], 0x8b44f7af, 12);
  ZH_MD5_STEP(ZH_MD5_F1, c, d, a, b, m[10], 0xffff5bb1, 17);
  ZH_MD5_STEP(ZH_MD5_F1, b, c, d, a, m[11], 0x895cd7be, 22);
  ZH_MD5_STEP(ZH_MD5_F1, a, b, c, d, m[12], 0x6b901122, 7);
  ZH_MD5_STEP(ZH_MD5_F1, d, a, b, c, m[13], 0xfd987193, 12);
  ZH_MD5_STEP(ZH_MD5_F1, c, d, a, b, m[14], 0xa679438e, 17);
  ZH_MD5_STEP(ZH_MD5_F1, b, c, d, a, m[15], 0x49b40821, 22);

  ZH_MD5_STEP(ZH_MD5_F2, a, b, c, d, m[1], 0xf61e2562, 5);
  ZH_MD5_STEP(ZH_MD5_F2, d, a, b, c, m[6], 0xc040b340, 9);
  ZH_MD5_STEP(ZH_MD5_F2, c, d, a, b, m[11], 0x265e5a51, 14);
  ZH_MD5_STEP(ZH_MD5_F2, b, c, d, a, m[0], 0xe9b6c7aa, 20);
  ZH_MD5_STEP(ZH_MD5_F2, a, b, c, d, m[5], 0xd62f105d, 5);
  ZH_MD5_STEP(ZH_MD5_F2, d, a, b, c, m[10], 0x02441453, 9);
  ZH_MD5_STEP(ZH_MD5_F2, c, d, a, b, m[15], 0xd8a1e681, 14);
  ZH_MD5_STEP(ZH_MD5_F2, b, c, d, a, m[4], 0xe7d3fbc8, 20);
  ZH_MD5_STEP(ZH_MD5_F2, a, b, c, d, m[9], 0x21e1cde6, 5);
  ZH_MD5_STEP(ZH_MD5_F2, d, a, b, c, m[14], 0xc33707d6, 9);
  ZH_MD5_STEP(ZH_MD5_F2, c, d, a, b, m[3], 0xf4d50d87, 14);
  ZH_MD5_STEP(ZH_MD5_F2, b, c, d, a, m[8], 0x455a14ed, 20);
  ZH_MD5_STEP(ZH_MD5_F2, a, b, c, d, m[13], 0xa9e3e905, 5);
  ZH_MD5_STEP(ZH_MD5_F2, d, a, b, c, m[2], 0xfcefa3f8, 9);
  ZH_MD5_STEP(ZH_MD5_F2, c, d, a, b, m[7], 0x676f02d9, 14);
  ZH_MD5_STEP(ZH_MD5_F2, b, c, d, a, m[12], 0x8d2a4c8a, 20);

  ZH_MD5_STEP(ZH_MD5_F3, a, b, c, d, m[5], 0xfffa3942, 4);
  ZH_MD5_STEP(ZH_MD5_F3, d, a, b, c, m[8], 0x8771f681, 11);
  ZH_MD5_STEP(ZH_MD5_F3, c, d, a, b, m[11], 0x6d9d6122, 16);
  ZH_MD5_STEP(ZH_MD5_F3, b, c, d, a, m[14], 0xfde5380c, 23);
  ZH_MD5_STEP(ZH_MD5_F3, a, b, c, d, m[1], 0xa4beea44, 4);
  ZH_MD5_STEP(ZH_MD5_F3, d, a, b, c, m[4], 0x4bdecfa9, 11);
  ZH_MD5_STEP(ZH_MD5_F3, c, d, a, b, m[7], 0xf6bb4b60, 16);
  ZH_MD5_STEP(ZH_MD5_F3, b, c, d, a, m[10], 0xbebfbc70, 23);
  ZH_MD5_STEP(ZH_MD5_F3, a, b, c, d, m[13], 0x289b7ec6, 4);
  ZH_MD5_STEP(ZH_MD5_F3, d, a, b, c, m[0], 0xeaa127fa, 11);
  ZH_MD5_STEP(ZH_MD5_F3, c, d, a, b, m[3], 0xd4ef3085, 16);
  ZH_MD5_STEP(ZH_MD5_F3, b, c, d, a, m[6], 0x04881d05, 23);
  ZH_MD5_STEP(ZH_MD5_F3, a, b, c, d, m[9], 0xd9d4d039, 4);
  ZH_MD5_STEP(ZH_MD5_F3, d, a, b, c, m[12], 0xe6db99e5, 11);
  ZH_MD5_STEP(ZH_MD5_F3, c, d, a, b, m[15], 0x1fa27cf8, 16);
  ZH_MD5_STEP(ZH_MD5_F3, b, c, d, a, m[2], 0xc4ac5665, 23);

  ZH_MD5_STEP(ZH_MD5_F4, a, b, c, d, m[0], 0xf4292244, 6);
  ZH_MD5_STEP(ZH_MD5_F4, d, a, b, c, m[7], 0x432aff97, 10);
  ZH_MD5_STEP(ZH_MD5_F4, c, d, a, b, m[14], 0xab9423a7, 15);
  ZH_MD5_STEP(ZH_MD5_F4, b, c, d, a, m[5], 0xfc93a039, 21);
  ZH_MD5_STEP(ZH_MD5_F4, a, b, c, d, m[12], 0x655b59c3, 6);
  ZH_MD5_STEP(ZH_MD5_F4, d, a, b, c, m[3], 0x8f0ccc92, 10);
  ZH_MD5_STEP(ZH_MD5_F4, c, d, a, b, m[10], 0xffeff47d, 15);
  ZH_MD5_STEP(ZH_MD5_F4, b, c, d, a, m[1], 0x85845dd1, 21);
  ZH_MD5_STEP(ZH_MD5_F4, a, b, c, d, m[8], 0x6fa87e4f, 6);
  ZH_MD5_STEP(ZH_MD5_F4, d, a, b, c, m[15], 0xfe2ce6e0, 10);
  ZH_MD5_STEP(ZH_MD5_F4, c, d, a, b, m[6], 0xa3014314, 15);
  ZH_MD5_STEP(ZH_MD5_F4, b, c, d, a, m[13], 0x4e0811a1, 21);
  ZH_MD5_STEP(ZH_MD5_F4, a, b, c, d, m[4], 0xf7537e82, 6);
  ZH_MD5_STEP(ZH_MD5_F4, d, a, b, c, m[11], 0xbd3af235, 10);
  ZH_MD5_STEP(ZH_MD5_F4, c, d, a, b, m[2], 0x2ad7d2bb, 15);
  ZH_MD5_STEP(ZH_MD5_F4, b, c, d, a, m[9], 0xeb86d391, 21);

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef ZH_MD5_STEP
#undef ZH_MD5_F1
#undef ZH_MD5_F2
#undef ZH_MD5_F3
#undef ZH_MD5_F4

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
  std::wstring text;
  text.reserve(32);
  for (int i = 0; i < 16; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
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
