#pragma once
// The few file operations the store needs beyond SQLite, on plain system
// calls: std::filesystem would pull the library's file streams and locales
// into the DLL. Paths are UTF-8 text.
#include <string>

namespace dovaze {

bool PathExists(const std::string& path);
// True when the file is gone afterwards (removed, or there was none).
bool RemoveFile(const std::string& path);
// Replaces `to` if it exists; false with the system's reason in `error`.
bool RenameFile(const std::string& from, const std::string& to, std::string& error);

}  // namespace dovaze
