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
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return L".";
  std::string path(buf, size_t(n));
  auto slash = path.rfind('/');
  return zh::Utf8ToWide(slash == std::string::npos ? "." : path.substr(0, slash));
}

FILE* OpenLogFile(const std::wstring& path) {
  return std::fopen(zh::WideToUtf8(path).c_str(), "ab");
}

bool MoveOpenLogFile(FILE* file, const std::wstring& path, const std::wstring& backup) {
  struct stat open {
  }, named{};
  std::string from = zh::WideToUtf8(path);
  if (fstat(fileno(file), &open) != 0 || stat(from.c_str(), &named) != 0) return false;
  if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return false;
  return std::rename(from.c_str(), zh::WideToUtf8(backup).c_str()) == 0;
}

}  // namespace minilib
