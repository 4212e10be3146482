#include "files/restart_removal_win.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "files/name_fold.h"
#include "files/removal_win.h"
#include "files/restart_removal.h"
#include "installer/installer_log.h"
#include "process/processes_win.h"
#include "win/scoped_win.h"

namespace zh {
namespace {

constexpr char kFunction[] = "ScheduleRemovalAtRestart";
// Administrators and SYSTEM only, not inherited from the volume's root.
constexpr wchar_t kPendingSecurity[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

struct LocalFreeTraits {
  using Type = void*;
  static Type Empty() { return nullptr; }
  static bool Valid(Type p) { return p != nullptr; }
  static void Release(Type p) { LocalFree(p); }
};
using LocalMemory = win::Scoped<LocalFreeTraits>;

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return {};
  LocalMemory owned(text);
  return text;
}

// Who "others" are: the signed-in user's own token when that user is not an
// administrator, else the ordinary groups.
class Others {
 public:
  Others() {
    win::Handle shell(ShellToken());
    if (!shell) return;
    HANDLE duplicate = nullptr;
    if (!DuplicateTokenEx(shell.get(), TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr,
                          SecurityIdentification, TokenImpersonation, &duplicate)) {
      // The shell's token is opened for query and impersonation only.
      win::Handle withDuplicate;
      if (DuplicateHandle(GetCurrentProcess(), shell.get(), GetCurrentProcess(),
                          withDuplicate.put(), TOKEN_QUERY | TOKEN_DUPLICATE, FALSE, 0))
        DuplicateTokenEx(withDuplicate.get(), TOKEN_QUERY | TOKEN_IMPERSONATE, nullptr,
                         SecurityIdentification, TokenImpersonation, &duplicate);
    }
    win::Handle token(duplicate);
    if (!token) return;
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL admin = TRUE;
    // An administrator's own session is no less privileged than the
    // installer: the groups speak for the other users then.
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) ||
        !CheckTokenMembership(token.get(), sid, &admin) || admin)
      return;
    token_ = std::move(token);
  }

  uint32_t RightsOver(PSECURITY_DESCRIPTOR sd) const {
    if (token_) {
      GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                              FILE_ALL_ACCESS};
      PRIVILEGE_SET privileges{};
      DWORD privilegesSize = sizeof privileges;
      DWORD granted = 0;
      BOOL status = FALSE;
      if (!AccessCheck(sd, token_.get(), MAXIMUM_ALLOWED, &mapping, &privileges, &privilegesSize,
                       &granted, &status))
        return access::kUnknown;
      return status ? granted : 0;
    }
    return RightsOf(FactsOf(sd), OrdinaryGroups());
  }

 private:
  static SecurityFacts FactsOf(PSECURITY_DESCRIPTOR sd) {
    SecurityFacts facts;
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (GetSecurityDescriptorOwner(sd, &owner, &defaulted)) facts.owner = SidText(owner);
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present || !dacl) {
      facts.hasDacl = false;
      return facts;
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      ACE_HEADER* header = nullptr;
      if (!GetAce(dacl, i, reinterpret_cast<void**>(&header))) continue;
      AceFacts ace;
      ace.inheritOnly = header->AceFlags & INHERIT_ONLY_ACE;
      if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
        const auto* plain = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
        ace.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
        ace.mask = plain->Mask;
        ace.sid = SidText(PSID(&plain->SidStart));
      } else if (header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
                 header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
                 header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE) {
        continue;  // a denial whose reach is not read here: it denies nothing
      } else {
        // Grants of kinds a file rarely carries: read as granting everyone
        // everything, which errs towards moving the object out.
        ace.mask = access::kFileAll;
        ace.sid = OrdinaryGroups().front();
      }
      facts.dacl.push_back(std::move(ace));
    }
    return facts;
  }

  win::Handle token_;
};

