#pragma once
// Size arithmetic of the installer's window sizing exports.
#include <cstdint>
#include <optional>

namespace zh {

struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct WindowSize {
  int32_t width = 0;
  int32_t height = 0;
};

// Outer size divided by whole-number factors, truncating toward zero; no size
// when a divisor is 0 (the window is then left as it is).
std::optional<WindowSize> ShrunkSize(const WindowRect& rect, int32_t widthDivisor,
                                     int32_t heightDivisor);

// Width that brings `resized`'s right edge to `reference`'s right edge (it may
// be negative); the height stays.
WindowSize SuitableSize(const WindowRect& resized, const WindowRect& reference);

}  // namespace zh
