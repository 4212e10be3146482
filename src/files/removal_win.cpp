#include "files/removal_win.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <vector>

#include "files/held_list_win.h"
#include "files/held_win.h"
#include "files/removal.h"
#include "files/restart_removal_win.h"
#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

constexpr char kRemoveDirectory[] = "EnsureRemoveDirectory";
constexpr char kDeleteFile[] = "EnsureDeleteFile";

bool ScheduleAtRestart(const std::wstring& path) { return ScheduleRemovalAtRestart(path); }

// Opens the member itself, relative to the folder held (its path is not
// looked up again), never a link's target where the system honours that.
// Without delete sharing, so that while it is held nobody can rename or
// replace it (a directory swapped for a junction between its check and its
// use).
HANDLE OpenNoFollow(HANDLE parent, const std::wstring& name, DWORD access) {
  held::Want want;
  want.eitherKind = true;
  want.access = access;
  return held::OpenMember(parent, name, want);
}

using held::FinalPath;
using Listed = held::Member;

// What the handle holds, against the listing's entry and the path it must
// have: its parent's final path and the member's name.
OpenedVerdict Judge(HANDLE handle, const Listed& listed, const std::wstring& parentFinal) {
  OpenedMember opened;
  // The attributes alone: the whole information would ask for the volume's
  // serial number too, which Wine fetches from its mount manager process.
  FILE_BASIC_INFO info{};
  if (GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) {
    opened.directory = info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    opened.reparsePoint = info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  }
  opened.samePath = held::IsOwnMember(handle, parentFinal, listed.name);
  return JudgeOpened(listed.attributes & FILE_ATTRIBUTE_DIRECTORY, opened);
}

