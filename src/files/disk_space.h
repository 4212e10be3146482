#pragma once
// Free-space arithmetic of the installer's disk check.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zh {

// Whole mebibytes, rounded down.
inline uint64_t FreeMebibytes(uint64_t availableBytes) { return availableBytes >> 20; }

// Strictly more free than required. The requirement is sign-extended and
// compared unsigned, so a negative one is never met.
inline bool EnoughSpace(uint64_t freeMb, int32_t requiredMb) {
  return freeMb > uint64_t(int64_t(requiredMb));
}

// The path, then each folder above it up to its volume or share root (which
// ends in a separator, as the free-space query wants it): the folder a
// script checks usually does not exist yet, the nearest one that does tells
// its volume. A path with a name longer than 255 characters can never exist:
// the path alone then.
std::vector<std::wstring> FolderAndAncestors(std::wstring_view path);

}  // namespace zh
