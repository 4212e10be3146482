#pragma once
// Small pieces shared by the p_ helper programs.
#include <windows.h>
// shellapi.h needs the types of windows.h first.
#include <shellapi.h>

namespace p {

// The program's arguments as wide text (argv[0] is the program).
inline wchar_t** Arguments(int& argc) { return CommandLineToArgvW(GetCommandLineW(), &argc); }

// Creates (or replaces) a small text file: the helper's observable trace.
inline bool WriteMarker(const wchar_t* path, const wchar_t* text) {
  HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  WriteFile(file, text, DWORD(lstrlenW(text) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return true;
}

inline bool Exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace p
