#pragma once
// MD5 message digest (RFC 1321), written for the installer's file check.
#include <cstddef>
#include <cstdint>
#include <string>

namespace zh {

struct MD5_CTX {
  uint32_t state[4];
  uint64_t bitCount;  // bits fed so far
  uint8_t buffer[64];
};

void MD5Init(MD5_CTX* ctx);
void MD5Update(MD5_CTX* ctx, const void* data, size_t size);
// Writes the digest and leaves the context ready for a new message.
void MD5Final(uint8_t digest[16], MD5_CTX* ctx);

// 32 hexadecimal digits, high nibble first, upper-case letters.
std::wstring DigestText(const uint8_t digest[16]);

// Digest text of a whole buffer.
std::wstring Md5Text(const void* data, size_t size);

}  // namespace zh
