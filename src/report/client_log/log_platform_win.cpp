#include <windows.h>
#include <share.h>

#include "files/user_file_win.h"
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
  return zh::userfile::OpenStream(
      path, FILE_SHARE_READ | FILE_SHARE_WRITE,
      truncate ? zh::userfile::Disposition::kTruncate : zh::userfile::Disposition::kOpenAlways,
      zh::userfile::Channel::kDebugger);
}

void RemoveLogFile(const std::wstring& path) {
  zh::userfile::RemoveFile(path, zh::userfile::Channel::kDebugger);
}

void RenameLogFile(const std::wstring& from, const std::wstring& to) {
  zh::userfile::RenameFile(from, to, zh::userfile::Channel::kDebugger);
}

}  // namespace minilib
