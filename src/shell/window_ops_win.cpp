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
  // Handles are 32-bit values that the script holds sign-extended.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

}  // namespace zh
