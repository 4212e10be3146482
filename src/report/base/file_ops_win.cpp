#include <windows.h>

#include "common/text.h"
#include "files/user_file_win.h"
#include "report/base/file_ops.h"

namespace dovaze {

bool PathExists(const std::string& path) {
  return GetFileAttributesW(zh::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Through the user-folder layer: the store's files lie in the user's folder,
// where a planted link must not turn a clean-up into a delete elsewhere.
bool RemoveFile(const std::string& path) {
  return zh::userfile::RemoveFile(zh::Utf8ToWide(path), zh::userfile::Channel::kClientLog);
}

bool RenameFile(const std::string& from, const std::string& to, std::string& error) {
  if (zh::userfile::RenameFile(zh::Utf8ToWide(from), zh::Utf8ToWide(to),
                               zh::userfile::Channel::kClientLog))
    return true;
  error = "system error " + std::to_string(GetLastError());
  return false;
}

}  // namespace dovaze
