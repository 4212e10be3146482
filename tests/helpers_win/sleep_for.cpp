// sleep_for <ms> [marker-file]: sleeps, then writes the marker file if given.
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  Sleep(argc > 1 ? DWORD(_wtoi(argv[1])) : 1000);
  if (argc > 2) {
    HANDLE f = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  }
  return 0;
}
