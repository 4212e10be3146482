// Holds a file open until told to stop, so removal and digest tests meet a
// file that is in use.
// f_hold <file> nodelete|noread <ready-marker> <stop-marker>
//   nodelete: others may read and write it, but not delete it;
//   noread:   no sharing at all, so it cannot even be read.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

int Run(int argc, wchar_t** argv) {
  if (argc != 5) return 2;
  const DWORD share = wcscmp(argv[2], L"noread") == 0 ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 3;
  HANDLE ready = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 4;
  CloseHandle(ready);
  // Bounded, so a failed test never leaves it behind for long.
  for (int i = 0; i < 6000 && GetFileAttributesW(argv[4]) == INVALID_FILE_ATTRIBUTES; ++i)
    Sleep(20);
  CloseHandle(file);
  return 0;
}

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
