#pragma once
#include <string>

namespace zh {

// Starts a command with no console window and waits at most waitMs for it;
// the process is left running if it takes longer. With an application path
// the system does no search-order lookup of the program.
void RunHidden(const std::wstring& application, const std::wstring& commandLine,
               unsigned long waitMs = 5000);

// Full path of the system's own icacls.exe.
std::wstring SystemIcacls();

}  // namespace zh
