/*
 * Each operation is one system call, with errno telling why it failed.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "report/base/file_ops.h"

namespace dovaze {

bool PathExists(const std::string& path) {
  // lstat looks at a symbolic link itself, so one whose target is gone still exists here.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

bool RenameFile(const std::string& from, const std::string& to, std::string& error) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  error = std::strerror(errno);
  return false;
}

}  // namespace dovaze
