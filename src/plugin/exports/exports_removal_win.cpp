// Safe removal of a directory tree and withdrawal of restart-time operations.
#include <windows.h>

#include "files/removal.h"
#include "files/removal_pending_win.h"
#include "files/removal_win.h"
#include "installer/installer_log.h"
#include "plugin/nsis_frame_win.h"
#include "report/client/dovaze_client.h"

using namespace zh;

ZH_EXPORT(RemoveDirectoryRecursively) {
  ZH_ENTER(false);
  const std::wstring path = nsis::PopArg();
  const std::wstring exclude = nsis::PopArg();
  if (!RemovalPathLongEnough(path)) {
    ZH_LOG(log::kError) << "remove directory path too short: " << path;
    return;
  }
  // A variable that went empty or wrong in the script must not wipe a volume.
  switch (RefuseRemoval(LongFormOf(path), ProtectedFolders())) {
    case RemovalRefusal::kVolumeRoot:
      ZH_LOG(log::kError) << "refuse to remove a volume root: " << path;
      return;
    case RemovalRefusal::kProtectedFolder:
      ZH_LOG(log::kError) << "refuse to remove a system folder: " << path;
      return;
    case RemovalRefusal::kNone:
      break;
  }
  // The report store stays open between sends; the tree may hold it.
  dovaze::CloseStore();
  // "link\\" would show the link's target's attributes.
  std::wstring named = path;
  while (named.size() > 3 && (named.back() == L'\\' || named.back() == L'/')) named.pop_back();
  const DWORD attributes = GetFileAttributesW(named.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ZH_LOG(log::kError) << "path is not directory: " << path;
    return;
  }
  // Removing "through" a junction or directory link would empty its target.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    ZH_LOG(log::kError) << "path is a link, not removed: " << path;
    return;
  }
  ZH_LOG(log::kInfo) << "will remove directory: " << path;
  std::vector<std::wstring> exclusions;
  if (!exclude.empty()) {
    ZH_LOG(log::kInfo) << "exclude: " << exclude;
    exclusions.push_back(exclude);
  }
  if (!EnsureRemoveDirectory(path, exclusions)) {
    ZH_LOG(log::kError) << "remove directory failed: " << path;
  }
}

ZH_EXPORT(DeletePendingFile) {
  ZH_ENTER(false);
  DeletePendingOperations(nsis::PopArg());
}
