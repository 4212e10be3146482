#include "files/removal_win.h"

#include <windows.h>

#include "files/removal.h"
#include "installer/installer_log.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

bool ScheduleAtRestart(const std::wstring& path) {
  return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace

bool EnsureDeleteFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) {
    ZH_LOG(log::kInfo) << "delete file successfully: " << path;
    return true;
  }
  const DWORD error = GetLastError();
  if (FileDeleteNeedsRestart(error)) {
    ZH_LOG(log::kError) << "file is used[" << uint32_t(error) << "]: " << path;
    return ScheduleAtRestart(path);
  }
  ZH_LOG(log::kError) << "delete file failed: " << path;
  return false;
}

bool EnsureRemoveDirectory(const std::wstring& path, const std::vector<std::wstring>& exclusions) {
  ZH_LOG(log::kInfo) << "removing directory: " << path;
  WIN32_FIND_DATAW entry;
  DWORD listError = 0;
  {
    win::FindHandle find(FindFirstFileW((path + L"\\*").c_str(), &entry));
    if (!find) {
      ZH_LOG(log::kError) << "find failed: " << uint32_t(GetLastError());
      return false;
    }
    do {
      const std::wstring name = entry.cFileName;
      const std::wstring member = path + L"\\" + name;
      switch (ClassifyMember(name, entry.dwFileAttributes, exclusions)) {
        case MemberAction::kIgnore:
          break;
        case MemberAction::kExcluded:
          ZH_LOG(log::kInfo) << "skip file(directory) because exclude: " << name;
          break;
        case MemberAction::kDescend:
          EnsureRemoveDirectory(member, {});
          break;
        case MemberAction::kDeleteFile:
          EnsureDeleteFile(member);
          break;
        case MemberAction::kKeepLink:
          ZH_LOG(log::kInfo) << "skip directory link: " << member;
          break;
      }
    } while (FindNextFileW(find.get(), &entry));
    listError = GetLastError();
  }
  if (listError != ERROR_NO_MORE_FILES) {
    ZH_LOG(log::kError) << "find next failed: " << uint32_t(listError);
    return false;
  }
  ZH_LOG(log::kInfo) << "deleting directory: " << path;
  if (RemoveDirectoryW(path.c_str())) return true;
  const DWORD error = GetLastError();
  switch (ClassifyDirectoryFailure(error)) {
    case DirectoryFailure::kGone:
      return true;
    case DirectoryFailure::kRestart:
      ZH_LOG(log::kError) << "directory is used[" << uint32_t(error) << "]: " << path;
      return ScheduleAtRestart(path);
    case DirectoryFailure::kFailed:
      break;
  }
  ZH_LOG(log::kError) << "remove directory error[" << uint32_t(error) << "]: " << path;
  return false;
}

}  // namespace zh
