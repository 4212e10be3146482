#include "shell/window_size.h"

namespace zh {

namespace {

// 64-bit so that a divisor of -1 on the most negative extent cannot overflow.
int32_t Divide(int64_t extent, int32_t divisor) { return static_cast<int32_t>(extent / divisor); }

}  // namespace

std::optional<WindowSize> ShrunkSize(const WindowRect& rect, int32_t widthDivisor,
                                     int32_t heightDivisor) {
  if (widthDivisor == 0 || heightDivisor == 0) return std::nullopt;
  return WindowSize{Divide(int64_t{rect.right} - rect.left, widthDivisor),
                    Divide(int64_t{rect.bottom} - rect.top, heightDivisor)};
}

WindowSize SuitableSize(const WindowRect& resized, const WindowRect& reference) {
  return WindowSize{reference.right - resized.left, resized.bottom - resized.top};
}

}  // namespace zh
