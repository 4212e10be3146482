#include "shell/window_ops_win.h"

namespace zh {

WindowRect ReadWindowRect(HWND window) {
  RECT r{};
  if (!GetWindowRect(window, &r)) return {};
  return {r.left, r.top, r.right, r.bottom};
}

bool ResizeKeepingPosition(HWND window, WindowSize size) {
  // No SWP_NOZORDER: inserting after HWND_TOP raises the window among its siblings.
  return SetWindowPos(window, HWND_TOP, 0, 0, size.width, size.height, SWP_NOMOVE) != FALSE;
}

HWND WindowFromInt(int32_t value) {
  // Window handles have 32 significant bits in 32- and 64-bit processes alike
  // and are sign-extended to the pointer size. The integer rule wraps modulo
  // 2^32, so even a 64-bit host's unsigned decimal of a handle comes back to
  // the same low half, and the sign extension restores the rest.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

}  // namespace zh
