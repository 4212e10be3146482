#include "report/device/device_digest.h"

#include "common/md5.h"  // the library-wide MD5

namespace ZUZedOZ {

// One MD5 for the whole library: the installer's file check owns it.
std::array<uint8_t, 16> Md5(std::string_view data) {
  zh::MD5_CTX ctx;
  zh::MD5Init(&ctx);
  zh::MD5Update(&ctx, data.data(), data.size());
  std::array<uint8_t, 16> digest{};
  zh::MD5Final(digest.data(), &ctx);
  return digest;
}

std::string Md5Hex(std::string_view data) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : Md5(data)) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace ZUZedOZ