// Removes what the handle holds once it is closed: for a link the link
// itself, since the handle was opened without following it.
bool MarkForDeletion(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

bool DeleteInUseOrFail(const std::wstring& path, DWORD error) {
  if (FileDeleteNeedsRestart(error)) {
    ZH_LOG_AS(log::kError, kDeleteFile) << "file is used[" << uint32_t(error) << "]: " << path;
    return ScheduleAtRestart(path);
  }
  ZH_LOG_AS(log::kError, kDeleteFile) << "delete file failed: " << path;
  return false;
}

// A file member, or a link of either kind: deleted through a handle that was
// checked to hold that very object.
void DeleteMember(HANDLE parent, const std::wstring& path, const Listed& listed,
                  const std::wstring& parentFinal) {
  win::Handle handle(OpenNoFollow(parent, listed.name, DELETE));
  if (!handle) {
    DeleteInUseOrFail(path, GetLastError());
    return;
  }
  const bool link = listed.attributes & FILE_ATTRIBUTE_REPARSE_POINT;
  switch (DecideDeletion(link, Judge(handle.get(), listed, parentFinal))) {
    case Deletion::kLeaveOutside:
      ZH_LOG_AS(log::kError, kRemoveDirectory) << "link leads out of the tree, left: " << path;
      return;
    case Deletion::kLeaveChanged:
      ZH_LOG_AS(log::kError, kRemoveDirectory) << "member changed while removing, left: " << path;
      return;
    case Deletion::kDelete:
      break;
  }
  if (!MarkForDeletion(handle.get())) {
    DeleteInUseOrFail(path, GetLastError());
    return;
  }
  handle.reset();
  if (link) {
    ZH_LOG_AS(log::kInfo, kRemoveDirectory) << "unlink: " << path;
  } else {
    ZH_LOG_AS(log::kInfo, kDeleteFile) << "delete file successfully: " << path;
  }
}

bool RemoveHeld(win::Handle dir, bool canDelete, const std::wstring& path,
                const std::vector<std::wstring>& exclusions);

void DescendMember(HANDLE parent, const std::wstring& path, const Listed& listed,
                   const std::wstring& parentFinal) {
  win::Handle handle(OpenNoFollow(parent, listed.name, DELETE | FILE_LIST_DIRECTORY));
  bool canDelete = true;
  if (!handle && GetLastError() == ERROR_SHARING_VIOLATION) {
    // Held open by someone who refuses deletion: still emptied, then its
    // own removal falls to the restart.
    handle.reset(OpenNoFollow(parent, listed.name, FILE_LIST_DIRECTORY));
    canDelete = false;
  }
  if (!handle) {
    ZH_LOG_AS(log::kError, kRemoveDirectory) << "find failed: " << uint32_t(GetLastError());
    return;
  }
  switch (Judge(handle.get(), listed, parentFinal)) {
    case OpenedVerdict::kAsListed:
      RemoveHeld(std::move(handle), canDelete, path, {});
      return;
    case OpenedVerdict::kLinkItself:
      // Swapped for a link since it was listed: the link alone goes.
      if (canDelete && MarkForDeletion(handle.get())) {
        ZH_LOG_AS(log::kInfo, kRemoveDirectory) << "unlink: " << path;
      } else {
        ZH_LOG_AS(log::kError, kRemoveDirectory)
            << "unlink failed[" << uint32_t(GetLastError()) << "]: " << path;
      }
      return;
    case OpenedVerdict::kElsewhere:
      ZH_LOG_AS(log::kError, kRemoveDirectory) << "link leads out of the tree, left: " << path;
      return;
    case OpenedVerdict::kChanged:
      ZH_LOG_AS(log::kError, kRemoveDirectory) << "member changed while removing, left: " << path;
      return;
  }
}

// Empties and removes the directory the handle holds (the exclusions name
// members of this folder only); the handle is kept until the end so the
// directory cannot be swapped underneath.
bool RemoveHeld(win::Handle dir, bool canDelete, const std::wstring& path,
                const std::vector<std::wstring>& exclusions) {
  ZH_LOG_AS(log::kInfo, kRemoveDirectory) << "removing directory: " << path;
  std::vector<Listed> members;
  DWORD listError = 0;
  const bool listed = held::ListFolder(dir.get(), members, listError);
  if (!listed && members.empty()) {
    ZH_LOG_AS(log::kError, kRemoveDirectory) << "find failed: " << uint32_t(listError);
    return false;
  }
  const std::wstring final = FinalPath(dir.get());
  for (const Listed& m : members) {
    const std::wstring member = path + L"\\" + m.name;
    switch (ClassifyMember(m.name, m.attributes, exclusions)) {
      case MemberAction::kIgnore:
        break;
      case MemberAction::kExcluded:
        ZH_LOG_AS(log::kInfo, kRemoveDirectory)
            << "skip file(directory) because exclude: " << m.name;
        break;
      case MemberAction::kDescend:
        DescendMember(dir.get(), member, m, final);
        break;
      case MemberAction::kDeleteFile:
      case MemberAction::kUnlink:
        DeleteMember(dir.get(), member, m, final);
        break;
    }
  }
  if (!listed) {
    ZH_LOG_AS(log::kError, kRemoveDirectory) << "find next failed: " << uint32_t(listError);
    return false;
  }
  ZH_LOG_AS(log::kInfo, kRemoveDirectory) << "deleting directory: " << path;
  DWORD error = 0;
  if (canDelete) {
    if (MarkForDeletion(dir.get())) return true;
    error = GetLastError();
    dir.reset();
  } else {
    dir.reset();
    if (RemoveDirectoryW(path.c_str())) return true;
    error = GetLastError();
  }
  switch (ClassifyDirectoryFailure(error)) {
    case DirectoryFailure::kGone:
      return true;
    case DirectoryFailure::kRestart:
      ZH_LOG_AS(log::kError, kRemoveDirectory)
          << "directory is used[" << uint32_t(error) << "]: " << path;
      return ScheduleAtRestart(path);
    case DirectoryFailure::kFailed:
      break;
  }
  ZH_LOG_AS(log::kError, kRemoveDirectory)
      << "remove directory error[" << uint32_t(error) << "]: " << path;
  return false;
}

}  // namespace

bool EnsureDeleteFile(const std::wstring& path) {
  if (DeleteFileW(path.c_str())) {
    ZH_LOG(log::kInfo) << "delete file successfully: " << path;
    return true;
  }
  return DeleteInUseOrFail(path, GetLastError());
}

