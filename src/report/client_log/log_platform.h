#pragma once
// The few operating-system services the client log needs, one file per platform.
#include <cstdint>
#include <cstdio>
#include <string>

namespace minilib {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

LocalTime LocalTimeNow();
uint32_t CurrentThreadId();

// Directory of the host process's executable, without a trailing separator.
std::wstring ExecutableDirectory();
extern const wchar_t kPathSeparator;

// Opened shared for reading and writing with other processes, binary: the
// writer does its own line-end translation so both builds write the same bytes.
FILE* OpenLogFile(const std::wstring& path, bool truncate);
void RemoveLogFile(const std::wstring& path);
void RenameLogFile(const std::wstring& from, const std::wstring& to);

}  // namespace minilib
