// p_window <ready-file> <closed-file>: opens a top-level window and ends when
// it is asked to close, writing the closed file first.
#include <windows.h>

#include "p_common_win.h"

namespace {

// WindowProc has no other way to get the path, so main sets this before it creates the window.
const wchar_t* g_closedFile = nullptr;

// A close request runs through both branches: DestroyWindow sends WM_DESTROY, which posts the quit
// message that ends the loop in main.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CLOSE) {
    // Written before the window goes, so the file is there by the time the process ends.
    p::WriteMarker(g_closedFile, L"closed");
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 3) return 2;
  g_closedFile = argv[2];
  WNDCLASSW cls{};
  cls.lpfnWndProc = &WindowProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"p_window";
  if (!RegisterClassW(&cls)) return 3;
  // Created without WS_VISIBLE and never shown, yet it still receives close messages.
  HWND window = CreateWindowExW(0, cls.lpszClassName, L"p_window", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                                100, nullptr, nullptr, cls.hInstance, nullptr);
  if (!window) return 4;
  p::WriteMarker(argv[1], L"ready");
  MSG msg;
  // Stops on 0, the quit message, and also on -1, an error.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
