#pragma once
// The two window calls the sizing exports make.
#include <windows.h>

#include "shell/window_size.h"

namespace zh {

// Outer rectangle in screen coordinates; all zeros when it cannot be read.
WindowRect ReadWindowRect(HWND window);

// Resizes without moving; the window also goes to the top of its siblings.
bool ResizeKeepingPosition(HWND window, WindowSize size);

// Window handles arrive from the script as decimal integers.
HWND WindowFromInt(int32_t value);

}  // namespace zh
