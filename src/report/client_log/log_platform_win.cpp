/*
 * Supplies the clock, thread id, program folder and file steps of a log that several processes
 * append to. What OpenLogFile asks for decides what works later: DELETE access allows the rename
 * through the handle, and delete sharing lets another process rename the open file. The move,
 * identity and lock functions take the stream and borrow its system handle. No state is kept
 * between calls.
 */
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
    // A path that does not fit is cut and the buffer size returned, so only a smaller count means
    // the whole path. The buffer grows 260, 520, 1040 and so on until it fits.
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

namespace {

// The stream keeps owning this handle, so callers must not close it; they test for
// INVALID_HANDLE_VALUE.
HANDLE HandleOf(FILE* file) { return HANDLE(_get_osfhandle(_fileno(file))); }

// One byte far past any size the log reaches: a range lock is mandatory on
// Windows, and one over the text would refuse other writers' appends and
// readers' reads instead of making them wait.
OVERLAPPED LockRange() {
  OVERLAPPED range{};
  range.Offset = 0;
  range.OffsetHigh = 0x7FFFFFFF;
  return range;
}

}  // namespace

bool IsLogFileAt(FILE* file, const std::wstring& path) {
  HANDLE h = HandleOf(file);
  return h != INVALID_HANDLE_VALUE &&
         zh::userfile::IsFileAt(h, path, zh::userfile::Channel::kDebugger);
}

bool MoveOpenLogFile(FILE* file, const std::wstring& path, const std::wstring& backup) {
  if (!IsLogFileAt(file, path)) return false;
  // Renaming by handle moves the very file that was checked, even if the name changes hands in
  // between.
  return zh::userfile::RenameFileByHandle(HandleOf(file), backup, zh::userfile::Channel::kDebugger);
}

bool TryLockLogFile(FILE* file) {
  HANDLE h = HandleOf(file);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED range = LockRange();
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range) != 0;
}

void UnlockLogFile(FILE* file) {
  HANDLE h = HandleOf(file);
  if (h == INVALID_HANDLE_VALUE) return;
  // Unlocking must name exactly the range that was locked, hence the shared LockRange.
  OVERLAPPED range = LockRange();
  UnlockFileEx(h, 0, 1, 0, &range);
}

void NoteUnlockedWrite() {
  OutputDebugStringA(
      "dovaze_report.log: the lock was not had in time; a batch went out without it\n");
}

}  // namespace minilib
