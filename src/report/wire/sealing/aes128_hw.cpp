/*
 * Runs CBC with the x86 AES instructions and reports whether the processor has them. Available
 * must have returned true before either CBC function is called, since the instructions fault on a
 * processor without them; Aes128 sees to this through its hardware_ flag. On other architectures
 * the same three names exist as stubs.
 */
#include "report/wire/sealing/aes128_hw.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>

namespace dovaze::aes_hw {

namespace {

// The target lets these functions use AES instructions without building the whole file for them.
// The stack is realigned on entry because spilled vectors need 16-byte alignment, which 32-bit
// callers may not provide.
#define ZH_AES_TARGET __attribute__((target("aes,sse2"), force_align_arg_pointer))

// The unaligned load lets the key bytes sit at any address.
ZH_AES_TARGET inline __m128i Key(const uint8_t* k, int round) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + 16 * round));
}

}  // namespace

bool Available() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1 holds the feature bits: AES in ecx, SSE2 in edx.
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  return (c & bit_AES) && (d & bit_SSE2);
}

ZH_AES_TARGET void CbcEncrypt(const uint8_t k[176], uint8_t* data, size_t length,
                              const uint8_t iv[16]) {
  __m128i rk[11];
  for (int r = 0; r < 11; ++r) rk[r] = Key(k, r);
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  // Each block needs the ciphertext before it, so encryption cannot run side by side as decryption
  // does.
  for (size_t off = 0; off + 16 <= length; off += 16) {
    auto* p = reinterpret_cast<__m128i*>(data + off);
    __m128i s = _mm_xor_si128(_mm_xor_si128(_mm_loadu_si128(p), chain), rk[0]);
    for (int r = 1; r < 10; ++r) s = _mm_aesenc_si128(s, rk[r]);
    chain = _mm_aesenclast_si128(s, rk[10]);
    _mm_storeu_si128(p, chain);
  }
}

// Blocks decrypt independently, so four go through the rounds side by side.
ZH_AES_TARGET void CbcDecrypt(const uint8_t k[176], uint8_t* data, size_t length,
                              const uint8_t iv[16]) {
  __m128i rk[11];
  for (int r = 0; r < 11; ++r) rk[r] = Key(k, r);
  __m128i chain = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
  size_t off = 0;
  // 80 bytes take one pass here and one block in the loop below.
  for (; off + 64 <= length; off += 64) {
    auto* p = reinterpret_cast<__m128i*>(data + off);
    // The ciphertexts are kept because the stores below overwrite them, and each is needed to
    // finish the block after it.
    const __m128i c0 = _mm_loadu_si128(p), c1 = _mm_loadu_si128(p + 1), c2 = _mm_loadu_si128(p + 2),
                  c3 = _mm_loadu_si128(p + 3);
    __m128i s0 = _mm_xor_si128(c0, rk[0]), s1 = _mm_xor_si128(c1, rk[0]),
            s2 = _mm_xor_si128(c2, rk[0]), s3 = _mm_xor_si128(c3, rk[0]);
    for (int r = 1; r < 10; ++r) {
      // This instruction expects inner round keys already put through InvMixColumns, so k must be
      // the decryption schedule, not the encryption one reversed.
      s0 = _mm_aesdec_si128(s0, rk[r]);
      s1 = _mm_aesdec_si128(s1, rk[r]);
      s2 = _mm_aesdec_si128(s2, rk[r]);
      s3 = _mm_aesdec_si128(s3, rk[r]);
    }
    _mm_storeu_si128(p, _mm_xor_si128(_mm_aesdeclast_si128(s0, rk[10]), chain));
    _mm_storeu_si128(p + 1, _mm_xor_si128(_mm_aesdeclast_si128(s1, rk[10]), c0));
    _mm_storeu_si128(p + 2, _mm_xor_si128(_mm_aesdeclast_si128(s2, rk[10]), c1));
    _mm_storeu_si128(p + 3, _mm_xor_si128(_mm_aesdeclast_si128(s3, rk[10]), c2));
    chain = c3;
  }
  for (; off + 16 <= length; off += 16) {
    auto* p = reinterpret_cast<__m128i*>(data + off);
    const __m128i c = _mm_loadu_si128(p);
    __m128i s = _mm_xor_si128(c, rk[0]);
    for (int r = 1; r < 10; ++r) s = _mm_aesdec_si128(s, rk[r]);
    _mm_storeu_si128(p, _mm_xor_si128(_mm_aesdeclast_si128(s, rk[10]), chain));
    chain = c;
  }
}

}  // namespace dovaze::aes_hw

#else  // no AES instructions on this architecture: the table code does it all

namespace dovaze::aes_hw {
// With false here hardware_ is never set, so the empty functions below are not reached through
// Aes128.
bool Available() { return false; }
void CbcEncrypt(const uint8_t*, uint8_t*, size_t, const uint8_t*) {}
void CbcDecrypt(const uint8_t*, uint8_t*, size_t, const uint8_t*) {}
}  // namespace dovaze::aes_hw

#endif
