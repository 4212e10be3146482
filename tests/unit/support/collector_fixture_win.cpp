// Under Wine the tests reach the native collector on the Linux side of the
// loopback: it is started as a Unix program, with Unix paths.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "collector_fixture.h"
#include "common/text.h"

namespace testing_collector {

namespace {

// Wine's own mapping of a Windows path to the Unix one.
std::string UnixPath(const std::string& windows_path) {
  using ToUnix = char*(__cdecl*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return windows_path;
  std::wstring wide = zh::Utf8ToWide(windows_path);
  char* unix_path = to_unix(wide.c_str());
  if (!unix_path) return windows_path;
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

std::wstring Quoted(const std::string& arg) { return L"\"" + zh::Utf8ToWide(arg) + L"\""; }

}  // namespace

std::string CollectorBinary() {
  const char* path = std::getenv("ZH_NATIVE_COLLECTOR");
  return path ? path : "";
}

long long SpawnCollector(const std::vector<std::string>& argv) {
  // argv[0] is already a Unix path; file arguments are Windows paths here.
  std::wstring command = Quoted(argv[0]);
  for (size_t i = 1; i < argv.size(); ++i) {
    bool path_value =
        argv[i - 1] == "--port-file" || argv[i - 1] == "--out" || argv[i - 1] == "--while-exists";
    command += L" " + Quoted(path_value ? UnixPath(argv[i]) : argv[i]);
  }
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Wine starts a Unix program but hands back no process for it, so the
  // call reports failure; the service's port file tells whether it runs, and
  // it ends when its "alive" file goes.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                     &pi)) {
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return -1;
}

void EndCollector(long long) {}

void SleepMs(int ms) { Sleep(DWORD(ms)); }

}  // namespace testing_collector
