#pragma once
// Free-space arithmetic of the installer's disk check.
#include <cstdint>

namespace zh {

// Whole mebibytes, rounded down.
inline uint64_t FreeMebibytes(uint64_t availableBytes) { return availableBytes >> 20; }

// Strictly more free than required. The requirement is sign-extended and
// compared unsigned, so a negative one is never met.
inline bool EnoughSpace(uint64_t freeMb, int32_t requiredMb) {
  return freeMb > uint64_t(int64_t(requiredMb));
}

}  // namespace zh
