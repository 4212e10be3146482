#include "files/restart_removal_win.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "files/held_win.h"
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
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kNoFollow = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

// Copies the text and returns where it ends (not terminated).
wchar_t* Put(wchar_t* out, std::wstring_view text) {
  return std::copy(text.begin(), text.end(), out);
}

HANDLE OpenNoFollow(const wchar_t* path, DWORD access) {
  return CreateFileW(path, access | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     kNoFollow, nullptr);
}

Trustee TrusteeOf(PSID sid) { return TrusteeOfSid(static_cast<const uint8_t*>(sid)); }

uint32_t RightsOfOrdinary(PSID owner, PACL dacl) {
  if (!dacl) return access::kFileAll;  // a null DACL grants everyone everything
  OrdinaryRights rights(owner && TrusteeOf(owner) == Trustee::kOrdinary);
  const auto* next = reinterpret_cast<const BYTE*>(dacl + 1);
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    const auto* header = reinterpret_cast<const ACE_HEADER*>(next);
    next += header->AceSize;
    AceFacts ace;
    ace.inheritOnly = header->AceFlags & INHERIT_ONLY_ACE;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      const auto* plain = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
      ace.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
      ace.mask = plain->Mask;
      ace.who = TrusteeOf(PSID(&plain->SidStart));
    } else if (header->AceType == ACCESS_DENIED_OBJECT_ACE_TYPE ||
               header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE ||
               header->AceType == ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE) {
      continue;  // a denial whose reach is not read here: it denies nothing
    } else {
      // Grants of kinds a file rarely carries: read as granting everyone
      // everything, which errs towards moving the object out.
      ace.mask = access::kFileAll;
      ace.who = Trustee::kOrdinary;
    }
    rights.Add(ace);
  }
  return rights.Result();
}

// Who "others" are: the signed-in user's own token when that user is not an
// administrator; else (no shell, or an administrator's own session, no less
// privileged than the installer) the ordinary groups.
win::Handle OthersToken() {
  win::Handle token(ShellImpersonationToken(SecurityIdentification));
  BYTE admins[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof admins;
  BOOL admin = TRUE;
  if (!token || !CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size) ||
      !CheckTokenMembership(token.get(), admins, &admin) || admin)
    token.reset();
  return token;
}

