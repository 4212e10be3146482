/*
 * Backs the installer log with C stdio and POSIX calls: a log file, the local clock, process and
 * thread ids, an echo to stdout and folder creation. A null FILE pointer stands for a closed log,
 * so Write and Close may be called in any state. Both log and echo output are flushed at once.
 */
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "common/text.h"
#include "installer/installer_log.h"

namespace zh::log {

struct LogFile::Impl {
  std::FILE* f = nullptr;
};

LogFile::LogFile() : impl_(std::make_unique<Impl>()) {}
LogFile::~LogFile() { Close(); }
bool LogFile::Open(const std::string& path) {
  Close();
  impl_->f = std::fopen(path.c_str(), "ab");
  return impl_->f != nullptr;
}
bool LogFile::IsOpen() const { return impl_->f != nullptr; }
void LogFile::Write(std::string_view data) {
  if (!impl_->f) return;
  std::fwrite(data.data(), 1, data.size(), impl_->f);
  std::fflush(impl_->f);
}
void LogFile::Close() {
  if (impl_->f) std::fclose(impl_->f);
  impl_->f = nullptr;
}

LocalTime NowLocal() {
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // Seconds and milliseconds come from one clock reading, so they agree: 1700000000123 ms gives
  // 1700000000 s and 123 ms.
  std::time_t secs = std::time_t(ms / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,    tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     int(ms % 1000)};
}

uint32_t CurrentPid() { return uint32_t(getpid()); }
uint32_t CurrentTid() { return uint32_t(syscall(SYS_gettid)); }
void EchoLines(const std::string& lines) noexcept {
  std::fwrite(lines.data(), 1, lines.size(), stdout);
  std::fflush(stdout);
}

bool CreateDirectories(const std::wstring& folder) {
  std::string path = WideToUtf8(folder);
  // For "/a/b" this makes "/a", then "/a/b". Levels that exist make mkdir fail, which is ignored;
  // the stat below decides the result.
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      std::string part = path.substr(0, i);
      mkdir(part.c_str(), 0755);
    }
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace zh::log