namespace {

// The final paths of the protected folders as well as their names: a folder
// reached under another spelling (a volume name, a device, a share) is known
// by where its handle really leads.
const std::vector<std::wstring>& ProtectedFinalPaths() {
  static const std::vector<std::wstring> paths = [] {
    std::vector<std::wstring> out = ProtectedFolders();
    const size_t named = out.size();
    for (size_t i = 0; i < named; ++i) {
      win::Handle h(held::OpenRootFolder(out[i]));
      if (h) out.push_back(held::FinalPath(h.get()));
    }
    return out;
  }();
  return paths;
}

enum class Reached { kOk, kLink, kFailed };

// Opens the directory by walking to it from its volume's root, each component
// opened relative to its parent without following a link.
Reached OpenTarget(const std::wstring& path, win::Handle& dir, bool& canDelete) {
  // Always from the volume: the user's own folders are no trusted root for a
  // removal, which runs with the installer's rights (the user may have put a
  // link in place of the roaming folder itself).
  WalkPlan plan = PlanWalk(LongFormOf(path));
  std::wstring root = std::move(plan.root);
  std::vector<std::wstring> parts = std::move(plan.parts);
  if (root.empty() || parts.empty()) {
    SetLastError(ERROR_BAD_PATHNAME);
    return Reached::kFailed;
  }
  win::Handle folder(held::OpenRootFolder(root));
  if (!folder) return Reached::kFailed;
  std::wstring final = held::FinalPath(folder.get());
  for (size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    held::Want want;
    want.folder = true;
    want.access = FILE_LIST_DIRECTORY | FILE_TRAVERSE | (last ? DELETE : 0);
    win::Handle next;
    held::Opened opened = held::OpenChild(folder.get(), final, parts[i], want, next);
    if (last && opened == held::Opened::kFailed && GetLastError() == ERROR_SHARING_VIOLATION) {
      // Held open by someone who refuses deletion: still emptied, then its
      // own removal falls to the restart.
      want.access = FILE_LIST_DIRECTORY | FILE_TRAVERSE;
      opened = held::OpenChild(folder.get(), final, parts[i], want, next);
      canDelete = false;
    }
    if (opened == held::Opened::kLink) return Reached::kLink;
    if (opened == held::Opened::kWrongKind) SetLastError(ERROR_DIRECTORY);
    if (opened != held::Opened::kOk) return Reached::kFailed;
    final = held::FinalPath(next.get());
    folder = std::move(next);
  }
  dir = std::move(folder);
  return Reached::kOk;
}

std::wstring WithoutLongPrefix(std::wstring path) {
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

}  // namespace

bool EnsureRemoveDirectory(const std::wstring& path, const std::vector<std::wstring>& exclusions) {
  // Not as the signed-in user: members in use are scheduled at restart,
  // which only the installer's own rights can do. The walk keeps links out.
  win::Handle dir;
  bool canDelete = true;
  switch (OpenTarget(path, dir, canDelete)) {
    case Reached::kLink:
      ZH_LOG(log::kError) << "path is a link: " << path;
      return false;
    case Reached::kFailed: {
      // Read before anything is logged: writing a line can change it.
      const uint32_t error = GetLastError();
      ZH_LOG(log::kInfo) << "removing directory: " << path;
      ZH_LOG(log::kError) << "find failed: " << error;
      return false;
    }
    case Reached::kOk:
      break;
  }
  // Where the handle really leads, whatever spelling reached it.
  if (RefuseRemoval(WithoutLongPrefix(held::FinalPath(dir.get())), ProtectedFinalPaths()) !=
      RemovalRefusal::kNone) {
    ZH_LOG(log::kError) << "refuse to remove a system folder: " << path;
    return false;
  }
  return RemoveHeld(std::move(dir), canDelete, path, exclusions);
}

std::wstring LongFormOf(const std::wstring& path) {
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
  }
  if (n == 0 || n >= full.size()) return path;
  full.resize(n);
  // Short (8.3) spellings: only an existing path can be expanded.
  std::wstring longer(MAX_PATH, L'\0');
  n = GetLongPathNameW(full.c_str(), longer.data(), DWORD(longer.size()));
  if (n >= longer.size()) {
    longer.resize(n + 1);
    n = GetLongPathNameW(full.c_str(), longer.data(), DWORD(longer.size()));
  }
  if (n == 0 || n >= longer.size()) return full;
  longer.resize(n);
  return longer;
}

std::vector<std::wstring> ProtectedFolders() {
  std::vector<std::wstring> out;
  auto add = [&](const std::wstring& folder) {
    if (!folder.empty()) out.push_back(LongFormOf(folder));
  };
  win::Handle shellUser(ShellToken());
  for (HANDLE token : {HANDLE(nullptr), shellUser.get()}) {
    for (int csidl :
         {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
          CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_PROFILE}) {
      wchar_t folder[MAX_PATH] = {};
      if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, token, SHGFP_TYPE_CURRENT, folder)))
        add(folder);
    }
  }
  // The 64-bit program folder is not what a 32-bit process is told above.
  wchar_t native[MAX_PATH] = {};
  const DWORD n = GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH);
  if (n > 0 && n < MAX_PATH) add(native);
  return out;
}

}  // namespace zh
