#include <windows.h>

#include <cstdio>

#include "common/text.h"
#include "installer/installer_log.h"
#include "win/scoped_win.h"

namespace zh::log {

struct LogFile::Impl {
  win::Handle file;
};

LogFile::LogFile() : impl_(std::make_unique<Impl>()) {}
LogFile::~LogFile() { Close(); }

bool LogFile::Open(const std::string& path) {
  Close();
  // Others may read the log while the installer runs, but not write to it.
  HANDLE h = CreateFileW(Utf8ToWide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  impl_->file.reset(h);
  SetFilePointer(h, 0, nullptr, FILE_END);
  return true;
}

bool LogFile::IsOpen() const { return bool(impl_->file); }

void LogFile::Write(std::string_view data) {
  if (!impl_->file) return;
  DWORD written = 0;
  // Handed to the system at once, so the line survives the installer being
  // killed; forcing it to the disk as well would cost a disk flush per line
  // on the installer's thread and protects only against the machine failing.
  WriteFile(impl_->file.get(), data.data(), DWORD(data.size()), &written, nullptr);
}

void LogFile::Close() { impl_->file.reset(); }

LocalTime NowLocal() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

uint32_t CurrentPid() { return GetCurrentProcessId(); }
uint32_t CurrentTid() { return GetCurrentThreadId(); }

void EchoLine(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  OutputDebugStringA(line.c_str());
}

bool CreateDirectories(const std::wstring& folder) {
  for (size_t i = 3; i <= folder.size(); ++i) {
    if (i == folder.size() || folder[i] == L'\\' || folder[i] == L'/')
      CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
  }
  DWORD attrs = GetFileAttributesW(folder.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace zh::log
