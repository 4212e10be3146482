#include <windows.h>
#include <io.h>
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

FILE* OpenLogFile(const std::wstring& path) {
  return zh::userfile::OpenStream(path, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  zh::userfile::Disposition::kOpenAlways,
                                  zh::userfile::Channel::kDebugger, DELETE);
}

bool MoveOpenLogFile(FILE* file, const std::wstring& path, const std::wstring& backup) {
  HANDLE h = HANDLE(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE) return false;
  if (!zh::userfile::IsFileAt(h, path, zh::userfile::Channel::kDebugger)) return false;
  return zh::userfile::RenameFileByHandle(h, backup, zh::userfile::Channel::kDebugger);
}

}  // namespace minilib
