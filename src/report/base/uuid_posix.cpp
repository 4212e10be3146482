/*
 * Fills a Guid from 16 random bytes, and gives nothing on a short read.
 */
#include <cstdio>

#include "report/base/uuid.h"

namespace dovaze {

// A random (version 4) GUID from the kernel's generator.
std::optional<Guid> NewGuid() {
  unsigned char b[16];
  FILE* random = std::fopen("/dev/urandom", "rb");
  if (!random) return std::nullopt;
  size_t got = std::fread(b, 1, sizeof b, random);
  std::fclose(random);
  if (got != sizeof b) return std::nullopt;
  // Marks version and variant: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF below.
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  Guid g;
  // High byte first, so the printed digits follow the byte order.
  g.data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  g.data2 = uint16_t(b[4] << 8 | b[5]);
  g.data3 = uint16_t(b[6] << 8 | b[7]);
  for (int i = 0; i < 8; ++i) g.data4[i] = b[8 + i];
  return g;
}

}  // namespace dovaze
