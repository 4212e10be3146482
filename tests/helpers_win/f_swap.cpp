// Tries, again and again, to swap a program file for another one, the way an
// attacker would between its signature check and its start.
// f_swap <target> <genuine> <impostor> <ready-file> <stop-file> <report-file>
// Puts the impostor in place, then the genuine program, by copy and replace,
// until the stop file exists (at most a minute). The report counts the swaps
// that went through and those refused because the target was held; the first
// of each also leaves "<report>.swapped" and "<report>.refused" at once, so a
// test can go on until both have happened.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

int Run(int argc, wchar_t** argv) {
  if (argc != 7) return 2;
  const std::wstring target = argv[1], staged = target + L".swap";
  const wchar_t* sources[] = {argv[3], argv[2]};
  long swaps = 0, refused = 0, other = 0;
  const std::wstring swappedMark = std::wstring(argv[6]) + L".swapped";
  const std::wstring refusedMark = std::wstring(argv[6]) + L".refused";
  auto mark = [](const std::wstring& path) {
    CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  };
  bool ready = false;
  const DWORD until = GetTickCount() + 60000;
  while (!Exists(argv[5]) && GetTickCount() < until) {
    for (const wchar_t* source : sources) {
      if (!CopyFileW(source, staged.c_str(), FALSE)) continue;
      if (MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (swaps++ == 0) mark(swappedMark);
      } else {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
          if (refused++ == 0) mark(refusedMark);
        } else {
          ++other;
        }
      }
    }
    if (!ready) {
      CloseHandle(CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ready = true;
    }
  }
  // The genuine program is left in place.
  CopyFileW(argv[2], target.c_str(), FALSE);
  const std::string report = "swaps=" + std::to_string(swaps) +
                             " refused=" + std::to_string(refused) +
                             " other=" + std::to_string(other) + "\n";
  HANDLE f = CreateFileW(argv[6], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 3;
  DWORD put = 0;
  WriteFile(f, report.data(), DWORD(report.size()), &put, nullptr);
  CloseHandle(f);
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  return argv ? Run(argc, argv) : 2;
}
