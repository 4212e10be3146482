/*
 * Runs the current executable again as a child and waits for it with a time limit. StartSelf
 * returns an open process handle, which WaitSelf closes, so one value is good for one wait.
 */
#include <windows.h>

#include "common/text.h"
#include "self_process.h"

namespace client_log_testing {

long long StartSelf(const std::string& filter, const std::string& name, const std::string& value) {
  std::wstring exe(MAX_PATH, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, exe.data(), DWORD(exe.size()));
  // On truncation the call returns the full buffer size, so n equal to the size is a failure too.
  if (n == 0 || n >= exe.size()) return 0;
  exe.resize(n);
  std::wstring command =
      L"\"" + exe + L"\" --gtest_brief=1 --gtest_filter=" + zh::Utf8ToWide(filter);
  // The child takes this process's environment as it is at the start; the
  // variable is taken back at once so that later children get their own.
  const std::wstring variable = zh::Utf8ToWide(name);
  if (!SetEnvironmentVariableW(variable.c_str(), zh::Utf8ToWide(value).c_str())) return 0;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, hence the writable buffer.
  BOOL started = CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                nullptr, &startup, &info);
  SetEnvironmentVariableW(variable.c_str(), nullptr);
  if (!started) return 0;
  CloseHandle(info.hThread);
  return reinterpret_cast<long long>(info.hProcess);
}

int WaitSelf(long long process, int seconds) {
  HANDLE h = reinterpret_cast<HANDLE>(process);
  if (!h) return -1;
  int code = -1;
  if (WaitForSingleObject(h, DWORD(seconds) * 1000) == WAIT_OBJECT_0) {
    DWORD exit_code = 0;
    if (GetExitCodeProcess(h, &exit_code)) code = int(exit_code);
  } else {
    TerminateProcess(h, 9);
    // TerminateProcess returns before the process is gone, so its end is awaited for up to ten
    // seconds; code stays -1.
    WaitForSingleObject(h, 10000);
  }
  CloseHandle(h);
  return code;
}

}  // namespace client_log_testing
