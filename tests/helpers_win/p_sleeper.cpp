// p_sleeper [mutex-name [ready-file]]: holds the named mutex (so a probe can
// tell whether this process still lives), writes the ready file, sleeps until
// it is ended. Copies of it stand in for the client's programs.
#include <windows.h>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  HANDLE alive = argc > 1 ? CreateMutexW(nullptr, TRUE, argv[1]) : nullptr;
  if (argc > 2) p::WriteMarker(argv[2], L"ready");
  Sleep(INFINITE);
  CloseHandle(alive);
  return 0;
}
