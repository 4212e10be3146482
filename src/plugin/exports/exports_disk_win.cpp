// Free-space and file-digest checks for the installer script.
#include <windows.h>
#include <shlwapi.h>

#include "files/disk_space.h"
#include "files/md5_check.h"
#include "files/md5_file_win.h"
#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"

using namespace zh;

// Pops the path, then the size in MiB, and pushes 1 or 0. A failed query also pushes 0, so only
// the log tells it from a full volume.
ZH_EXPORT(CheckDiskFreeSpace) {
  ZH_ENTER(false);
  const std::wstring path = nsis::PopArg();
  // Asked before PopInt, because afterwards a missing size could not be told from a given 0.
  if (nsis::StackEmpty()) {
    ZH_LOG(log::kWarning) << "no size given, read as 0 MiB";
  }
  const int32_t requiredMb = nsis::PopInt();
  // A folder that does not exist yet (the usual install folder before the
  // install) is measured on the volume of its nearest existing ancestor.
  std::wstring measured = path;
  // If D:\Apps exists but D:\Apps\New does not, D:\Apps is measured. A plain file of that name
  // does not count. With no existing folder at all, the path is queried as given.
  for (const std::wstring& folder : FolderAndAncestors(path)) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      measured = folder;
      break;
    }
  }
  ULARGE_INTEGER available{};  // bytes for this user, quotas respected
  if (!GetDiskFreeSpaceExW(measured.c_str(), &available, nullptr, nullptr)) {
    ZH_LOG(log::kError) << "GetDiskFreeSpaceEx failed, error: " << uint32_t(GetLastError());
    nsis::PushInt(0);
    return;
  }
  const uint64_t freeMb = FreeMebibytes(available.QuadPart);
  ZH_LOG(log::kInfo) << path << " free space is " << freeMb << " MBs";
  nsis::PushInt(EnoughSpace(freeMb, requiredMb) ? 1 : 0);
}

ZH_EXPORT(MD5Check) {
  ZH_ENTER(false);
  const std::wstring path = nsis::PopArg();
  const std::wstring expected = nsis::PopArg();
  const bool exists = PathFileExistsW(path.c_str()) != 0;
  std::wstring computedText;
  int computed = 0;
  if (!exists) {
    ZH_LOG(log::kError) << "md5 check error,file not found"
                        << " file path:" << path << " cur file md5:"
                        << " origin file md5:" << expected;
  } else {
    computed = FileDigestText(path, computedText);
  }
  // The result needs both flags, because an empty digest text alone would not say whether the file
  // was missing or could not be digested.
  const Md5CheckCode code = Md5CheckResult(exists, computed != 0, computedText, expected);
  if (code == kMd5Mismatch) {
    ZH_LOG(log::kError) << "md5 check error,code:" << (computed ? 1 : 0) << " file path:" << path
                        << " cur file md5:" << computedText << " origin file md5:" << expected;
  }
  // The script's stack is last in, first out: the last value pushed here is the first one the
  // script pops.
  for (const std::wstring& value : Md5CheckPushes(code, computedText, expected, path))
    nsis::PushString(value.c_str());
}
