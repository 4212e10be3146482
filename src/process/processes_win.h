#pragma once
#include <windows.h>

#include <cstdint>
#include <vector>

namespace zh {

// Running process ids in the system's order: room for 1024, then once 2048.
std::vector<uint32_t> EnumerateProcesses();

// Token (query, impersonate, duplicate) of the shell of the installer's own session:
// the explorer.exe there that owns the shell window, else the first one there
// (proc::ChooseShell). Null when there is none; the caller closes it. The
// process taken is logged.
// logChoice false: for callers that may run on the report client's threads or
// inside the installer log's own file opening, which must not log.
HANDLE ShellToken(bool logChoice = true);

// The shell's token as an impersonation token of the given level (query, and
// impersonate for SecurityImpersonation), for running opens as that user or
// asking what that user may do. Null when there is no shell; not logged.
HANDLE ShellImpersonationToken(SECURITY_IMPERSONATION_LEVEL level);

}  // namespace zh
