#include <windows.h>
#include <share.h>

#include "log_platform.h"

namespace minilib {

const wchar_t kPathSeparator = L'\\';

LocalTime LocalTimeNow() {
  SYSTEMTIME st{};
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

std::wstring ExecutableDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    if (n == 0) return L".";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto slash = path.rfind(L'\\');
  return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

FILE* OpenLogFile(const std::wstring& path, bool truncate) {
  return _wfsopen(path.c_str(), truncate ? L"wb" : L"ab", _SH_DENYNO);
}

void RemoveLogFile(const std::wstring& path) { DeleteFileW(path.c_str()); }

void RenameLogFile(const std::wstring& from, const std::wstring& to) {
  MoveFileW(from.c_str(), to.c_str());
}

}  // namespace minilib
