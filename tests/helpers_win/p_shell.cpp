// p_shell <shell|plain> <ready-file> <stop-file>: a stand-in for a shell.
// Copies of it run under the name explorer.exe. "shell" makes a window of its
// own the desktop's shell window (waiting, bounded, while another test's
// stand-in holds that place); "plain" owns no window. The ready file then
// holds this process's id in decimal (ASCII), or "failed". Runs, handling its
// messages, until the stop file exists (at most two minutes), and deletes the
// ready file as it ends.
#include <windows.h>

#include <string>

#include "p_common_win.h"

namespace {

bool WriteAscii(const wchar_t* path, const std::string& text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
  return written == text.size();
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// user32 exports it without a declaration in the SDK headers.
using SetShellWindowFn = BOOL(WINAPI*)(HWND);

bool BecomeShell() {
  auto set = reinterpret_cast<SetShellWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetShellWindow")));
  if (!set) return false;
  WNDCLASSW cls{};
  cls.lpfnWndProc = &DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = L"p_shell";
  if (!RegisterClassW(&cls)) return false;
  HWND window = CreateWindowExW(0, cls.lpszClassName, L"p_shell", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, cls.hInstance, nullptr);
  if (!window) return false;
  // Only one shell window per desktop: wait while another holds it.
  for (int i = 0; i < 1200; ++i) {
    if (set(window) && GetShellWindow() == window) return true;
    Pump();
    Sleep(50);
  }
  return false;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 4) return 2;
  const bool shell = std::wstring(argv[1]) == L"shell";
  const bool ok = !shell || BecomeShell();
  WriteAscii(argv[2], ok ? std::to_string(GetCurrentProcessId()) : "failed");
  for (int i = 0; i < 2400 && !p::Exists(argv[3]); ++i) {
    Pump();
    Sleep(50);
  }
  DeleteFileW(argv[2]);
  return ok ? 0 : 1;
}