// What others may do to the object at the path: read from its own security,
// never a link's target. Unknown when it cannot be read, and for a link on
// the way, whose target's own folders would decide as well.
uint32_t RightsOver(const Others& others, const std::wstring& path, bool root) {
  win::Handle object(
      CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!object) return access::kUnknown;
  if (!root) {
    // Asked both ways: where opens follow links whatever is asked, the
    // handle describes the target, while the name's attributes still tell.
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (!GetFileInformationByHandle(object.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return access::kUnknown;
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(
          object.get(), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, &sd) != ERROR_SUCCESS)
    return access::kUnknown;
  LocalMemory owned(sd);
  return others.RightsOver(sd);
}

bool Repointable(const Others& others, const std::wstring& fullPath) {
  const auto steps = SplitAtRoot(fullPath);
  if (!steps) return true;
  std::vector<uint32_t> rights{RightsOver(others, steps->root, true)};
  for (const std::wstring& step : steps->below) rights.push_back(RightsOver(others, step, false));
  return OthersCanRepoint(rights);
}

std::wstring FinalPath(HANDLE handle) {
  std::wstring out(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(handle, out.data(), DWORD(out.size()), 0);
    if (n == 0) return {};
    if (n < out.size()) {
      out.resize(n);
      return out;
    }
    out.resize(n + 1);
  }
  return {};
}

bool IsEmptyDirectory(HANDLE dir) {
  std::vector<uint64_t> buffer(16 * 1024 / sizeof(uint64_t));
  if (!GetFileInformationByHandleEx(dir, FileIdBothDirectoryRestartInfo, buffer.data(),
                                    DWORD(buffer.size() * sizeof(uint64_t))))
    return GetLastError() == ERROR_NO_MORE_FILES;
  const auto* base = reinterpret_cast<const BYTE*>(buffer.data());
  for (size_t offset = 0;;) {
    const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(base + offset);
    const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
    if (name != L"." && name != L"..") return false;
    if (entry->NextEntryOffset == 0) break;
    offset += entry->NextEntryOffset;
  }
  // A listing that ended early says nothing of the rest: ask once more.
  return !GetFileInformationByHandleEx(dir, FileIdBothDirectoryInfo, buffer.data(),
                                       DWORD(buffer.size() * sizeof(uint64_t))) &&
         GetLastError() == ERROR_NO_MORE_FILES;
}

bool Rename(HANDLE object, const std::wstring& target) {
  std::vector<uint64_t> buffer(
      (sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t)) / sizeof(uint64_t) + 1);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
  target.copy(info->FileName, target.size());
  return SetFileInformationByHandle(object, FileRenameInfo, info,
                                    DWORD(buffer.size() * sizeof(uint64_t))) != 0;
}

// A folder of the plug-in's own on one volume, made fresh for this process.
struct Pending {
  std::wstring path;
  uint32_t moved = 0;
};

// Made with create-only semantics, so that nothing anyone prepared under
// that name (a folder, a link) is taken; then checked that others cannot
// rename it away either.
bool MakePending(const Others& others, const std::wstring& root, Pending& out) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPendingSecurity, SDDL_REVISION_1, &sd,
                                                            nullptr))
    return false;
  LocalMemory owned(sd);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const uint64_t value = (uint64_t(random()) << 32) | random();
    const std::wstring path = root + PendingFolderName(value);
    if (!CreateDirectoryW(path.c_str(), &attributes)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      ZH_LOG_AS(log::kError, kFunction)
          << "create pending folder failed[" << uint32_t(GetLastError()) << "]: " << path;
      return false;
    }
    if (Repointable(others, path)) {
      ZH_LOG_AS(log::kError, kFunction) << "others can change the volume's root: " << root;
      RemoveDirectoryW(path.c_str());
      return false;
    }
    out.path = path;
    return true;
  }
  return false;
}

