/*
 * Supplies the clock, thread id, program folder and file steps of a log that several processes
 * append to. A stream from OpenLogFile is passed to the other file functions, which reach the open
 * file through its descriptor. The name may meanwhile point to another file, so IsLogFileAt
 * compares the two before MoveOpenLogFile renames. No state is kept between calls.
 */
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include "common/text.h"
#include "log_platform.h"

namespace minilib {

const wchar_t kPathSeparator = L'/';

LocalTime LocalTimeNow() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  tm t{};
  time_t secs = tv.tv_sec;
  localtime_r(&secs, &t);
  return {t.tm_year + 1900, t.tm_mon + 1,          t.tm_mday, t.tm_hour, t.tm_min,
          t.tm_sec,         int(tv.tv_usec / 1000)};
}

uint32_t CurrentThreadId() { return uint32_t(syscall(SYS_gettid)); }

std::wstring ExecutableDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the text is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return L".";
  std::string path(buf, size_t(n));
  auto slash = path.rfind('/');
  return zh::Utf8ToWide(slash == std::string::npos ? "." : path.substr(0, slash));
}

FILE* OpenLogFile(const std::wstring& path) {
  // Append mode puts each write at the current end of the file, even after another process has
  // made it longer.
  return std::fopen(zh::WideToUtf8(path).c_str(), "ab");
}

bool IsLogFileAt(FILE* file, const std::wstring& path) {
  struct stat open {
  }, named{};
  if (fstat(fileno(file), &open) != 0 || stat(zh::WideToUtf8(path).c_str(), &named) != 0)
    return false;
  // Device and inode together identify a file whatever its name; a missing path has already given
  // false.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool MoveOpenLogFile(FILE* file, const std::wstring& path, const std::wstring& backup) {
  if (!IsLogFileAt(file, path)) return false;
  return std::rename(zh::WideToUtf8(path).c_str(), zh::WideToUtf8(backup).c_str()) == 0;
}

// flock, not fcntl: its lock belongs to the open file, so two loggers of one
// process exclude each other, and closing another descriptor of the file does
// not drop it.
bool TryLockLogFile(FILE* file) { return flock(fileno(file), LOCK_EX | LOCK_NB) == 0; }

void UnlockLogFile(FILE* file) { flock(fileno(file), LOCK_UN); }

void NoteUnlockedWrite() {}

}  // namespace minilib
