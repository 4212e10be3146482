#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace zh {

// Full image path of an opened process (at most 260 characters); false with
// the system error left in GetLastError.
bool ProcessImagePath(HANDLE process, std::wstring& path);

// The process's image file name without directory, lower-cased; empty when it
// cannot be opened or queried.
std::wstring ProcessBaseNameOf(uint32_t pid);

// Posts a close message to every top-level window of `pid`; when there was
// one, waits up to a second for the process (opened with synchronise access)
// to end.
void AskWindowsToClose(uint32_t pid, HANDLE process);

}  // namespace zh
