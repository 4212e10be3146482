#pragma once
// Removal that never fails merely because a file is in use: what cannot go
// now is handed to the system's removal at the next restart.
#include <string>
#include <vector>

namespace zh {

// True when the file is gone or its deletion is scheduled.
bool EnsureDeleteFile(const std::wstring& path);

// True when the directory is gone, its removal is scheduled, or its removal
// failed for a reason a restart cannot help; false when it could not be
// listed. The exclusions apply to its own members only.
bool EnsureRemoveDirectory(const std::wstring& path, const std::vector<std::wstring>& exclusions);

}  // namespace zh
