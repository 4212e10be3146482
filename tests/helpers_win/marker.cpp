// Writes "<own path>.ran" and exits: proves whether a planted program ran.
#include <windows.h>

int main() {
  wchar_t path[MAX_PATH + 8] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  lstrcpyW(path + n, L".ran");
  HANDLE f = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
  return 0;
}
