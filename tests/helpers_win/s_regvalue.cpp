// s_regvalue <HKCU|HKLM> <key> <value name> [32|64]: prints the value's type
// and size ("type=1 size=52"), with " dword=N" for a REG_DWORD, or "missing".
// Names the value "" for the default value. 32 or 64 reads that registry view
// of a 64-bit host (without it, the view of this program's own bitness).
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 4 && argc != 5) {
    std::printf("usage: s_regvalue HKCU|HKLM key value [32|64]");
    return 2;
  }
  REGSAM view = 0;
  if (argc == 5) view = std::wcscmp(argv[4], L"64") == 0 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY root = std::wcscmp(argv[1], L"HKLM") == 0 ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, argv[2], 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    std::printf("missing");
    return 0;
  }
  DWORD type = 0, size = 0;
  BYTE data[4096];
  size = sizeof data;
  LONG rc = RegQueryValueExW(key, argv[3][0] ? argv[3] : nullptr, nullptr, &type, data, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    std::printf("missing");
    return 0;
  }
  std::printf("type=%lu size=%lu", type, size);
  if (type == REG_DWORD && size == 4) std::printf(" dword=%lu", *reinterpret_cast<DWORD*>(data));
  return 0;
}
