// Holds a file open the way a program that allows renaming does: with delete
// access and every sharing. A removal that opens it without delete sharing
// meets a sharing violation, yet it can still be moved by handle.
// f_hold_movable <file> <ready-marker> <stop-marker> <ended-marker>
#include <windows.h>
#include <shellapi.h>

int Run(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE | DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  // Bounded, so a failed test never leaves it behind for long.
  for (int i = 0; i < 6000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(20);
  CloseHandle(file);
  // Written once the file is let go, so a check can wait for that.
  CloseHandle(CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return 0;
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
