#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace zh {

// Running process ids in the system's order: room for 1024, then once 2048.
std::vector<uint32_t> EnumerateProcesses();

// Token (query + impersonate) of the first process whose image is exactly
// "explorer.exe": the signed-in user's shell. Null when there is none; the
// caller closes it.
HANDLE ShellToken();

}  // namespace zh