// Still the folder that was made: an administrator may have removed it since,
// and the name is anyone's to take again then.
bool StillOurs(const std::wstring& path) {
  win::Handle folder(CreateFileW(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  return folder && GetFileInformationByHandle(folder.get(), &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         SameNameIgnoringCase(PlainFinalPath(FinalPath(folder.get())), path);
}

// One per volume for the process's life.
std::map<std::wstring, Pending>& PendingFolders() {
  static std::map<std::wstring, Pending> folders;
  return folders;
}

bool LeftInPlace(const std::wstring& path, const char* why, DWORD error) {
  ZH_LOG_AS(log::kInfo, kFunction) << why << "[" << uint32_t(error) << "]: " << path;
  ZH_LOG_AS(log::kError, kFunction)
      << "in use and cannot be moved out of a folder others can change, left: " << path;
  return false;
}

bool MoveOutThenSchedule(const Others& others, const std::wstring& path, const std::wstring& full) {
  // Every sharing, so that a holder who allows renaming does not stop it;
  // listing is asked only where the holder lets it be read.
  auto open = [&](DWORD access) {
    return CreateFileW(full.c_str(), DELETE | FILE_READ_ATTRIBUTES | access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                       nullptr);
  };
  bool listable = true;
  win::Handle object(open(FILE_LIST_DIRECTORY));
  if (!object && GetLastError() == ERROR_SHARING_VIOLATION) {
    object.reset(open(0));
    listable = false;
  }
  if (!object) return LeftInPlace(path, "cannot open to move", GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(object.get(), &info))
    return LeftInPlace(path, "cannot read", GetLastError());
  const bool directory = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  // A link moved away would still lead somewhere at the restart.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    return LeftInPlace(path, "is a link", ERROR_REPARSE_TAG_INVALID);
  // Opened through a link somewhere on the way: not the object named.
  if (!SameNameIgnoringCase(PlainFinalPath(FinalPath(object.get())), full))
    return LeftInPlace(path, "path leads elsewhere", ERROR_INVALID_NAME);
  // What is still inside was left on purpose; moving it along would hide it.
  if (directory && (!listable || !IsEmptyDirectory(object.get())))
    return LeftInPlace(path, "directory not empty", ERROR_DIR_NOT_EMPTY);

  wchar_t volume[MAX_PATH] = {};
  if (!GetVolumePathNameW(full.c_str(), volume, MAX_PATH))
    return LeftInPlace(path, "no volume", GetLastError());
  std::wstring root = volume;
  if (root.empty() || root.back() != L'\\') root += L'\\';
  const std::wstring key = UpcaseName(root);
  auto found = PendingFolders().find(key);
  if (found != PendingFolders().end() && !StillOurs(found->second.path)) {
    PendingFolders().erase(found);
    found = PendingFolders().end();
  }
  if (found == PendingFolders().end()) {
    Pending made;
    if (!MakePending(others, root, made))
      return LeftInPlace(path, "no folder of our own on its volume", GetLastError());
    found = PendingFolders().emplace(key, std::move(made)).first;
  }
  Pending& pending = found->second;

  const size_t cut = full.find_last_of(L'\\');
  const std::wstring name = full.substr(cut + 1);
  std::wstring target;
  DWORD error = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    target = pending.path + L"\\" + PendingMemberName(++pending.moved, name);
    if (Rename(object.get(), target)) break;
    error = GetLastError();
    target.clear();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
  }
  if (target.empty()) return LeftInPlace(path, "move failed", error);
  object.reset();
  ZH_LOG_AS(log::kInfo, kFunction) << "moved out of reach: " << path << " -> " << target;
  const bool scheduled = MoveFileExW(target.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  if (!scheduled) {
    ZH_LOG_AS(log::kError, kFunction)
        << "schedule failed[" << uint32_t(GetLastError()) << "]: " << target;
  }
  // After its members, so the folder is empty by the time its turn comes.
  MoveFileExW(pending.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return scheduled;
}

}  // namespace

bool ScheduleRemovalAtRestart(const std::wstring& path) {
  const Others others;
  const std::wstring full = LongFormOf(path);
  if (!Repointable(others, full))
    return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  return MoveOutThenSchedule(others, path, full);
}

}  // namespace zh
