#pragma once
// The name a held file is handed on by: the shell and the loader are given
// the file's own final name, with every link resolved, not the caller's path.
#include <string>
#include <string_view>

namespace zh {

// A final name as the system reports it for an open file ("\\?\C:\dir\f.exe"
// or "\\?\UNC\server\share\f.exe") in the plain form the shell accepts
// ("C:\dir\f.exe", "\\server\share\f.exe"). Empty for any other form (a
// volume GUID name, a device path, a bare prefix), which is not handed on.
std::wstring PlainFinalPath(std::wstring_view finalName);

// The folder part of a plain path, without its trailing separator
// ("C:\dir\f.exe" -> "C:\dir", "C:\f.exe" -> "C:\"); empty when there is none.
std::wstring FolderOfPath(std::wstring_view path);

}  // namespace zh
