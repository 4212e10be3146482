// p_probe <mutex-name>: exit code 1 when the mutex exists and another process
// holds it, 2 when it exists unowned or abandoned, 0 when there is no such
// object.
#include <windows.h>

#include "p_common_win.h"

int main() {
  int argc = 0;
  wchar_t** argv = p::Arguments(argc);
  if (argc < 2) return 3;
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, argv[1]);
  if (!mutex) return 0;
  const DWORD ret = WaitForSingleObject(mutex, 0);
  if (ret == WAIT_OBJECT_0 || ret == WAIT_ABANDONED) ReleaseMutex(mutex);
  CloseHandle(mutex);
  return ret == WAIT_TIMEOUT ? 1 : 2;
}
