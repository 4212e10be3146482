#include <windows.h>

#include "common/text.h"
#include "report/base/file_ops.h"

namespace dovaze {

bool PathExists(const std::string& path) {
  return GetFileAttributesW(zh::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool RemoveFile(const std::string& path) {
  if (DeleteFileW(zh::Utf8ToWide(path).c_str())) return true;
  DWORD e = GetLastError();
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
}

bool RenameFile(const std::string& from, const std::string& to, std::string& error) {
  if (MoveFileExW(zh::Utf8ToWide(from).c_str(), zh::Utf8ToWide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING))
    return true;
  error = "system error " + std::to_string(GetLastError());
  return false;
}

}  // namespace dovaze
