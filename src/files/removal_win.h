#pragma once
// Removal that never fails merely because a file is in use: what cannot go
// now is handed to the system's removal at the next restart.
#include <string>
#include <vector>

namespace zh {

// True when the file is gone or its deletion is scheduled.
bool EnsureDeleteFile(const std::wstring& path);

// True when the directory is gone or its removal is scheduled; false when it
// could not be listed or is itself a link. Members are opened without
// following links and checked by handle before anything is done to them: a
// link is unlinked, never entered. The exclusions apply to its own members
// only.
bool EnsureRemoveDirectory(const std::wstring& path, const std::vector<std::wstring>& exclusions);

// The path made absolute, with short (8.3) components expanded when it
// exists.
std::wstring LongFormOf(const std::wstring& path);

// The Windows, system, program-files and user-profile folders of this
// machine (the installer's user and the signed-in one), which a removal never
// takes.
std::vector<std::wstring> ProtectedFolders();

}  // namespace zh