// What others may do to the object at the path: read from its own security,
// never a link's target. Unknown when it cannot be read, and for a link on
// the way, whose target's own folders would decide as well.
uint32_t RightsOver(HANDLE others, const wchar_t* path, bool root) {
  win::Handle object(OpenNoFollow(path, READ_CONTROL));
  BY_HANDLE_FILE_INFORMATION info;  // read only once filled
  if (!object || !GetFileInformationByHandle(object.get(), &info)) return access::kUnknown;
  // Asked both ways: where opens follow links whatever is asked, the handle
  // describes the target, while the name's attributes still tell.
  const DWORD attributes = GetFileAttributesW(path);
  if (!root && ((info.dwFileAttributes | attributes) & FILE_ATTRIBUTE_REPARSE_POINT))
    return access::kUnknown;
  PSECURITY_DESCRIPTOR sd = nullptr;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  if (GetSecurityInfo(
          object.get(), SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          &owner, nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
    return access::kUnknown;
  uint32_t rights = access::kUnknown;
  if (!others) {
    rights = RightsOfOrdinary(owner, dacl);
  } else {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL status = FALSE;
    if (AccessCheck(sd, others, MAXIMUM_ALLOWED, &mapping, &privileges, &privilegesSize, &granted,
                    &status))
      rights = status ? granted : 0;
  }
  LocalFree(sd);
  return rights;
}

// Each component's rights, read through the path cut short in place at the
// component's end (and restored).
bool Repointable(HANDLE others, std::wstring& path) {
  size_t end = RootLength(path);
  if (end == 0 || NextStepEnd(path, end) == end) return true;
  uint32_t parent = 0;
  for (bool root = true;; root = false) {
    const wchar_t kept = path[end];
    path[end] = L'\0';
    const uint32_t own = RightsOver(others, path.c_str(), root);
    path[end] = kept;
    if (!root && StepRepointable(parent, own)) return true;
    if (end >= path.size()) return false;
    parent = own;
    end = NextStepEnd(path, end);
  }
}

bool IsNamed(HANDLE handle, std::wstring_view path) {
  const std::wstring final = held::FinalPath(handle);
  return !final.empty() && FinalPathNames(final, path);
}

// A folder of the plug-in's own, made fresh for this process, on the volume
// its last member was on (a machine's installs mostly keep to one).
struct Pending {
  std::wstring path;  // the volume's root, then the folder's name
  size_t rootLength = 0;
  uint32_t moved = 0;
};
Pending g_pending;

// Made with create-only semantics, so that nothing anyone prepared under that
// name (a folder, a link) is taken; then checked that others cannot rename it
// away either.
bool MakePending(HANDLE others, std::wstring_view root) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPendingSecurity, SDDL_REVISION_1, &sd,
                                                            nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, sd, FALSE};
  bool made = false;
  for (int attempt = 0; attempt < 16 && !made; ++attempt) {
    // Unforeseeable enough: a name taken already only means another try.
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t value = uint64_t(now.QuadPart) * 0x9E3779B97F4A7C15ull;
    // "<root>ZaraziPending.<16 hex digits>"
    wchar_t hex[16];
    WriteNumber(hex, value, 16, 16);
    g_pending.path.assign(root).append(L"ZaraziPending.").append(hex, 16);
    made = CreateDirectoryW(g_pending.path.c_str(), &attributes);
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  LocalFree(sd);
  if (made && Repointable(others, g_pending.path)) {
    RemoveDirectoryW(g_pending.path.c_str());
    SetLastError(ERROR_ACCESS_DENIED);  // others can change the volume's root
    made = false;
  }
  g_pending.rootLength = made ? root.size() : 0;
  g_pending.moved = 0;
  return made;
}

// On the root of the path's drive or share: a volume mounted in a folder
// below it is another volume, and its members then stay where they are.
bool PendingOn(HANDLE others, const std::wstring& path) {
  const std::wstring_view root(path.c_str(), RootLength(path));
  // Reused while it is on the same root: only an administrator could take it
  // away, its security and its parent's being what they are.
  if (g_pending.rootLength == root.size() &&
      SameNameIgnoringCase({g_pending.path.c_str(), root.size()}, root))
    return true;
  return MakePending(others, root);
}

// Why an object stays where it is: the error, then the line an installer
// engineer looks for.
bool LeftInPlace(const std::wstring& path, DWORD error) {
  // Wide text only: narrow appends would bring string code of their own into
  // this file, and the DLL's size is budgeted.
  wchar_t code[32] = L"left[";
  *Put(WriteNumber(code + 5, error, 10, 1), L"]: ") = L'\0';
  ZH_LOG_AS(log::kError, kFunction)
      << L"in use and cannot be moved out of a folder others can change, " << code << path;
  return false;
}

bool MoveOutThenSchedule(HANDLE others, const std::wstring& path, const std::wstring& full) {
  // Every sharing, so that a holder who allows renaming does not stop it.
  win::Handle object(OpenNoFollow(full.c_str(), DELETE));
  BY_HANDLE_FILE_INFORMATION info;  // read only once filled
  if (!object || !GetFileInformationByHandle(object.get(), &info))
    return LeftInPlace(path, GetLastError());
  // A link would still lead somewhere at the restart; a handle that went
  // through a link on the way holds something else than the path names.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || !IsNamed(object.get(), full))
    return LeftInPlace(path, ERROR_CANT_ACCESS_FILE);
  // A directory the removal could not take is one that still holds what
  // was left on purpose, or one held without delete sharing: neither moves.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return LeftInPlace(path, ERROR_DIR_NOT_EMPTY);
  if (!PendingOn(others, full)) return LeftInPlace(path, GetLastError());

  const std::wstring_view name = std::wstring_view(full).substr(full.find_last_of(L'\\') + 1);
  // "<index>.<name>", written straight into the rename's own record; the
  // folder is fresh and the index never repeats, so nothing is in the way.
  const size_t room = g_pending.path.size() + name.size() + 16;
  std::vector<uint64_t> buffer((sizeof(FILE_RENAME_INFO) + room * 2) / 8 + 1);
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  const wchar_t* target = rename->FileName;
  wchar_t* end = Put(rename->FileName, g_pending.path);
  *end++ = L'\\';
  *(end = WriteNumber(end, ++g_pending.moved, 10, 1)) = L'.';
  end = Put(end + 1, name);
  rename->FileNameLength = DWORD((end - target) * 2);
  const DWORD error =
      SetFileInformationByHandle(object.get(), FileRenameInfo, rename, DWORD(buffer.size() * 8))
          ? ERROR_SUCCESS
          : GetLastError();
  if (error != ERROR_SUCCESS) return LeftInPlace(path, error);
  object.reset();
  ZH_LOG_AS(log::kInfo, kFunction) << L"moved out of reach: " << path << L" -> " << target;
  const bool scheduled = MoveFileExW(target, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  // After each member, so one comes after the last and finds the folder empty.
  MoveFileExW(g_pending.path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  return scheduled;
}

}  // namespace

bool ScheduleRemovalAtRestart(const std::wstring& path) {
  const win::Handle others = OthersToken();
  std::wstring full = LongFormOf(path);
  if (!Repointable(others.get(), full))
    return MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
  return MoveOutThenSchedule(others.get(), path, full);
}

}  // namespace zh
