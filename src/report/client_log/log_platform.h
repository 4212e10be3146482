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
// Opened so that another process may rename it while this one writes.
FILE* OpenLogFile(const std::wstring& path);
// Moves the file the stream writes to the backup name, replacing it, when
// that file is still the one named path: another installer may have moved it
// already, and the file at path is then a new log. False when not moved.
bool MoveOpenLogFile(FILE* file, const std::wstring& path, const std::wstring& backup);
// Whether the stream's file is still the one named path (not moved away by
// another installer's rotation, nor removed).
bool IsLogFileAt(FILE* file, const std::wstring& path);

// The lock every writer of the file, in any process, holds while it appends a
// batch and decides on rotation. Taken on the open file itself, so it moves
// with the file when another writer renames it. Never waits: false when
// another writer holds it. Two streams of one process exclude each other too.
bool TryLockLogFile(FILE* file);
void UnlockLogFile(FILE* file);
// Tells a debugger, never the log itself, that a batch went out without the
// lock.
void NoteUnlockedWrite();

}  // namespace minilib
